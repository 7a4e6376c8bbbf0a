/*
 * Runs the toolbar inside the whole "Workspace" view, from mouse clicks to their effect on the
 * view model and back to what the buttons and menus then show. Buttons are found by names built
 * from command numbers, menus by their object names once a click has opened them. Menu entries are
 * then triggered directly. Pending events and deletions are flushed before entries are looked up,
 * and kept pointers show whether an entry was relabelled or made again. The second test measures
 * where the language list opens and how it is scrolled.
 */
#include "LensmereApp/Presenters/Toolbar/ToolbarPresenter.h"
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Toolbar/ToolbarController.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <QCoreApplication>

using ToolbarPresenter::ToolbarCommand;

namespace {

class StudioToolbarView : public EditorFixture {
protected:
    // Has to run before the harness is built in each test, since this fixture opens no photo by
    // itself.
    void openTwo() {
        writePhoto("a.png", 300, 200);
        writePhoto("b.png", 300, 200);
        vm().openURLs({photo("a.png")});
        settle();
    }
    // The number is the enum's value, so this must match the object names given in the view.
    static QByteArray name(ToolbarCommand command) { return "toolbarItem-" + QByteArray::number(int(command)); }
    void click(ViewHarness& h, QQuickItem* item) {
        QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, h.centreOf(item));
        flush();
    }
    // Menu entries are remade with their lists; the old ones must be gone before a search by name.
    static void flush() {
        QCoreApplication::processEvents();
        // processEvents alone leaves objects passed to deleteLater alive here; sending the
        // DeferredDelete events by hand removes them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

TEST_F(StudioToolbarView, TheRowDrawsTheItemsAndItsClicksReachTheViewModel) {
    openTwo();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1700, 820));
    QQuickItem* rotate = h.item(name(ToolbarCommand::rotateRight).constData());
    QQuickItem* favorite = h.item(name(ToolbarCommand::favorite).constData());
    QQuickItem* compare = h.item(name(ToolbarCommand::compare).constData());
    ASSERT_TRUE(ViewHarness::shown(rotate));
    ASSERT_TRUE(ViewHarness::shown(favorite));
    ASSERT_TRUE(compare);
    EXPECT_EQ(rotate->height(), ToolbarPresenter::kButtonHeight);
    // Nothing has been edited yet, so there is nothing to compare; the rotation below changes
    // that.
    EXPECT_FALSE(compare->isEnabled());
    EXPECT_DOUBLE_EQ(compare->opacity(), ToolbarPresenter::kDisabledOpacity);
    // Every item sits inside the window, so none is cut off at this width.
    QQuickItem* language = h.item("languageButton");
    ASSERT_TRUE(ViewHarness::shown(language));
    EXPECT_LE(language->mapToScene(QPointF(language->width(), 0)).x(), h.view->width());

    click(h, rotate);
    EXPECT_EQ(vm().adjustments().quarterTurns, 1);
    EXPECT_TRUE(vm().canUndo());
    EXPECT_TRUE(compare->isEnabled()) << "the edit enables compare at once";
    EXPECT_DOUBLE_EQ(compare->opacity(), 1.0);

    click(h, favorite);
    EXPECT_TRUE(vm().isCurrentFavorite());
    EXPECT_EQ(vm().toastMessage(), QStringLiteral("Added to Favorites ♥"));

