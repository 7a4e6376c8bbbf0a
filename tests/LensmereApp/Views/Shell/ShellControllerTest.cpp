/*
 * Checks the controller between the view model and the workspace's views by calling it directly,
 * with no workspace loaded. Commands go in through trigger() by number, and the tests read the
 * outcome from the view model, the controller's own properties and signals, and the list of
 * addresses it asked to open. FocusedTextTest adds a real window with a text item in it, because
 * undo, redo and copy go to the text or to the image depending on what has the focus. Work that
 * runs after a command is waited for with settle() before the result is read.
 */
#include "LensmereApp/App/FocusedText.h"
#include "LensmereApp/Presenters/Shell/MenuPresenter.h"
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Shell/ShellController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <algorithm>

using MenuPresenter::MenuCommand;

namespace {

// The members go in reverse order of declaration, so the controller is destroyed before `opened`,
// the list its callback writes to, and both go before anything the base fixture holds.
class ShellControllerTest : public EditorFixture {
protected:
    // Made at the first call and reused after it, so a test decides by where it first calls this
    // whether the controller sees the folder open or starts over an open one. The callback stands
    // in for the browser: it notes the address and reports success.
    ShellController& shell() {
        if (!controller)
            controller = std::make_unique<ShellController>(&vm(), [this](const QUrl& url) {
                opened << url;
                return true;
            });
        return *controller;
    }
    // Only a.png is asked for; b.png joins it as its neighbour in the folder, which is why `next`
    // can reach it. settle() must come last, or a test could read the state before the image has
    // loaded.
    void openTwo() {
        writePhoto("a.png");
        writePhoto("b.png");
        vm().openURLs({photo("a.png")});
        settle();
    }
    QList<QUrl> opened;
    std::unique_ptr<ShellController> controller;
};

}  // namespace

TEST_F(ShellControllerTest, WelcomeUntilAFolderOpensThenStageFilmstripAndInspector) {
    ShellController& s = shell();
    EXPECT_FALSE(s.showsWorkArea());
    EXPECT_FALSE(s.filmstripShown());
    EXPECT_FALSE(s.inspectorShown());
    openTwo();
    EXPECT_TRUE(s.showsWorkArea());
    EXPECT_TRUE(s.filmstripShown());
    EXPECT_TRUE(s.inspectorShown());
    // The view mode alone hides both panels here: neither the filmstrip's flag nor the inspector's
    // is touched.
    vm().setViewMode(EditorViewModel::WorkspaceViewMode::grid);
    EXPECT_EQ(s.centreView(), 1);
    EXPECT_FALSE(s.filmstripShown());
    EXPECT_FALSE(s.inspectorShown());
}

TEST_F(ShellControllerTest, CommandsObeyTheirEnabledStateEvenFromAShortcut) {
    ShellController& s = shell();
    s.trigger(int(MenuCommand::batch));  // no folder: greyed out
    EXPECT_FALSE(vm().showBatchSheet());
    // Numbers that stand for no menu entry. There is no check of their own; the calls have to
    // return and leave the later steps working.
    s.trigger(-3);
    s.trigger(1000);
    openTwo();
    s.trigger(int(MenuCommand::batch));
    EXPECT_TRUE(vm().showBatchSheet());
    // The sheet has to be closed first, since an open sheet would hold back `next` as well.
    vm().setShowBatchSheet(false);
    s.trigger(int(MenuCommand::next));
    EXPECT_EQ(current(), QStringLiteral("b.png"));
}

