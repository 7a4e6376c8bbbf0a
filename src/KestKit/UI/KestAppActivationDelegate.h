#pragma once
// A ready-made launch and reopen helper for a suite program with one main window. At launch it writes one
// "lifecycle" line to the kit's runtime log and, 0.1 s later, brings the main window forward; when the user
// reopens the running program (a second launch without files) it brings the main window forward, or, when no
// window is visible, announces `reopenStudioWindow` so the program can make its window again.
//
// Lensmere has its own application delegate and does not use this one; it is part of the kit for the
// suite's other programs. Main thread only.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QWindow;

class KestAppActivationDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kReopenStudioWindow = "com.kestrolyn.reopenStudioWindow";

    // The program's names as the application object knows them; a test passes its own.
    struct Identity {
        std::optional<QString> displayName;
        std::optional<QString> name;
        QString processName;
    };
    // Schedules work on the main thread after a delay in milliseconds; a test passes a fake clock.
    using Schedule = std::function<void(int milliseconds, std::function<void()> work)>;

    explicit KestAppActivationDelegate(QObject* parent = nullptr);
    KestAppActivationDelegate(Identity identity, Schedule schedule, QObject* parent = nullptr);

    // The display name, else the name, else the process name (a given text is used as it stands).
    static QString applicationName(const Identity& identity);
    // "Lensmere v1.4.2 (87) launched (Debian GNU/Linux 12 (bookworm))": the system's own name.
    static QString launchMessage(const QString& appName, const QString& shortVersion, const QString& build,
                                 const QString& systemName);

    void applicationDidFinishLaunching();
    // Always true, so the program's own reopen handling runs as well.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // The first top-level window that can be the main window (not a tool window, popup or other panel) is
    // restored when minimised, raised and activated; none leaves the windows as they are.
    static QWindow* bringStudioWindowToFront();

Q_SIGNALS:
    // The "com.kestrolyn.reopenStudioWindow" notification: no object, no details.
    void reopenStudioWindow();

private:
    Identity identity_;
    Schedule schedule_;
};