    click(h, h.item("proToolsButton"));
    QObject* menu = h.object("proToolsMenu");
    ASSERT_TRUE(menu);
    // Opening may take several frames, so the state is polled instead of read once.
    QTRY_VERIFY(menu->property("opened").toBool());
    // The speed submenu is filled from the controller; choosing an entry sets the interval.
    flush();
    QObject* speed = menu->findChild<QObject*>(QStringLiteral("speedEntry-5-8"));
    ASSERT_TRUE(speed);
    // Made entries that were never handed to the menu leave it empty on screen.
    QObject* speeds = menu->findChild<QObject*>(QStringLiteral("slideshowSpeedMenu"));
    ASSERT_TRUE(speeds);
    EXPECT_GE(speeds->property("count").toInt(), 2);
    // Emits the entry's signal without a mouse click, so the submenu itself need not be open.
    QMetaObject::invokeMethod(speed, "triggered");
    EXPECT_EQ(vm().slideshowIntervalSeconds(), 8.0);
    // Made once: the new check mark relabels the entry in place.
    flush();
    // The same pointer means that the entry survived the change of its label.
    EXPECT_EQ(menu->findChild<QObject*>(QStringLiteral("speedEntry-5-8")), speed);
    EXPECT_EQ(speed->property("text").toString(), QStringLiteral("8.0s ✓"));
    QMetaObject::invokeMethod(menu, "close");
    // Waits for the menu to be gone, since a click made while it is open could go to the menu
    // instead of the language button.
    QTRY_VERIFY(!menu->property("opened").toBool());

    click(h, language);
    QObject* languages = h.object("languageMenu");
    ASSERT_TRUE(languages);
    QTRY_VERIFY(languages->property("opened").toBool());
    flush();
    const QVariantList entries = h.shell.toolbar()->languageEntries();
    // Stays -1 if no entry matches; no entry then has the name searched for, and the assertion
    // below stops the test. Entry 0 is passed over even when its code is "tr".
    int turkish = -1;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].toMap().value("code") == QStringLiteral("tr") && i > 0) turkish = i;
    QObject* entry = languages->findChild<QObject*>(QStringLiteral("languageEntry-%1").arg(turkish));
    ASSERT_TRUE(entry);
    // At least, not exactly: the menu may hold items besides the language entries.
    EXPECT_GE(languages->property("count").toInt(), entries.size());
    QMetaObject::invokeMethod(entry, "triggered");
    EXPECT_EQ(vm().language(), AppLanguage::tr);
    QCoreApplication::processEvents();
    flush();
    EXPECT_EQ(languages->findChild<QObject*>(QStringLiteral("languageEntry-%1").arg(turkish)), entry)
        << "the entries are relabelled, not made again";
    EXPECT_TRUE(entry->property("checked").toBool());
    EXPECT_EQ(h.item("languageButton"), language);
    EXPECT_EQ(h.item("languageButton")->property("title").toString(), QStringLiteral("TR"));
    // Undoes the choice of Turkish, so that it does not carry over into tests run later in the
    // same process.
    AppLanguage::setFollowSystem();
}

TEST_F(StudioToolbarView, TheLanguageMenuOpensBelowItsButtonInsideTheWindowAndFromTheTop) {
    openTwo();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1700, 700));
    QQuickItem* button = h.item("languageButton");
    ASSERT_TRUE(ViewHarness::shown(button));
    // In scene coordinates, like the list's rectangle below, so the two can be compared.
    const double buttonBottom = button->mapToScene(QPointF(0, button->height())).y();
    QObject* menu = nullptr;
    const auto open = [&] {
        click(h, button);
        menu = h.object("languageMenu");
        ASSERT_TRUE(menu);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 5000));
    };
    open();
    // The list's place in the window: below the button, its bottom inside the window.
    auto* list = menu->findChild<QQuickItem*>(QStringLiteral("languageList"));
    ASSERT_TRUE(list);
    const QRectF shown(list->mapToScene(QPointF(0, 0)), QSizeF(list->width(), list->height()));
    EXPECT_GE(shown.top(), buttonBottom) << "the list covers its button and the toolbar";
    EXPECT_LE(shown.bottom(), h.view->height()) << "the list runs past the window's bottom";
    EXPECT_TRUE(list->property("interactive").toBool()) << "the entries past the bottom cannot be reached";
    // Scrolls away from the top, so that the second opening has a position to reset.
    list->setProperty("contentY", 300);
    QMetaObject::invokeMethod(menu, "close");
    // Waits on "visible", because "opened" already turns false while the closing transition is
    // still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 5000));
    open();
    // Compared with originY and not 0, because a list view's content need not begin at 0.
    EXPECT_NEAR(list->property("contentY").toDouble(), list->property("originY").toDouble(), 0.5)
        << "the list reopens scrolled";
}
