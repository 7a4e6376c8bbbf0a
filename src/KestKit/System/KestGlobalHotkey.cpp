/*
 * Turns stored key descriptors into key grabs on the X11 root window, using Qt's own connection,
 * and runs the matching action when the server reports a press. Registration translates key code
 * to key symbol to X keycode, grabs that key once per lock state and files the result in grabs_
 * under a fresh identifier. The native event filter compares each press with grabs_ and queues the
 * action by identifier, so the table is looked up again when the action runs. Without a usable
 * connection no filter is installed and registrations are refused. A grab has to be out of grabs_
 * before ungrab gets it, since ungrab searches that table for other holders of the key.
 */
#include "KestKit/System/KestGlobalHotkey.h"

#include "KestKit/System/KestPermissionCenter.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QJsonValue>
#include <QMetaObject>
#include <array>
#include <cmath>

namespace {

constexpr quint32 kCommand = 256;
constexpr quint32 kShift = 512;
constexpr quint32 kOption = 2048;
constexpr quint32 kControl = 4096;
constexpr quint32 kKnownModifiers = kCommand | kShift | kOption | kControl;
constexpr quint64 kLastId = 0xFFFFFFFFull;

// Virtual key codes of the other platform's keyboard layout (by key position, US names) and the
// X11 key symbols of the same keys.
struct KeyRow {
    quint32 keyCode;
    quint32 keysym;
};
constexpr std::array<KeyRow, 78> kKeys{{
    {0x00, 'a'},    {0x01, 's'},    {0x02, 'd'},    {0x03, 'f'},    {0x04, 'h'},    {0x05, 'g'},
    {0x06, 'z'},    {0x07, 'x'},    {0x08, 'c'},    {0x09, 'v'},    {0x0B, 'b'},    {0x0C, 'q'},
    {0x0D, 'w'},    {0x0E, 'e'},    {0x0F, 'r'},    {0x10, 'y'},    {0x11, 't'},    {0x12, '1'},
    {0x13, '2'},    {0x14, '3'},    {0x15, '4'},    {0x16, '6'},    {0x17, '5'},    {0x18, '='},
    {0x19, '9'},    {0x1A, '7'},    {0x1B, '-'},    {0x1C, '8'},    {0x1D, '0'},    {0x1E, ']'},
    {0x1F, 'o'},    {0x20, 'u'},    {0x21, '['},    {0x22, 'i'},    {0x23, 'p'},    {0x25, 'l'},
    {0x26, 'j'},    {0x27, '\''},   {0x28, 'k'},    {0x29, ';'},    {0x2A, '\\'},   {0x2B, ','},
    {0x2C, '/'},    {0x2D, 'n'},    {0x2E, 'm'},    {0x2F, '.'},    {0x31, ' '},    {0x32, '`'},
    {0x24, 0xFF0D},  // Return
    {0x30, 0xFF09},  // Tab
    {0x33, 0xFF08},  // Delete (backspace)
    {0x35, 0xFF1B},  // Escape
    {0x7A, 0xFFBE}, {0x78, 0xFFBF}, {0x63, 0xFFC0}, {0x76, 0xFFC1}, {0x60, 0xFFC2}, {0x61, 0xFFC3},  // F1–F6
    {0x62, 0xFFC4}, {0x64, 0xFFC5}, {0x65, 0xFFC6}, {0x6D, 0xFFC7}, {0x67, 0xFFC8}, {0x6F, 0xFFC9},  // F7–F12
    {0x69, 0xFFCA}, {0x6B, 0xFFCB}, {0x71, 0xFFCC}, {0x6A, 0xFFCD},                                  // F13–F16
    {0x72, 0xFF6A},                                                                                  // Help
    {0x73, 0xFF50},                                                                                  // Home
    {0x74, 0xFF55},                                                                                  // Page Up
    {0x75, 0xFFFF},                                                                                  // forward Delete
    {0x77, 0xFF57},                                                                                  // End
    {0x79, 0xFF56},                                                                                  // Page Down
    {0x7B, 0xFF51}, {0x7C, 0xFF53}, {0x7D, 0xFF54}, {0x7E, 0xFF52},  // arrows: left, right, down, up
}};

// Translates bit by bit, so unknown bits would vanish here; registerHotkey rejects them first.
// Example: 768 is 512 + 256, which gives Shift (1) and Control (4), mask 5.
quint16 x11Modifiers(quint32 carbon) {
    quint16 mask = 0;
    if (carbon & kCommand) mask |= XCB_MOD_MASK_CONTROL;
    if (carbon & kShift) mask |= XCB_MOD_MASK_SHIFT;
    if (carbon & kOption) mask |= XCB_MOD_MASK_1;
    if (carbon & kControl) mask |= XCB_MOD_MASK_4;
    return mask;
}

// Caps Lock and Num Lock (Mod2 on every common layout) must not stop a shortcut.
constexpr std::array<quint16, 4> kLockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The filter clears these bits from a press, so one stored mask matches all four grabbed variants.
constexpr quint16 kLockBits = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

// JSON numbers are doubles, which hold every 32-bit integer exactly. The range test comes before
// the cast because converting an out-of-range double to an integer is undefined; 1.5, -1 and
// 4294967296 all yield nullopt.
std::optional<quint32> whole32(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0 || number > 4294967295.0 || std::floor(number) != number)
        return std::nullopt;
    return quint32(number);
}

}  // namespace

