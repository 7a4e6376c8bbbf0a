/*
 * Loads the QML workspace into a real window over a view model of fakes and works it with key
 * presses, clicks and drags, then compares the view model's state, the items on show and the
 * pixels drawn. The usual order is to open images, build the harness, wait for the window to
 * become active and only then send keys. Some keys are the window's own shortcuts; others pass
 * through the program's event filter, which a test adds with ProgramKeyFilter. Popups open and
 * close over time, so their state is waited for, not read at once.
 */
#include "KestKit/UI/KestGroundBackground.h"
#include "LensmereApp/App/AppEventFilter.h"
#include "LensmereApp/Presenters/Shell/MenuPresenter.h"
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <functional>
#include <vector>

namespace {

// Both photos are 300 by 200 and just the first is asked for; the second comes in from the folder,
// which gives the arrow keys somewhere to go.
class WorkspaceView : public EditorFixture {
protected:
    void openTwo() {
        writePhoto("a.png", 300, 200);
        writePhoto("b.png", 300, 200);
        vm().openURLs({photo("a.png")});
        settle();
    }
};

// The program's own key and drop filter over a harness, installed as the program installs it, while it lives.
struct ProgramKeyFilter {
    // Needs the harness's shell and window, so it is declared after the harness in a test. It is
    // then destroyed first, and the filter is off before the objects it points to go. Installed on
    // the application, it sees the events of every object on the main thread.
    ProgramKeyFilter(EditorViewModel& vm, ViewHarness& h) : filter(&vm, &h.shell) {
        filter.setMainWindow(h.view.get());
        qApp->installEventFilter(&filter);
    }
    ~ProgramKeyFilter() { qApp->removeEventFilter(&filter); }
    AppEventFilter filter;
};

// Compares channel by channel, limits included, and ignores alpha: with the default of 6, a red of
// 0x18 (24) accepts 18 to 30.
bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

TEST_F(WorkspaceView, WelcomeGivesWayToStageFilmstripAndInspector) {
    writePhoto("a.png", 300, 200);
    writePhoto("b.png", 300, 200);
    // Built before any photo is opened, which is what brings the welcome state into being; a
    // window that starts with an image does not build it.
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
    ASSERT_TRUE(h.view->rootObject());
    EXPECT_TRUE(ViewHarness::shown(h.item("welcome")));
    EXPECT_FALSE(ViewHarness::shown(h.item("workArea")));
    EXPECT_TRUE(h.item("toolbarSlot"));
    h.view->grabWindow().save(QStringLiteral("workspace-welcome.png"));
    // The ground moves behind the welcome state and rests once the work area covers it.
    auto* ground = qobject_cast<KestGroundBackground*>(h.item("ground"));
    ASSERT_TRUE(ground);
    ground->setReduceMotion(false);  // the test desktop's setting must not decide
    const auto groundRunning = [&](bool running) {
        // Waits up to ten seconds for the wanted state, since the ground starts and stops some
        // time after the change that causes it.
        return QTest::qWaitFor([&] { return ground->running() == running; }, 10000);
    };
    EXPECT_TRUE(groundRunning(true));

    vm().openURLs({photo("a.png")});
    settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ViewHarness::shown(h.item("welcome")));
    ASSERT_TRUE(ViewHarness::shown(h.item("workArea")));
    QQuickItem* inspector = h.item("inspectorArea");
    QQuickItem* filmstrip = h.item("filmstripArea");
    ASSERT_TRUE(ViewHarness::shown(inspector) && ViewHarness::shown(filmstrip));
    EXPECT_EQ(inspector->width(), 321);  // the panel and its divider
    EXPECT_EQ(filmstrip->height(), 77);
    for (const char* slot : {"filmstripSlot", "inspectorSlot", "gridSlot", "compareSlot"})
        EXPECT_TRUE(h.item(slot)) << slot;
    EXPECT_TRUE(groundRunning(false)) << "an idle window with a photo draws no frames";

