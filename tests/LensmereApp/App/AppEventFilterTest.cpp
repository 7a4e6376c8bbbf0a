/*
 * Sends key, drag and drop events to a real Quick window and checks whether the image, a text item
 * or a popup ends up with them. The filter under test is installed on the application, so it sees
 * an event before the receiver does and can act on the view model or let it pass. Tests that need
 * an image first call openFolder(), which starts at a.png, and then read the outcome from
 * current(). Settling after an event lets started work finish; the held-key test leaves that out
 * on purpose.
 */
#include "LensmereApp/App/AppEventFilter.h"
#include "LensmereApp/App/FocusedText.h"
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Shell/ShellController.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Members are destroyed in reverse order: the filter goes before the shell it points to, and the
// text item before the window it is shown in.
class AppEventFilterTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        for (const char* name : {"a.png", "b.png", "c.png"})
            writePhoto(QString::fromLatin1(name));
        // The callback answers true for any address and opens nothing.
        shell = std::make_unique<ShellController>(&vm(), [](const QUrl&) { return true; });
        filter = std::make_unique<AppEventFilter>(&vm(), shell.get());
        window.resize(400, 300);
        window.show();
        window.requestActivate();
        // Text items can become the application's focus object only in an active window, so a
        // window that stays inactive stops the test here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        filter->setMainWindow(&window);
        qApp->installEventFilter(filter.get());
    }
    void TearDown() override { qApp->removeEventFilter(filter.get()); }

    void openFolder() {
        vm().openURLs({photo("a.png")});
        settle();
    }

    // The fixture keeps ownership, and a second call destroys the first item. Gives null when the
    // item did not get the focus.
    QQuickItem* focusedText(const char* qml) { return text.make(window, qml); }

    QQuickWindow window;
    FocusedText text;
    std::unique_ptr<ShellController> shell;
    std::unique_ptr<AppEventFilter> filter;
};

}  // namespace

TEST_F(AppEventFilterTest, PlainKeysActOnTheImageAndModifiedOnesPassOn) {
    openFolder();
    QTest::keyClick(&window, Qt::Key_Right);
    settle();
    EXPECT_EQ(current(), QStringLiteral("b.png"));
    QTest::keyClick(&window, Qt::Key_Right, Qt::ControlModifier);  // left to the menus
    settle();
    EXPECT_EQ(current(), QStringLiteral("b.png"));
    QTest::keyClick(&window, Qt::Key_Z, Qt::ShiftModifier);  // Shift does not count
    EXPECT_TRUE(vm().showClippingWarning());
    vm().setIsEyedropperActive(true);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(vm().isEyedropperActive());
}

TEST_F(AppEventFilterTest, ATextFieldWithFocusKeepsEveryKey) {
    openFolder();
    QQuickItem* field = focusedText("TextInput { width: 100; height: 20; focus: true }");
    ASSERT_TRUE(field);
    QTest::keyClick(&window, Qt::Key_Z);
    QTest::keyClick(&window, Qt::Key_Right);
    settle();
    EXPECT_FALSE(vm().showClippingWarning());
    EXPECT_EQ(current(), QStringLiteral("a.png"));
    // The typed letter shows that the key reached the field, not just that the image ignored it.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("z"));
}

TEST_F(AppEventFilterTest, AFocusedReadOnlyTextTakesNoKeys) {
    openFolder();
    QQuickItem* value = focusedText("TextEdit { width: 100; height: 20; readOnly: true; text: \"value\" }");
    ASSERT_TRUE(value);
    QTest::keyClick(&window, Qt::Key_Right);
    settle();
    EXPECT_EQ(current(), QStringLiteral("b.png"));
    // Its shortcut check is left open for the menus, where Qt Quick would hand it over already taken.
    QKeyEvent check(QEvent::ShortcutOverride, Qt::Key_R, Qt::ControlModifier);
    // Set to accepted first, so that the check below proves the delivery changed it. Sending
    // straight to the item still passes through the application's filters.
    check.accept();
    QCoreApplication::sendEvent(value, &check);
    EXPECT_FALSE(check.isAccepted());
}

