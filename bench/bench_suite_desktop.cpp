// The kit's desktop pieces, timed: a 40-item menu refreshed on opening, keychain round trips off the
// GUI thread, and a global hot key from the key press to its action beside a bare xcb client that
// grabs the same key on its own connection. Modes: menu | keychain N | hotkey N | hotkey-bare N.
#include "KestKit/Cloud/KestKeychainStore.h"
#include "KestKit/Design/KestAppMenu.h"
#include "KestKit/System/KestGlobalHotkey.h"
#include "support/BenchMeasures.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <QGuiApplication>
#include <QProcess>
#include <cstdio>
#include <thread>

namespace {

// Blocks until xdotool has exited, so both hot key loops run it on a thread of its own. Their
// samples therefore include starting xdotool, but not waiting for it to finish.
void pressKey() {
    QProcess::execute("xdotool", {"key", "ctrl+shift+k"});
}

int menu() {
    KestMainMenuDescription description;
    description.appName = "Bench";
    QList<KestMenuElement> items;
    for (int i = 0; i < 40; ++i) {
        auto item = KestMenuElement::item([i] { return QStringLiteral("Item %1").arg(i); }, [] {}, QString(), 0);
        item.isEnabled = [] { return true; };
        items << item;
    }
    description.customMenus = {KestCustomMenu("Forty", items)};
    KestAppMenuController controller(description);
    // The menu to refresh is picked by position, the third top-level entry, so this index must
    // follow the order in which the controller lists its menus.
    const int forty = controller.topLevelMenus().at(2).toMap().value("id").toInt();
    std::vector<double> samples;
    for (int run = 0; run < 2000; ++run)
        samples.push_back(bench::timeMs([&] { controller.menuAboutToOpen(forty); }));
    std::printf("menu refresh of 40 items on opening: median %.4f ms, p99 %.4f ms (target <= 1 ms)\n",
                bench::median(samples), bench::percentile(samples, 0.99));
    return 0;
}

// The store calls run on a worker because the count printed at the end covers calls made on the
// GUI thread. That counter is read before and after, and only the difference is reported.
int keychain(int rounds) {
    const int before = KestKeychainStore::guiThreadCalls();
    QElapsedTimer clock;
    clock.start();
    std::thread worker([rounds] {
        for (int i = 0; i < rounds; ++i) {
            KestKeychainStore::save(QStringLiteral("secret-%1").arg(i), "kest.bench", "account");
            // Each round overwrites the same entry with a new value, so a stale read shows: round
            // 3 must load secret-3, not secret-2. A mismatch aborts the run.
            if (KestKeychainStore::load("kest.bench", "account") != QStringLiteral("secret-%1").arg(i)) std::abort();
        }
    });
    worker.join();
    std::printf("keychain: %d store+lookup round trips in %.0f ms; calls on the GUI thread: %d\n", rounds,
                bench::msSince(clock), KestKeychainStore::guiThreadCalls() - before);
    return 0;
}

int hotkey(int presses) {
    KestGlobalHotkeyManager manager;
    int pressed = 0;
    if (!manager.registerHotkey({0x28, KestHotkeyDescriptor::cmdShiftFlag}, [&] { ++pressed; })) return 1;
    std::vector<double> samples;
    for (int i = 0; i < presses; ++i) {
        QElapsedTimer clock;
        clock.start();
        std::thread press(pressKey);
        // The count is never reset, so press i = 0 waits for 1 and i = 1 for 2. A press that never
        // arrives is still recorded, with its waiting time as the sample.
        bench::pumpUntil([&] { return pressed == i + 1; }, 30000, 1);
        samples.push_back(bench::msSince(clock));
        // Joined after the sample is taken, and before the thread object goes out of scope, since
        // destroying a joinable std::thread terminates the program.
        press.join();
    }
    std::printf("hot key, press to action: median %.2f ms over %d presses\n", bench::median(samples), presses);
    return 0;
}

int hotkeyBare(int presses) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'k');
    xcb_grab_key(connection, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, codes[0], XCB_GRAB_MODE_ASYNC,
                 XCB_GRAB_MODE_ASYNC);
    // xcb queues requests, so the grab must be sent before the first key press.
    xcb_flush(connection);
    std::vector<double> samples;
    for (int i = 0; i < presses; ++i) {
        QElapsedTimer clock;
        clock.start();
        std::thread press(pressKey);
        for (;;) {
            xcb_generic_event_t* event = xcb_wait_for_event(connection);
            if (!event) break;
            // The mask drops the bit that marks events sent by another client: 0x82 becomes 2, a
            // key press. Other events, such as the release of the previous press, are freed and
            // skipped.
            const bool isPress = (event->response_type & 0x7F) == XCB_KEY_PRESS;
            free(event);
            if (isPress) break;
        }
        samples.push_back(bench::msSince(clock));
        press.join();
    }
    free(codes);
    // The symbol table was allocated for this connection, so it goes before the disconnect.
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
    std::printf("bare xcb client, press to event: median %.2f ms over %d presses\n", bench::median(samples), presses);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("menu");
    // Without a second argument the count is 50; the menu mode ignores it.
    const int count = argc > 2 ? std::atoi(argv[2]) : 50;
    if (mode == u"menu") return menu();
    if (mode == u"keychain") return keychain(count);
    if (mode == u"hotkey") return hotkey(count);
    if (mode == u"hotkey-bare") return hotkeyBare(count);
    std::fprintf(stderr, "usage: bench_suite_desktop menu | keychain N | hotkey N | hotkey-bare N\n");
    return 2;
}