    const QImage frame = h.view->grabWindow();
    frame.save(QStringLiteral("workspace-image.png"));
    QQuickItem* image = h.item("imageArea");
    ASSERT_TRUE(ViewHarness::shown(image));
    // Window coordinates index the grabbed frame directly, which holds at a device pixel ratio of
    // 1.
    const QPoint centre = h.centreOf(image);
    const QImage& shownImage = vm().renderedDisplayImage();
    // The middle of the rendered image is compared with the middle of the area it is shown in. The
    // tolerance is 12 instead of 6, as the image may be scaled on its way to the screen.
    const QColor expected = shownImage.pixelColor(shownImage.width() / 2, shownImage.height() / 2);
    EXPECT_TRUE(near(frame.pixelColor(centre), expected, 12)) << "the stage shows the rendered image";
    EXPECT_TRUE(near(frame.pixelColor(h.centreOf(inspector)), QColor(0x18, 0x1a, 0x25)));
    EXPECT_TRUE(near(frame.pixelColor(h.centreOf(filmstrip)), QColor(0x1b, 0x1d, 0x29)));

    // The inspector goes with its flag; the centre column takes the room.
    vm().setShowInspector(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ViewHarness::shown(inspector));
}

TEST_F(WorkspaceView, AClosedSheetWritesItsFlagBackAndTheToastLetsClicksThrough) {
    openTwo();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));

    vm().setShowBatchSheet(true);
    QCoreApplication::processEvents();
    QObject* sheet = h.object("showBatchSheet");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->property("visible").toBool());
    // Closed through the popup itself, not through the flag, so the flag can turn false only if
    // the view writes it back.
    QMetaObject::invokeMethod(sheet, "close");
    QTRY_VERIFY(!sheet->property("opened").toBool());
    EXPECT_FALSE(vm().showBatchSheet());
    // Had the flag stayed true, setting it to true would be no change, and the command could not
    // bring the sheet back.
    vm().setShowBatchSheet(true);  // the same command opens it again
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->property("visible").toBool());
    QMetaObject::invokeMethod(sheet, "close");
    QTRY_VERIFY(!vm().showBatchSheet());

    // A press on the toast reaches the stage beneath it: at zoom 1.02 a drag there pans the image.
    vm().showToast(QStringLiteral("Saved"));
    QCoreApplication::processEvents();
    QQuickItem* toast = h.item("toast");
    ASSERT_TRUE(ViewHarness::shown(toast));
    vm().setZoomScale(1.5);
    QCoreApplication::processEvents();
    const QPoint start = h.centreOf(toast);
    // The press lands in the middle of the toast and moves down 40 pixels in five steps of 8, as a
    // hand would. More than 20 pixels of pan is enough, which leaves room for a distance the drag
    // needs before it starts.
    QTest::mousePress(h.view.get(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(h.view.get(), start + QPoint(0, 8 * step));
    QTest::mouseRelease(h.view.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 40));
    EXPECT_GT(vm().panOffset().height(), 20);
}

TEST_F(WorkspaceView, ImageKeysWaitWhileASheetIsOpen) {
    openTwo();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
    // The arrow keys are not among the window's shortcuts, so without the program's filter the
    // last key press would not change the image.
    const ProgramKeyFilter keys(vm(), h);
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.view.get()));

    vm().setShowBatchSheet(true);
    QCoreApplication::processEvents();
    QTest::keyClick(h.view.get(), Qt::Key_Right);
    // Gives an image change that should not have started the time to finish, so the check below
    // cannot pass merely by being early.
    settle();
    EXPECT_EQ(current(), QStringLiteral("a.png")) << "the open sheet keeps the key";
    vm().setShowBatchSheet(false);
    QObject* sheet = h.object("showBatchSheet");
    ASSERT_TRUE(sheet);
    // Clearing the flag only begins the closing. The key is sent once the popup is off the screen,
    // so that it no longer goes to the sheet.
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QTest::keyClick(h.view.get(), Qt::Key_Right);
    settle();
    EXPECT_EQ(current(), QStringLiteral("b.png"));
}