// A held arrow moves at the key's rate while each image's full-size decode still runs behind it; a repeat that
// waited in the queue while the last image loaded (sent no later than the key before it) is dropped.
TEST_F(AppEventFilterTest, HeldArrowMovesAtTheKeysRateAndDropsRepeatsQueuedDuringALoad) {
    // A fourth photo gives the held key enough steps: b, c, d and then round to a.
    writePhoto("d.png");
    openFolder();
    // Builds the event by hand to choose its timestamp and repeat flag, and delivers it at once,
    // without the queue.
    const auto key = [&](ulong timestamp, bool repeat) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), repeat);
        event.setTimestamp(timestamp);
        QCoreApplication::sendEvent(&window, &event);
    };
    key(1000, false);
    // Nothing is settled here, so the decode is still outstanding when the next key comes.
    ASSERT_TRUE(vm().isFullImagePending());
    EXPECT_EQ(current(), QStringLiteral("b.png"));
    key(1040, true);  // sent 40 ms later, long after b was on screen
    EXPECT_EQ(current(), QStringLiteral("c.png")) << "the full-size decode of b does not hold the key";
    key(1040, true);  // sent while c was loading
    EXPECT_EQ(current(), QStringLiteral("c.png"));
    key(61040, true);
    EXPECT_EQ(current(), QStringLiteral("d.png"));
    // Has the same timestamp as the repeat before it, so the repeat flag alone makes the
    // difference.
    key(61040, false);  // a fresh press always acts
    EXPECT_EQ(current(), QStringLiteral("a.png"));
    settle();  // the user stays on a
    // Moves the fixture's scheduler past the time an image must stay on screen before its full
    // decode, without a real wait.
    scheduler->advance(EditorViewModel::kFullDecodeStillMilliseconds);
    settle();
    EXPECT_FALSE(vm().isFullImagePending());
}

TEST_F(AppEventFilterTest, ADropAnywhereOnTheWindowOpensItsFiles) {
    QMimeData mime;
    // The web address is passed over: the folder opened is that of the local file, c.png.
    mime.setUrls({QUrl::fromLocalFile(photo("c.png")), QUrl(QStringLiteral("http://example.org/a.png"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    settle();
    EXPECT_EQ(current(), QStringLiteral("c.png"));
    EXPECT_EQ(names(), (QStringList{"a.png", "b.png", "c.png"}));  // one file opens its folder
}

// The "Next (→)" tooltip under a resting pointer is no popup the keys belong to; an open menu is.
TEST_F(AppEventFilterTest, AToolTipLeavesTheImageKeysActAndAnOpenMenuTakesThem) {
    openFolder();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport QtQuick.Controls\n"
        "Item { property alias tip: tip; property alias menu: menu\n"
        "  ToolTip { id: tip; text: \"Next (→)\" }\n"
        "  Menu { id: menu; MenuItem { text: \"Entry\" } } }",
        QUrl());
    std::unique_ptr<QObject> object(component.create());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    ASSERT_TRUE(item) << component.errorString().toStdString();
    // A popup needs a window to open in, which it gets through its parent item. This sets the
    // visual parent only; `object` still owns the item.
    item->setParentItem(window.contentItem());
    QObject* tip = item->property("tip").value<QObject*>();
    QObject* menu = item->property("menu").value<QObject*>();
    // Opening may be animated, so the key is sent only after `opened` turns true.
    const auto opened = [](QObject* popup) {
        return QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 10000);
    };

    QMetaObject::invokeMethod(tip, "open");
    ASSERT_TRUE(opened(tip));
    QTest::keyClick(&window, Qt::Key_Right);
    settle();
    EXPECT_EQ(current(), QStringLiteral("b.png"));

    QMetaObject::invokeMethod(menu, "open");
    ASSERT_TRUE(opened(menu));
    QTest::keyClick(&window, Qt::Key_Right);
    settle();
    // Still b.png: the arrow went to the menu. The same key moved the image while just the tooltip
    // was open.
    EXPECT_EQ(current(), QStringLiteral("b.png"));
}