QJsonObject KestHotkeyDescriptor::toJson() const {
    // QJsonValue has no constructor for unsigned integers, and a double keeps all 32 bits.
    return {{QStringLiteral("keyCode"), double(keyCode)}, {QStringLiteral("carbonModifiers"), double(carbonModifiers)}};
}

std::optional<KestHotkeyDescriptor> KestHotkeyDescriptor::fromJson(const QJsonObject& object) {
    // A missing key reads as an undefined value, which whole32 rejects like any other non-number.
    const std::optional<quint32> key = whole32(object.value(u"keyCode"));
    const std::optional<quint32> modifiers = whole32(object.value(u"carbonModifiers"));
    if (!key || !modifiers) return std::nullopt;
    return KestHotkeyDescriptor{*key, *modifiers};
}

size_t qHash(const KestHotkeyDescriptor& descriptor, size_t seed) noexcept {
    // Hashes the same two fields that equality compares, so equal descriptors get equal hashes.
    return qHashMulti(seed, descriptor.keyCode, descriptor.carbonModifiers);
}

quint32 kestKeysymForKeyCode(quint32 keyCode) {
    for (const KeyRow& row : kKeys)
        if (row.keyCode == keyCode) return row.keysym;
    // Zero means failure only in the result: key code 0 is itself a valid input and yields 'a'.
    return 0;
}

struct KestGlobalHotkeyManager::Connection {
    xcb_connection_t* xcb = nullptr;  // Qt's own connection: borrowed
    xcb_window_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;
    // Frees the symbol table alone; the connection belongs to Qt and must stay open.
    ~Connection() {
        if (symbols) xcb_key_symbols_free(symbols);
    }
};

KestGlobalHotkeyManager::KestGlobalHotkeyManager(quint32 firstId, const QProcessEnvironment& environment)
    : nextId_(firstId == 0 ? 1 : firstId), context_(std::make_unique<QObject>()) {
    // In a Wayland session an X grab would see only XWayland clients: no hot keys there at all.
    if (!KestPermissionCenter::isX11Session(environment)) return;
    // The interface is null when Qt runs on a platform plugin other than X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return;
    connection_ = std::make_unique<Connection>();
    connection_->xcb = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection_->xcb);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    // Takes the first screen only. A root of 0 stands for no screen and makes registerHotkey
    // refuse.
    connection_->root = screen.data ? screen.data->root : 0;
    connection_->symbols = xcb_key_symbols_alloc(connection_->xcb);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

KestGlobalHotkeyManager::~KestGlobalHotkeyManager() {
    // The order matters: with the filter gone no new press is queued, resetting context_ drops
    // queued calls that captured this, and the keys are released last, while connection_ still
    // exists.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    context_.reset();
    unregisterAll();
}