// The sheets are made at their first opening, not with the window: a sheet's key opens it from the first moment,
// and the sheet made then is the one that opens again.
TEST_F(WorkspaceView, ASheetIsMadeAtItsFirstOpeningAndItsKeyOpensItFromTheStart) {
    openTwo();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.view.get()));
    // Looked up by object name, so finding nothing means that the sheet has not been made yet.
    EXPECT_FALSE(h.object("showExportSheet"));
    EXPECT_FALSE(h.item("welcome")) << "a window with an image never builds the welcome state";

    // The key goes to the window's own shortcuts; no program filter is installed here. The sheet
    // is looked up straight after it, so it has to be made while the key is being handled.
    QTest::keyClick(h.view.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QObject* sheet = h.object("showExportSheet");
    ASSERT_TRUE(sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
    QTest::keyClick(h.view.get(), Qt::Key_Escape);
    QTRY_VERIFY(!sheet->property("visible").toBool());
    EXPECT_FALSE(vm().showExportSheet());

    QTest::keyClick(h.view.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    // The same pointer as before: the second opening reuses the sheet and does not build another.
    EXPECT_EQ(h.object("showExportSheet"), sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
}

TEST_F(WorkspaceView, MenuKeysWaitWhileASheetIsOpen) {
    openTwo();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.view.get()));
    // Gives Ctrl+Z something to undo; with an empty history the key would change nothing and the
    // check behind the sheet would prove nothing.
    h.shell.trigger(int(MenuPresenter::MenuCommand::rotateRight));
    ASSERT_EQ(vm().adjustments().quarterTurns, 1);

    vm().setShowExportSheet(true);
    QObject* sheet = h.object("showExportSheet");
    ASSERT_TRUE(sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
    QTest::keyClick(h.view.get(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(h.view.get(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm().showBatchSheet()) << "no second sheet over the first";
    EXPECT_EQ(vm().adjustments().quarterTurns, 1) << "the edit behind the sheet stays";

    vm().setShowExportSheet(false);
    QTRY_VERIFY(!sheet->property("visible").toBool());
    // The same two keys as above, now with the sheet gone: both act, so it was the sheet that held
    // them and not a missing shortcut.
    QTest::keyClick(h.view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(vm().adjustments().quarterTurns, 0);
    QTest::keyClick(h.view.get(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(vm().showBatchSheet());
}

// The menu bar's entries are made at a menu's first opening, not with the window: a menu opened by its title
// lists its entries, and a chosen entry acts.
TEST_F(WorkspaceView, AMenuOpenedForTheFirstTimeListsItsEntriesAndTheyAct) {
    openTwo();
    // Wide enough for the menu titles to stand in the title row; with photos open, a window
    // narrower than 1200 folds them into one menu.
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1440, 820));
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.view.get()));
    const QString rotate = QStringLiteral("menuItem-%1").arg(int(MenuPresenter::MenuCommand::rotateRight));
    ASSERT_FALSE(ViewHarness::find(h.view->contentItem(), rotate)) << "the entries are made before any menu opens";
    QString navigate;
    // Finds the title of the menu that holds the rotate command by walking the menu data, so the
    // test does not depend on the wording or the language. The title is also part of the item's
    // object name.
    for (const QVariant& menu : h.shell.menus())
        for (const QVariant& entry : menu.toMap().value(QStringLiteral("items")).toList())
            if (entry.toMap().value(QStringLiteral("command")).toInt() == int(MenuPresenter::MenuCommand::rotateRight))
                navigate = menu.toMap().value(QStringLiteral("title")).toString();
    ASSERT_FALSE(navigate.isEmpty());
    QQuickItem* title = h.item(("menuTitle-" + navigate).toUtf8().constData());
    ASSERT_TRUE(ViewHarness::shown(title));
    h.click(title);
    QQuickItem* entry = nullptr;
    // The entry does not exist until the menu opens, so each try looks it up again and keeps the
    // pointer for the checks below.
    QTRY_VERIFY((entry = ViewHarness::find(h.view->contentItem(), rotate)) && entry->isVisible());
    EXPECT_FALSE(entry->property("text").toString().isEmpty());
    EXPECT_TRUE(entry->isEnabled());
    h.click(entry);
    QTRY_COMPARE(vm().adjustments().quarterTurns, 1);
}

// Clicking a value of the EXIF tab focuses it; it takes no typing, so the menu keys still reach the window.
TEST_F(WorkspaceView, AClickedReadOnlyValueLeavesTheMenuKeysToTheImage) {
    openTwo();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
    const ProgramKeyFilter keys(vm(), h);
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.view.get()));
    vm().setSelectedTab(EditorViewModel::InspectorTab::info);
    QCoreApplication::processEvents();
    QQuickItem* value = h.item("infoValue");
    ASSERT_TRUE(ViewHarness::shown(value));
    QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, h.centreOf(value));
    // The rest depends on this: the value must really hold the focus, or the keys would reach the
    // image for lack of any focused text.
    ASSERT_EQ(QGuiApplication::focusObject(), value);

    QTest::keyClick(h.view.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(vm().adjustments().quarterTurns, 1);
    QTest::keyClick(h.view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(vm().adjustments().quarterTurns, 0) << "Ctrl+Z undoes the image";

    // A selection of the value is what Ctrl+C copies.
    QMetaObject::invokeMethod(value, "selectAll");
    const QString selected = value->property("selectedText").toString();
    ASSERT_FALSE(selected.isEmpty());
    QTest::keyClick(h.view.get(), Qt::Key_C, Qt::ControlModifier);
    // The selected text is on the application's clipboard, while the fixture's clipboard has
    // received no image: one Ctrl+C does one of the two.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), selected);
    EXPECT_TRUE(clipboard->image().isNull());
}

// A long session in a few hundred steps: sheets opened and closed (by their flag and by Escape), languages
// switched through the toolbar's menu, inspector tabs changed, keywords typed, images changed. After every step
// a window shortcut still acts (Ctrl+R turns the photo, Ctrl+Z takes the turn back), and the window's shortcuts
// are still the ones made when it opened.
TEST_F(WorkspaceView, WindowShortcutsLastThroughHundredsOfSheetLanguageAndTabChanges) {
    openTwo();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
    const ProgramKeyFilter keys(vm(), h);
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.view.get()));
    QObject* made = h.object("windowShortcuts");
    ASSERT_TRUE(made);
    const int count = made->property("count").toInt();
    ASSERT_GT(count, 10);
    // The addresses of the shortcuts as first made. They are compared at the end, so a shortcut
    // replaced along the way shows up even if the number is still right.
    QList<QObject*> original;
    for (int i = 0; i < count; ++i) {
        QObject* shortcut = nullptr;
        QMetaObject::invokeMethod(made, "objectAt", Q_RETURN_ARG(QObject*, shortcut), Q_ARG(int, i));
        original << shortcut;
    }
    using Setter = void (EditorViewModel::*)(const bool&);
    const std::vector<std::pair<Setter, const char*>> sheets{
        {&EditorViewModel::setShowExportSheet, "showExportSheet"},
        {&EditorViewModel::setShowBatchSheet, "showBatchSheet"},
        {&EditorViewModel::setShowDuplicatesSheet, "showDuplicatesSheet"},
        {&EditorViewModel::setShowCreativeSheet, "showCreativeSheet"},
        {&EditorViewModel::setShowBatchRenameSheet, "showBatchRenameSheet"}};
    const int languages = int(h.shell.toolbar()->languageEntries().size());
    const auto wait = [](const std::function<bool()>& done) { return QTest::qWaitFor(done, 15000); };

    // Six kinds of step in turn, so 300 steps make 50 rounds.
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        switch (step % 6) {
            case 0: {  // a sheet, closed by Escape every other time
                // Step 0 takes the first sheet, step 6 the second, and step 30 the first again.
                // Step 0 closes it with Escape and step 30 by its flag: with five sheets and two
                // ways to close, each sheet comes up for both within 60 steps.
                const auto& [open, name] = sheets[size_t(step / 6) % sheets.size()];
                (vm().*open)(true);
                QObject* sheet = h.object(name);
                ASSERT_TRUE(sheet);
                ASSERT_TRUE(wait([&] { return sheet->property("opened").toBool(); }));
                // A close policy of 0 means that the popup does not close by itself, so Escape
                // would leave it open; such a sheet is closed through its flag.
                if (step % 12 == 0 && sheet->property("closePolicy").toInt() != 0)
                    QTest::keyClick(h.view.get(), Qt::Key_Escape);
                else
                    (vm().*open)(false);
                // The popup has to be gone before the shortcut check that ends the step, since an
                // open sheet holds the window's keys.
                ASSERT_TRUE(wait([&] { return !sheet->property("visible").toBool(); }));
                break;
            }
            case 1:
                h.shell.toolbar()->chooseLanguage(step % languages);
                break;
            case 2:
                // The steps that come here are 2, 8, 14, 20 and 26, which give tabs 2, 3, 4, 0 and
                // 1, and then the same again.
                vm().setSelectedTab(EditorViewModel::InspectorTab(step % 5));
                break;
            case 3:
                vm().setMetadataKeywordsInput(QStringLiteral("keyword %1").arg(step));
                break;
            case 4:
                // Steps 4, 16 and 28 go right and steps 10, 22 and 34 go left, so the image moves
                // back and forth between the two photos.
                QTest::keyClick(h.view.get(), step % 4 == 0 ? Qt::Key_Right : Qt::Key_Left);
                break;
            case 5: {  // the language menu opened and left with Escape
                h.click(h.item("languageButton"));
                QObject* menu = h.object("languageMenu");
                ASSERT_TRUE(menu);
                ASSERT_TRUE(wait([&] { return menu->property("opened").toBool(); }));
                QTest::keyClick(h.view.get(), Qt::Key_Escape);
                ASSERT_TRUE(wait([&] { return !menu->property("visible").toBool(); }));
                break;
            }
        }
        settle();
        QCoreApplication::processEvents();
        // Read after settling, because the step may have changed the image and each image has
        // turns of its own.
        const int turns = vm().adjustments().quarterTurns;
        QTest::keyClick(h.view.get(), Qt::Key_R, Qt::ControlModifier);
        ASSERT_EQ(vm().adjustments().quarterTurns, (turns + 1) % 4) << "Ctrl+R after step " << step;
        QTest::keyClick(h.view.get(), Qt::Key_Z, Qt::ControlModifier);
        // The undo brings the turn back to where it was, so the check leaves no edit behind for
        // the next step; the modulo above covers a turn from 3 to 0.
        ASSERT_EQ(vm().adjustments().quarterTurns, turns) << "Ctrl+Z after step " << step;
    }
    for (int i = 0; i < count; ++i) {
        QObject* shortcut = nullptr;
        QMetaObject::invokeMethod(made, "objectAt", Q_RETURN_ARG(QObject*, shortcut), Q_ARG(int, i));
        EXPECT_EQ(shortcut, original[i]) << "made once";
    }
    AppLanguage::setFollowSystem();
}

