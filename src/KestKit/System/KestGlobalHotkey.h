#pragma once
// Shortcuts pressed anywhere on the desktop, also while another program is in front.
//
// A shortcut is described as the suite's other platform stores it: a virtual key code and a
// modifier mask (command 256, shift 512, option 2048, control 4096). Here it becomes a passive key
// grab on the X11 root window: command is Ctrl, option is Alt and control is Super; the grab is
// also made with Caps Lock and Num Lock on, so those locks do not hide the shortcut. A key another
// client already holds (BadAccess), a key code outside the table, an unknown modifier bit, no X11
// connection or a Wayland session (where a grab would see only X clients) is a refusal.
//
// Threading: create, register and unregister on the GUI thread; actions run there too, queued
// after the native event filter has returned. Destroying the manager ungrabs its keys and removes
// its filter before anything else is freed; an action queued for a destroyed manager does not run.
#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <functional>
#include <memory>
#include <optional>

struct KestHotkeyDescriptor {
    quint32 keyCode = 0;
    quint32 carbonModifiers = 0;

    static constexpr quint32 cmdShiftFlag = 768;
    static constexpr quint32 cmdOptionFlag = 2304;

    bool operator==(const KestHotkeyDescriptor&) const = default;
    QJsonObject toJson() const;
    // Both keys required, each a whole number of 0 … 2^32−1.
    static std::optional<KestHotkeyDescriptor> fromJson(const QJsonObject& object);
};
size_t qHash(const KestHotkeyDescriptor& descriptor, size_t seed = 0) noexcept;

// The X11 key symbol of a virtual key code, or 0 when the table has none.
quint32 kestKeysymForKeyCode(quint32 keyCode);

class KestGlobalHotkeyManager final : public QAbstractNativeEventFilter {
public:
    // `firstId` is where identifiers start (1 unless a test needs the end of the range).
    explicit KestGlobalHotkeyManager(quint32 firstId = 1,
                                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~KestGlobalHotkeyManager() override;
    KestGlobalHotkeyManager(const KestGlobalHotkeyManager&) = delete;
    KestGlobalHotkeyManager& operator=(const KestGlobalHotkeyManager&) = delete;

    // The new shortcut's identifier, or nullopt when it is refused (its identifier is used up all
    // the same). Once 2^32−1 identifiers have been issued every registration is refused.
    std::optional<quint32> registerHotkey(const KestHotkeyDescriptor& descriptor, std::function<void()> action);
    void unregister(quint32 id);
    void unregisterAll();
    int registeredCount() const { return int(grabs_.size()); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        std::function<void()> action;
    };
    void ungrab(const Grab& grab);

    struct Connection;
    std::unique_ptr<Connection> connection_;
    quint64 nextId_;
    QHash<quint32, Grab> grabs_;
    // Queued actions are delivered to this object; it goes first, so they are dropped with it.
    std::unique_ptr<QObject> context_;
};