std::optional<quint32> KestGlobalHotkeyManager::registerHotkey(const KestHotkeyDescriptor& descriptor,
                                                               std::function<void()> action) {
    // nextId_ has 64 bits, so it can pass the last identifier without wrapping. Starting at
    // 4294967295, one identifier is issued and the counter then stands at 4294967296, which is
    // refused here.
    if (nextId_ > kLastId) return std::nullopt;
    const quint32 id = quint32(nextId_++);
    if (!connection_ || !connection_->root || xcb_connection_has_error(connection_->xcb)) return std::nullopt;
    if (descriptor.carbonModifiers & ~kKnownModifiers) return std::nullopt;
    const quint32 keysym = kestKeysymForKeyCode(descriptor.keyCode);
    if (keysym == 0 || !connection_->symbols) return std::nullopt;
    // The list is allocated for the caller and ends with XCB_NO_SYMBOL; only its first keycode is
    // grabbed.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(connection_->symbols, keysym);
    if (!codes) return std::nullopt;
    const xcb_keycode_t keycode = codes[0];
    free(codes);
    // Keycode 0 means "any key" in a grab request, so it must not get through.
    if (keycode == XCB_NO_SYMBOL) return std::nullopt;

    Grab grab{keycode, x11Modifiers(descriptor.carbonModifiers), std::move(action)};
    // All four requests go out before the first answer is awaited, which saves a wait per variant.
    std::array<xcb_void_cookie_t, kLockVariants.size()> cookies{};
    for (size_t i = 0; i < kLockVariants.size(); ++i)
        cookies[i] = xcb_grab_key_checked(connection_->xcb, 1, connection_->root, grab.modifiers | kLockVariants[i],
                                          grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    bool refused = false;
    // Does not stop at the first error: each cookie is checked and each returned error freed.
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_->xcb, cookie)) {
            // BadAccess (another client holds the key) or any other error of a grab is a refusal.
            refused = true;
            free(error);
        }
    }
    if (refused) {
        // Some of the four variants may have succeeded and must be released. The grab is not in
        // grabs_ yet, so a match found there is an earlier registration, whose keys then stay
        // grabbed.
        ungrab(grab);
        return std::nullopt;
    }
    grabs_.insert(id, std::move(grab));
    return id;
}

void KestGlobalHotkeyManager::ungrab(const Grab& grab) {
    if (!connection_ || xcb_connection_has_error(connection_->xcb)) return;
    // A variant another registration of ours still holds stays grabbed.
    for (const auto& other : std::as_const(grabs_))
        if (&other != &grab && other.keycode == grab.keycode && other.modifiers == grab.modifiers) return;
    // Releases exactly the lock variants that registerHotkey grabbed.
    for (quint16 lock : kLockVariants)
        xcb_ungrab_key(connection_->xcb, grab.keycode, connection_->root, grab.modifiers | lock);
    // Ungrab requests are only buffered; without the flush the key could stay taken until
    // something else is sent.
    xcb_flush(connection_->xcb);
}

void KestGlobalHotkeyManager::unregister(quint32 id) {
    const auto found = grabs_.constFind(id);
    if (found == grabs_.cend()) return;
    // Copied because erasing destroys the entry, and erased first because ungrab would otherwise
    // take the table's entry for another holder and release nothing.
    const Grab grab = *found;
    grabs_.erase(found);
    ungrab(grab);
}

void KestGlobalHotkeyManager::unregisterAll() {
    // Emptying the table first keeps two registrations of one key from each protecting the other's
    // grab.
    const QHash<quint32, Grab> grabs = std::exchange(grabs_, {});
    for (const Grab& grab : grabs)
        ungrab(grab);
}

bool KestGlobalHotkeyManager::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!connection_ || eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is not part of the event type.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (press->root != connection_->root) return false;
    // Drops the lock bits and everything above the eight modifier bits, such as pointer buttons.
    // Ctrl+Shift with Num Lock arrives as 21 (5 + 16) and compares as 5.
    const quint16 state = press->state & quint16(~kLockBits) & 0xFF;
    for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
        if (it->keycode != press->detail || it->modifiers != state) continue;
        const quint32 id = it.key();
        // Run after the filter has returned, and only while this manager still has the shortcut.
        QMetaObject::invokeMethod(
            context_.get(),
            [this, id] {
                // Looked up again because the shortcut may have been unregistered since the press.
                const auto found = grabs_.constFind(id);
                if (found != grabs_.cend() && found->action) {
                    // The action may unregister its own shortcut, which would destroy the stored
                    // function while it runs; the copy survives that.
                    const std::function<void()> action = found->action;
                    action();
                }
            },
            Qt::QueuedConnection);
        // Returning true keeps the press from Qt's own handling. The first match ends the search,
        // so one press queues at most one action.
        return true;
    }
    return false;
}