TEST_F(ShellControllerTest, AnOpenSheetHoldsEveryCommandOfTheWindowBehind) {
    openTwo();
    ShellController& s = shell();
    using Setter = void (EditorViewModel::*)(const bool&);
    // One pass per sheet flag, through a pointer to its setter. Each pass must start on a.png with
    // no turn, which the end of the pass before restores.
    for (Setter open : {&EditorViewModel::setShowExportSheet, &EditorViewModel::setShowBatchSheet,
                        &EditorViewModel::setShowDuplicatesSheet, &EditorViewModel::setShowCreativeSheet,
                        &EditorViewModel::setShowBatchRenameSheet}) {
        // Made anew in each pass and before the flag is set, so it counts just the signals this
        // sheet causes.
        QSignalSpy changed(&s, &ShellController::enabledCommandsChanged);
        (vm().*open)(true);
        EXPECT_GE(changed.count(), 1) << "the shortcuts learn of the sheet at once";
        // Three commands that would leave different traces if they got through: another image, a
        // quarter turn, a second sheet. settle() then gives a wrongly started image change the
        // time to show.
        s.trigger(int(MenuCommand::next));
        s.trigger(int(MenuCommand::rotateRight));
        s.trigger(int(MenuCommand::duplicates));
        settle();
        EXPECT_EQ(current(), QStringLiteral("a.png"));
        EXPECT_EQ(vm().adjustments().quarterTurns, 0);
        // In the pass for the duplicates sheet the flag is true because the test set it; in the
        // other four it must still be false. Comparing with `open` covers both.
        EXPECT_EQ(vm().showDuplicatesSheet(), open == &EditorViewModel::setShowDuplicatesSheet);
        const QVariantList enabled = s.enabledCommands();
        EXPECT_TRUE(std::none_of(enabled.begin(), enabled.end(), [](const QVariant& on) { return on.toBool(); }));

        changed.clear();
        (vm().*open)(false);
        EXPECT_GE(changed.count(), 1);
        // The same command that was held a moment ago now acts, so the hold ends with the sheet.
        // Going back afterwards puts a.png in place for the next pass.
        s.trigger(int(MenuCommand::next));
        settle();
        EXPECT_EQ(current(), QStringLiteral("b.png"));
        vm().navigatePrevious();
        settle();
    }
}

// Moving between images of the same state changes neither the workspace nor any command's state, so the views
// bound to them (every menu entry and shortcut) hear nothing. The keys are the same in every language.
TEST_F(ShellControllerTest, AnImageChangeAnnouncesNoWorkspaceOrCommandChange) {
    openTwo();
    ShellController& s = shell();
    // The spies start after the folder has opened, so its own signals are not counted.
    QSignalSpy areas(&s, &ShellController::workspaceChanged), enabled(&s, &ShellController::enabledCommandsChanged),
        menus(&s, &ShellController::menusChanged);
    vm().navigateNext();
    settle();
    ASSERT_EQ(current(), QStringLiteral("b.png"));
    EXPECT_EQ(areas.size(), 0);
    EXPECT_EQ(enabled.size(), 0);
    EXPECT_EQ(menus.size(), 0);
    // The counterpart to the zeros above: the same spy does hear a real change of the workspace,
    // and exactly once.
    vm().setShowFilmstrip(false);
    EXPECT_EQ(areas.size(), 1);

    const QVariantList keys = s.shortcuts();
    // The list is searched for an equal map, so an entry matches only if it holds these two keys
    // and nothing else.
    const auto has = [&](MenuCommand command, const char* sequence) {
        return keys.contains(QVariantMap{{"command", int(command)}, {"sequence", QString::fromLatin1(sequence)}});
    };
    EXPECT_TRUE(has(MenuCommand::undo, "Ctrl+Z"));
    EXPECT_TRUE(has(MenuCommand::copyEdits, "Ctrl+Alt+C"));
    EXPECT_FALSE(has(MenuCommand::next, "Right")) << "the arrows belong to the key handling";
    vm().setLanguage(AppLanguage::tr);
    EXPECT_EQ(menus.size(), 1);
    EXPECT_EQ(s.shortcuts(), keys);
}

// A text item with focus in a window of its own, as the inspector's values and the sheets' fields are.
class FocusedTextTest : public ShellControllerTest {
protected:
    // The window must be active before the item is made, because the application's focus object is
    // taken from the active window. Without the wait the commands could find no focused text and
    // go to the image.
    QQuickItem* focusText(const QByteArray& qml) {
        window.resize(300, 100);
        window.show();
        window.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return text.make(window, qml);
    }
    // Declared before `text`, so the window is still there while `text` is destroyed.
    QQuickWindow window;
    FocusedText text;
};