TEST_F(WorkspaceView, TheToastKeepsClearOfTheStagesTopHint) {
    openTwo();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
    // The toast and the hint may have different parents, so both are brought into scene
    // coordinates before their rectangles are compared.
    const auto sceneRect = [](const QQuickItem* item) {
        return QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height()));
    };
    vm().showToast(QStringLiteral("Pick a colour from the image to sample it"));
    // The toast is shown once and stays up through both passes; it has to make way for whichever
    // hint appears at the top of the stage.
    for (const char* hint : {"eyedropperHint", "cropToolbar"}) {
        SCOPED_TRACE(hint);
        if (QByteArray(hint) == "eyedropperHint")
            vm().setIsEyedropperActive(true);
        else
            vm().setIsCropMode(true);
        QCoreApplication::processEvents();
        QQuickItem* toast = h.item("toast");
        QQuickItem* shown = h.item(hint);
        ASSERT_TRUE(ViewHarness::shown(toast));
        ASSERT_TRUE(ViewHarness::shown(shown));
        EXPECT_FALSE(sceneRect(toast).intersects(sceneRect(shown)));
    }
    // Without a hint the toast stands at its usual place.
    vm().setIsCropMode(false);
    vm().setIsEyedropperActive(false);
    QCoreApplication::processEvents();
    // Both modes are off again, so the toast must return to its fixed distance of 60 and not stay
    // where the last hint pushed it.
    EXPECT_EQ(h.item("toast")->y(), 60);
}
