/*
 * Logs the program's start and brings its window forward, at launch and on a reopen request. The
 * identity is fixed at construction and names the program in the log; the schedule, injected or
 * timer-based, delays the first raise. When no window is visible on reopen, a signal leaves
 * opening one to whoever is connected.
 */
#include "KestKit/UI/KestAppActivationDelegate.h"

#include "KestKit/Utilities/KestAppLogger.h"
#include "KestKit/Utilities/KestAppVersion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <QWindow>

namespace {

// Reads Qt's application names at the moment of the call, so the application object must exist and
// its names be set before the delegate is built.
KestAppActivationDelegate::Identity programIdentity() {
    KestAppActivationDelegate::Identity identity;
    // Qt answers the application name for an unset display name; only a name really set counts here.
    const QString display = QGuiApplication::applicationDisplayName();
    const QString name = QCoreApplication::applicationName();
    const QString process = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (!display.isNull() && display != name) identity.displayName = display;
    if (!name.isNull() && name != process) identity.name = name;
    identity.processName = process;
    return identity;
}

}  // namespace

KestAppActivationDelegate::KestAppActivationDelegate(QObject* parent)
    : KestAppActivationDelegate(programIdentity(), {}, parent) {}

KestAppActivationDelegate::KestAppActivationDelegate(Identity identity, Schedule schedule, QObject* parent)
    : QObject(parent), identity_(std::move(identity)), schedule_(std::move(schedule)) {
    // An empty schedule selects the timer. Passing this as context drops pending work if the
    // delegate is destroyed first.
    if (!schedule_) {
        schedule_ = [this](int ms, std::function<void()> work) { QTimer::singleShot(ms, this, std::move(work)); };
    }
}

QString KestAppActivationDelegate::applicationName(const Identity& identity) {
    if (identity.displayName) return *identity.displayName;
    if (identity.name) return *identity.name;
    return identity.processName;
}

// Gives, for example, "App v1.0.0 (100) launched (System)".
QString KestAppActivationDelegate::launchMessage(const QString& appName, const QString& shortVersion,
                                                 const QString& build, const QString& systemName) {
    return appName + QStringLiteral(" v") + shortVersion + QStringLiteral(" (") + build + QStringLiteral(")") +
           QStringLiteral(" launched (") + systemName + QStringLiteral(")");
}

void KestAppActivationDelegate::applicationDidFinishLaunching() {
    const QString name = applicationName(identity_);
    const KestAppVersion version = KestAppVersion::current(QStringLiteral("1.0.0"), QStringLiteral("100"));
    KestAppLogger::shared(name).log(
        KestLogLevel::info, QStringLiteral("lifecycle"),
        launchMessage(name, version.shortVersion, version.buildNumber, QSysInfo::prettyProductName()));
    // There is no activation policy to set on this desktop: a program with windows is a regular one.
    schedule_(100, [] { bringStudioWindowToFront(); });
}

bool KestAppActivationDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows)
        bringStudioWindowToFront();
    else
        Q_EMIT reopenStudioWindow();
    return true;
}

QWindow* KestAppActivationDelegate::bringStudioWindowToFront() {
    // Takes the first match in Qt's list, and null when none fits.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = window->type();
        if (type != Qt::Window && type != Qt::Dialog) continue;  // tool windows, popups, splash screens
        // Restoring comes first because raising alone does not bring back a minimized window. The
        // states are flags, so a window both minimized and maximized is caught too, and showNormal
        // clears both.
        if (window->windowStates() & Qt::WindowMinimized) window->showNormal();
        window->raise();
        window->requestActivate();
        return window;
    }
    return nullptr;
}