TEST_F(FocusedTextTest, AReadOnlyTextLeavesUndoToTheImageAndCopiesOnlyItsSelection) {
    openTwo();
    ShellController& s = shell();
    QQuickItem* value = focusText(
        "TextEdit { width: 200; height: 20; readOnly: true; selectByMouse: true; "
        "text: \"NIKON D850\" }");
    ASSERT_TRUE(value);
    s.trigger(int(MenuCommand::rotateRight));
    s.trigger(int(MenuCommand::undo));
    EXPECT_EQ(vm().adjustments().quarterTurns, 0) << "the image's edit is undone";
    s.trigger(int(MenuCommand::redo));
    EXPECT_EQ(vm().adjustments().quarterTurns, 1);

    // Nothing selected: Copy copies the image (rendered on a worker, handed over after it).
    s.trigger(int(MenuCommand::copy));
    settle();
    EXPECT_FALSE(clipboard->image().isNull());
    // Both the fixture's clipboard and the application's are emptied, so whatever is found below
    // comes from the second Copy. The selection from 0 to 5 covers the first word of the value.
    clipboard->setImage(QImage());
    QGuiApplication::clipboard()->clear();
    // A selection: Copy copies it, and only it.
    QMetaObject::invokeMethod(value, "select", Q_ARG(int, 0), Q_ARG(int, 5));
    s.trigger(int(MenuCommand::copy));
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("NIKON"));
    EXPECT_TRUE(clipboard->image().isNull());
}

TEST_F(FocusedTextTest, AnEditableFieldKeepsItsOwnUndoAndClipboard) {
    openTwo();
    ShellController& s = shell();
    // Turned before the field has the focus, so the image has an undo step that a misdirected undo
    // would take.
    s.trigger(int(MenuCommand::rotateRight));
    QQuickItem* field = focusText("TextInput { width: 200; height: 20 }");
    ASSERT_TRUE(field);
    QTest::keyClick(&window, Qt::Key_A);
    QTest::keyClick(&window, Qt::Key_B);
    s.trigger(int(MenuCommand::undo));
    // Two letters were typed, and an undo may take back one or both, so a length of 1 or 0 passes.
    EXPECT_TRUE(field->property("text").toString().size() < 2) << "the field's typing is undone";
    EXPECT_EQ(vm().adjustments().quarterTurns, 1) << "the image keeps its edit";
    // Nothing is selected in the field, yet the image is not copied: an editable field keeps Copy
    // to itself, unlike the read-only text.
    s.trigger(int(MenuCommand::copy));
    settle();
    EXPECT_TRUE(clipboard->image().isNull());
}

// The turns run 0, 1, 0, 3, 0: one to the left of 0 wraps to 3 and one to the right of 3 wraps to
// 0. The photo ends as it began, but the four steps stay on the undo stack.
TEST_F(ShellControllerTest, RotatingFourTimesComesBackWithFourUndoSteps) {
    openTwo();
    ShellController& s = shell();
    s.trigger(int(MenuCommand::rotateRight));
    EXPECT_EQ(vm().adjustments().quarterTurns, 1);
    s.trigger(int(MenuCommand::rotateLeft));
    s.trigger(int(MenuCommand::rotateLeft));
    EXPECT_EQ(vm().adjustments().quarterTurns, 3);
    s.trigger(int(MenuCommand::rotateRight));
    EXPECT_EQ(vm().adjustments().quarterTurns, 0);
    EXPECT_EQ(vm().undoStack().size(), 4);
}

TEST_F(ShellControllerTest, FeedbackAndHomePageOpenInTheBrowser) {
    ShellController& s = shell();
    s.trigger(int(MenuCommand::feedback));
    vm().setLanguage(*AppLanguage::fromRawValue(u"tr"));
    s.trigger(int(MenuCommand::feedback));
    s.trigger(int(MenuCommand::makerHomePage));
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/en/feedback"));
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("app")), QStringLiteral("lensmere"));
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("source")), QStringLiteral("desktop_app"));
    EXPECT_EQ(opened[1].path(), QStringLiteral("/tr/geri-bildirim"));
    EXPECT_EQ(opened[2], QUrl(QString::fromLatin1(MenuPresenter::kMakerWebsite)));
    // The locale follows the language at once.
    EXPECT_EQ(s.localeName(), QStringLiteral("tr"));
    // A default-constructed QLocale carries the process-wide default, so this shows the change
    // reaching beyond the controller. The language is put back below for the tests that follow in
    // the same process.
    EXPECT_EQ(QLocale().name().left(2), QStringLiteral("tr"));
    vm().setLanguage(*AppLanguage::fromRawValue(u"en"));
}

