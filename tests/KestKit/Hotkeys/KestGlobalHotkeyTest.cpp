// Hot keys need a real X server: this program starts its own Xvfb, then runs on the xcb platform.
#include "KestKit/System/KestGlobalHotkey.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

// Filled in by main before the tests run, for example with ":99". Both press and OtherClient use
// it to reach the private server.
QString display;

// Key codes in the Carbon numbering, where 0x00 is the A key. They are neither X keysyms nor X
// keycodes; kestKeysymForKeyCode translates them.
constexpr quint32 kK = 0x28;
constexpr quint32 kJ = 0x26;

// Has a separate process send the keys through the server. True means that the tool ended without
// an error, not that the press has reached the manager, so callers go on to waitFor.
bool press(const char* keys) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", {"key", QString::fromLatin1(keys)});
    return tool.waitForFinished(30000) && tool.exitCode() == 0;
}

template <typename Condition>
bool waitFor(Condition condition) {
    const QDeadlineTimer deadline(30000);
    while (!condition() && !deadline.hasExpired()) {
        // Presses reach the manager through Qt's event loop, which stands still while the test
        // does. Waiting therefore has to alternate with processing events.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Asks once more, so a condition met by the last round of events still counts after the
    // deadline.
    return condition();
}

// Another client of the same server, holding a key of its own.
struct OtherClient {
    // Has to be declared before root, which is initialised from this connection.
    xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    ~OtherClient() { xcb_disconnect(connection); }
    bool grab(quint32 keysym, quint16 modifiers) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        free(codes);
        xcb_key_symbols_free(symbols);
        // Waits for the server's answer. A combination already held by another client comes back
        // as an error, and no error means that this client now holds the key.
        xcb_generic_error_t* error = xcb_request_check(
            connection,
            xcb_grab_key_checked(connection, 1, root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(error);
        return error == nullptr;
    }
};

}  // namespace

TEST(KestHotkeyDescriptorTest, CodesAsAnObjectOfTwoWholeNumbers) {
    // 768 is 256 for command plus 512 for shift; the 2304 further down is 256 plus 2048 for
    // option.
    const KestHotkeyDescriptor descriptor{kK, KestHotkeyDescriptor::cmdShiftFlag};
    EXPECT_EQ(QJsonDocument(descriptor.toJson()).toJson(QJsonDocument::Compact),
              R"({"carbonModifiers":768,"keyCode":40})");
    EXPECT_EQ(KestHotkeyDescriptor::fromJson(descriptor.toJson()), descriptor);
    // In turn: a missing field, a number given as text, a negative number, 2^32, which is one more
    // than 32 bits can hold, and a fraction.
    for (const char* bad :
         {R"({"keyCode":40})", R"({"keyCode":40,"carbonModifiers":"768"})", R"({"keyCode":-1,"carbonModifiers":0})",
          R"({"keyCode":4294967296,"carbonModifiers":0})", R"({"keyCode":1.5,"carbonModifiers":0})"})
        EXPECT_EQ(KestHotkeyDescriptor::fromJson(QJsonDocument::fromJson(bad).object()), std::nullopt) << bad;
    EXPECT_EQ(KestHotkeyDescriptor::cmdOptionFlag, 2304u);
    EXPECT_EQ(kestKeysymForKeyCode(0x00), quint32('a'));
    EXPECT_EQ(kestKeysymForKeyCode(0x7E), 0xFF52u);  // up arrow
    EXPECT_EQ(kestKeysymForKeyCode(0x0A), 0u);       // no key there
}

TEST(KestGlobalHotkeyManagerTest, APressAnywhereRunsItsActionOnceAlsoWithCapsLockOn) {
    KestGlobalHotkeyManager manager;
    int pressed = 0;
    const std::optional<quint32> id =
        manager.registerHotkey({kK, KestHotkeyDescriptor::cmdShiftFlag}, [&] { ++pressed; });
    ASSERT_EQ(id, 1u);
    // The command flag answers to Ctrl on this platform, so command and shift with K are pressed
    // as ctrl+shift+k.
    ASSERT_TRUE(press("ctrl+shift+k"));
    EXPECT_TRUE(waitFor([&] { return pressed == 1; }));
    // Caps Lock adds a bit to the modifier state, and an X grab matches that state exactly. A grab
    // for Ctrl and Shift alone would miss this press.
    ASSERT_TRUE(press("Caps_Lock"));
    ASSERT_TRUE(press("ctrl+shift+k"));
    EXPECT_TRUE(waitFor([&] { return pressed == 2; }));
    // Turns the lock off again, as its state lives in the server that all the tests share.
    ASSERT_TRUE(press("Caps_Lock"));

    // Removed: the key does nothing any more. The second, still registered key shows that the
    // first press had time to arrive.
    int other = 0;
    ASSERT_EQ(manager.registerHotkey({0x03, KestHotkeyDescriptor::cmdOptionFlag}, [&] { ++other; }), 2u);
    manager.unregister(*id);
    // An identifier that was not handed out is ignored; the count at the end still finds the
    // second key.
    manager.unregister(99);
    ASSERT_TRUE(press("ctrl+shift+k"));
    ASSERT_TRUE(press("ctrl+alt+f"));
    EXPECT_TRUE(waitFor([&] { return other == 1; }));
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(manager.registeredCount(), 1);
}

TEST(KestGlobalHotkeyManagerTest, RefusalsUseUpTheirIdentifierAndStoreNothing) {
    OtherClient other;
    // Ctrl and Alt with J is what cmdOptionFlag with kJ asks for below, so that registration meets
    // a key already taken.
    ASSERT_TRUE(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    KestGlobalHotkeyManager manager;
    ASSERT_EQ(manager.registerHotkey({kK, KestHotkeyDescriptor::cmdShiftFlag}, [] {}), 1u);
    EXPECT_EQ(manager.registerHotkey({kJ, KestHotkeyDescriptor::cmdOptionFlag}, [] {}), std::nullopt);  // held
    EXPECT_EQ(manager.registerHotkey({0x0A, 256}, [] {}), std::nullopt);                                // no such key
    EXPECT_EQ(manager.registerHotkey({kK, 256 | 1}, [] {}), std::nullopt);                              // unknown bit
    // The three refusals used up 2, 3 and 4, so this one gets 5. Only 1 and 5 are stored, hence
    // the count of 2.
    EXPECT_EQ(manager.registerHotkey({0x00, 256}, [] {}), 5u);
    EXPECT_EQ(manager.registeredCount(), 2);
    manager.unregisterAll();
    EXPECT_EQ(manager.registeredCount(), 0);
    // Numbering goes on after unregisterAll, so an identifier kept from before does not come to
    // mean a new key.
    EXPECT_EQ(manager.registerHotkey({0x00, 256}, [] {}), 6u);

    QProcessEnvironment wayland = QProcessEnvironment::systemEnvironment();
    // The manager goes by the environment it is given: with a Wayland display named there it
    // refuses, although the X server can be reached.
    wayland.insert("WAYLAND_DISPLAY", "wayland-0");
    KestGlobalHotkeyManager onWayland(1, wayland);
    EXPECT_EQ(onWayland.registerHotkey({kK, 256}, [] {}), std::nullopt);

    // Starts at the largest 32-bit identifier. It is still handed out once; after it registration
    // fails, and does not wrap round to numbers used before.
    KestGlobalHotkeyManager atTheEnd(0xFFFFFFFFu);
    EXPECT_EQ(atTheEnd.registerHotkey({0x01, 256}, [] {}), 0xFFFFFFFFu);
    EXPECT_EQ(atTheEnd.registerHotkey({0x02, 256}, [] {}), std::nullopt);
}

TEST(KestGlobalHotkeyManagerTest, ADestroyedManagerReleasesItsKeysAndRunsNothingQueued) {
    OtherClient probe;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(probe.connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'j');
    // A press built by hand and given straight to the filter, with no server in between, lets the
    // test decide exactly when it is queued and when it runs.
    xcb_key_press_event_t event{};
    event.response_type = XCB_KEY_PRESS;
    event.detail = codes[0];
    event.root = probe.root;
    // The filter has to disregard the Num Lock bit to recognise the registered Ctrl and Shift with
    // J.
    event.state = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_2;  // Num Lock on
    free(codes);
    xcb_key_symbols_free(symbols);

    int ran = 0;
    {
        KestGlobalHotkeyManager manager;
        ASSERT_TRUE(manager.registerHotkey({kJ, KestHotkeyDescriptor::cmdShiftFlag}, [&] { ++ran; }));
        // Refused while the manager holds the key. The same call succeeds at the end, which shows
        // that destroying the manager released it.
        EXPECT_FALSE(probe.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
        EXPECT_TRUE(manager.nativeEventFilter("xcb_generic_event_t", &event, nullptr));
        EXPECT_EQ(ran, 0);  // queued, not run inside the filter
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, 1);
        // A press the filter has queued when the manager goes never runs.
        EXPECT_TRUE(manager.nativeEventFilter("xcb_generic_event_t", &event, nullptr));
    }
    // Gives the call queued before the destruction its chance to run; without this the count would
    // prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(probe.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));
}

int main(int argc, char** argv) {
    QProcess xvfb;
    // With -displayfd the server picks a free display itself and writes its number and a line feed
    // to the given descriptor, here standard output.
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    if (!xvfb.waitForStarted(60000)) {
        fprintf(stderr, "Xvfb could not be started: scripts/setup installs it\n");
        return 1;
    }
    QByteArray number;
    const QDeadlineTimer started(60000);
    // The number may arrive in pieces, and only the line feed shows that it is complete: a lone 1
    // could be the start of 12. The loop also ends when the server exits early.
    while (!number.contains('\n') && !started.hasExpired() && xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(1000);
        number += xvfb.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        fprintf(stderr, "no X server could be started\n");
        return 1;
    }
    display = ":" + QString::fromLatin1(number.trimmed());
    // The environment has to be ready before QGuiApplication is constructed, as that is where the
    // platform plugin is chosen and the display opened. A Wayland display left in it would also
    // make the manager refuse each key.
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_SESSION_TYPE", "x11");
    // Stays a failure until the tests have delivered their own result.
    int result = 1;
    {
        // Lives in an inner block so that its connection is closed before the X server is killed.
        QGuiApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    xvfb.kill();
    xvfb.waitForFinished();
    return result;
}