TEST_F(ShellControllerTest, MenusShowEveryKeyButLeaveTheArrowsToTheKeyHandling) {
    const QVariantList menus = shell().menus();
    ASSERT_EQ(menus.size(), 4);
    QHash<int, QVariantMap> byCommand;
    int separators = 0;
    // Flattens the menus into one table by command number; separators are counted instead.
    for (const QVariant& menu : menus)
        for (const QVariant& entry : menu.toMap().value(QStringLiteral("items")).toList()) {
            const QVariantMap item = entry.toMap();
            if (item.value(QStringLiteral("separator")).toBool())
                ++separators;
            else
                byCommand.insert(item.value(QStringLiteral("command")).toInt(), item);
        }
    EXPECT_GT(separators, 5);
    EXPECT_EQ(byCommand[int(MenuCommand::moveToTrash)].value(QStringLiteral("shortcut")).toString(),
              QStringLiteral("Ctrl+Del"));
    // A missing entry would give an empty key here too; the check of the displayed text on the
    // next line rules that out.
    EXPECT_TRUE(byCommand[int(MenuCommand::next)].value(QStringLiteral("shortcut")).toString().isEmpty());
    EXPECT_FALSE(byCommand[int(MenuCommand::next)].value(QStringLiteral("shortcutText")).toString().isEmpty());
}

TEST_F(ShellControllerTest, ADropOpensItsLocalFilesInOneCallAndIgnoresTheRest) {
    writePhoto("a.png");
    writePhoto("b b.png");
    writePhoto("c.png");
    ShellController& s = shell();

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    // True although nothing is opened: the result does not tell whether the drop held any usable
    // file.
    EXPECT_TRUE(s.openDrop(text));
    EXPECT_TRUE(vm().folderImages().isEmpty());

    QMimeData list;
    // A URI list has CRLF line ends and comment lines starting with #. The comment and the web
    // address must be skipped, and the space in "b b.png" travels percent-encoded and has to be
    // decoded.
    const QByteArray uris = "# a comment\r\nhttps://example.org/x.png\r\n" +
                            QUrl::fromLocalFile(photo("b b.png")).toEncoded() + "\r\n" +
                            QUrl::fromLocalFile(photo("c.png")).toEncoded() + "\r\n";
    list.setData(QStringLiteral("text/uri-list"), uris);
    EXPECT_TRUE(s.openDrop(list));
    settle();
    EXPECT_EQ(names(), (QStringList{"b b.png", "c.png"}));  // the selection, not the folder
}

TEST_F(ShellControllerTest, MinimumSizeFitsSmallScreensAndUnsavedEditsAreAsked) {
    ShellController& s = shell();
    EXPECT_EQ(s.minimumSizeFor(QRectF(0, 0, 1920, 1080)), QSizeF(1080, 680));
    const QSizeF small = s.minimumSizeFor(QRectF(0, 0, 1024, 600));
    EXPECT_LE(small.width(), 1024);
    EXPECT_LE(small.height(), 600);
    const QSizeF tiny = s.minimumSizeFor(QRectF(0, 0, 640, 400));
    EXPECT_LE(tiny.width(), 640);
    EXPECT_LE(tiny.height(), 400);
    // The first size fits the screen's available area, the panels' strut taken off.
    for (const QRectF& screen : {QRectF(0, 0, 1024, 640), QRectF(0, 27, 1280, 773), QRectF(0, 0, 640, 400)}) {
        // The smallest screen, 640 by 400, lies below the usual minimum of 1080 by 680, so there
        // the minimum has to shrink as well for both bounds to hold.
        const QSizeF first = s.defaultSizeFor(screen);
        EXPECT_LE(first.width(), screen.width());
        EXPECT_LE(first.height(), screen.height());
        EXPECT_GE(first.width(), s.minimumSizeFor(screen).width());
    }
    // The preferred size is 1280 by 820 and is cut per side: a height of 800 lowers just the
    // height.
    EXPECT_EQ(s.defaultSizeFor(QRectF(0, 0, 1920, 1080)), QSizeF(1280, 820));
    EXPECT_EQ(s.defaultSizeFor(QRectF(0, 0, 1280, 800)), QSizeF(1280, 800));

    openTwo();
    EXPECT_FALSE(s.hasUnsavedSessionEdits());
    EditAdjustments edited = vm().adjustments();
    edited.exposure = 0.5;
    vm().setAdjustments(edited);
    EXPECT_TRUE(s.hasUnsavedSessionEdits());
    vm().navigateNext();  // kept for the session: still asked
    settle();
    EXPECT_TRUE(s.hasUnsavedSessionEdits());
}
