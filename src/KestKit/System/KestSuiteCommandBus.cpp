/*
 * Delivers commands from one suite member to another. A request becomes an envelope and its style
 * picks the route: a headless command is offered to a command-line tool and falls back to a
 * command file for a running member, while other commands go by file to the application, which is
 * started if need be. The file is written before the notification is posted or the receiver
 * launched, and the receiver's listener then reads and removes it. execute works in the background
 * and reports a full result; send answers with whether the command was handed on.
 */
#include "KestKit/System/KestSuiteCommandBus.h"

#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Scheduling/QtScheduler.h"
#include "KestKit/System/KestSuiteCLIBridge.h"
#include "KestKit/System/KestSuiteFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cmath>

namespace {

// Shared by the outcomes that come from no tool, which is why the standard output is left empty.
KestSuiteCommandResult outcome(bool succeeded, qint32 exitCode, QString stderrText, KestSuiteCommandTransport transport,
                               QString summary) {
    return {succeeded, exitCode, QString(), std::move(stderrText), std::move(transport), std::move(summary)};
}

// The transport is passed in because a failed write is reported as unavailable on the window route
// and as liveDaemonSilentIPC on the headless one.
KestSuiteCommandResult sendFailed(KestSuiteApp member, QString stderrText, KestSuiteCommandTransport transport) {
    const QString m = member.rawValue();
    return outcome(false, 1, std::move(stderrText), std::move(transport),
                   kestText(QStringLiteral("Failed to send command to %1.").arg(m),
                            QStringLiteral("%1 uygulamasına komut gönderilemedi.").arg(m)));
}

KestSuiteCommandResult notInstalled(KestSuiteApp member) {
    const QString m = member.rawValue();
    return outcome(false, 1, QStringLiteral("%1 is not installed or unavailable.").arg(m),
                   KestSuiteCommandTransport::unavailable(),
                   kestText(QStringLiteral("%1 is not installed.").arg(m), QStringLiteral("%1 kurulu değil.").arg(m)));
}

// Success here means that the command file is in place and the member was notified or started.
// Whether the command worked is not known at this point.
KestSuiteCommandResult dispatched(KestSuiteCommandKind kind, KestSuiteApp member, KestSuiteCommandTransport transport) {
    const QString m = member.rawValue();
    return outcome(true, 0, QString(), std::move(transport),
                   kestText(QStringLiteral("Dispatched %1 to %2.").arg(KestSuiteCommand::rawValue(kind), m),
                            QStringLiteral("%1 uygulamasına iletildi.").arg(m)));
}

// No process ID is fine, since many commands need none. 0, 1 and negative numbers are refused: 1
// is the init process, and to the system's kill call 0 and negative numbers mean groups of
// processes. The smallest accepted value is 2.
bool validTargetPID(const std::optional<qint32>& pid) {
    return !pid || *pid >= 2;
}

}  // namespace

// Drops the delayed first check if it is still waiting. A check that is already under way finds
// its guard empty and does nothing.
KestSuiteCommandListener::~KestSuiteCommandListener() {
    firstCheck_.cancel();
}

// Keeps pointers to the notifier and the scheduler, not copies, so both must outlive the bus. A
// given base directory gets "/Commands" added; without one the shared default folder is used,
// where the other members look.
KestSuiteCommandBus::KestSuiteCommandBus(std::optional<QString> baseDirectory, const KestSuiteNotifier& notifier,
                                         Scheduler& scheduler, KestSuiteDesktop desktop)
    : commandsDirectory_(baseDirectory ? *baseDirectory + QStringLiteral("/Commands") : defaultCommandsDirectory()),
      notifier_(&notifier),
      scheduler_(&scheduler),
      desktop_(std::move(desktop)) {}

KestSuiteCommandBus& KestSuiteCommandBus::shared() {
    // Never destroyed: its work may still be landing while the process ends.
    static QtScheduler* scheduler = new QtScheduler;
    // The scheduler is made first because the bus stores its address.
    static KestSuiteCommandBus* bus = new KestSuiteCommandBus(std::nullopt, KestSuiteNotifier::shared(), *scheduler);
    return *bus;
}

// Sender and receiver must arrive at the same folder, so a change here has to reach all members.
// The fallback is the usual per-user data folder, for when Qt reports none.
QString KestSuiteCommandBus::defaultCommandsDirectory() {
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/Kestrolyn/SuiteTelemetry/Commands");
}

// One file name per member means one pending command per member: a second command for the same
// receiver goes to the same name.
QString KestSuiteCommandBus::commandFileName(KestSuiteApp member) {
    return member.lowerRawValue() + QStringLiteral("-cmd.json");
}

QString KestSuiteCommandBus::commandFilePath(KestSuiteApp member) const {
    return commandsDirectory_ + u'/' + commandFileName(member);
}

// Sender and listener both build the name here, so they agree on it. The notification is a mere
// wake-up call; the command itself is in the file.
QString KestSuiteCommandBus::notificationName(KestSuiteApp member) {
    return QStringLiteral("com.kestrolyn.suite.command.") + member.lowerRawValue();
}

// False when the envelope has no file form or the file cannot be written. Callers post the
// notification after a true result, as a listener woken earlier would find no file.
bool KestSuiteCommandBus::enqueue(const KestSuiteCommandEnvelope& envelope) const {
    const std::optional<QByteArray> bytes = envelope.toJson();
    if (!bytes) return false;
    return KestSuiteFiles::writePrivate(commandsDirectory_, commandFileName(envelope.targetApp), *bytes);
}

// Shared by peeking and consuming. None covers no file, unreadable content, a command for another
// member, an invalid now and a command outside the age limit; with consume set, the file is gone
// in all of these cases but the first.
std::optional<KestSuiteCommandEnvelope> KestSuiteCommandBus::read(KestSuiteApp member, const QDateTime& now,
                                                                  double maxAgeSeconds, bool consume) const {
    const QString path = commandFilePath(member);
    const std::optional<QByteArray> bytes = KestSuiteFiles::readBounded(path);
    if (!bytes) return std::nullopt;
    // Taken before it is read, so a file that cannot be decoded is not handed out again.
    if (consume) QFile::remove(path);
    const auto envelope = KestSuiteCommandEnvelope::fromJson(*bytes);
    if (!envelope || envelope->targetApp != member || !now.isValid()) return std::nullopt;
    // The distance counts in both directions, so a timestamp ahead of now ages too. With a limit
    // of 30, a command stamped 31 seconds ago and one stamped 31 seconds ahead are both dropped.
    const double age = std::abs(double(envelope->timestamp.msecsTo(now)) / 1000.0);
    // Written as a negated comparison so that a NaN limit, which compares false with everything,
    // refuses the command.
    if (!(age <= maxAgeSeconds)) return std::nullopt;
    return envelope;
}

// Leaves the file in place, so the same command can be seen again and is still there for
// consumePendingCommand.
std::optional<KestSuiteCommandEnvelope> KestSuiteCommandBus::peekPendingCommand(KestSuiteApp member,
                                                                                const QDateTime& now,
                                                                                double maxAgeSeconds) const {
    return read(member, now, maxAgeSeconds, false);
}

std::optional<KestSuiteCommandEnvelope> KestSuiteCommandBus::consumePendingCommand(KestSuiteApp member,
                                                                                   const QDateTime& now,
                                                                                   double maxAgeSeconds) const {
    return read(member, now, maxAgeSeconds, true);
}

// The caller must keep the returned listener: once it is destroyed, checks do nothing. The handler
// runs through the scheduler and gets a command after its file has been removed, so a command it
// ignores is not offered again.
std::unique_ptr<KestSuiteCommandListener> KestSuiteCommandBus::startListening(
    KestSuiteApp member, std::function<void(const KestSuiteCommandEnvelope&)> handler) {
    std::unique_ptr<KestSuiteCommandListener> listener(new KestSuiteCommandListener);
    QPointer<KestSuiteCommandBus> bus(this);
    QPointer<KestSuiteCommandListener> guard(listener.get());
    // Used by both the notification and the first check. Whichever runs first takes the file, and
    // the other finds none, so the handler is not called twice for one command.
    auto check = [bus, guard, member, handler] {
        if (!bus || !guard) return;
        if (const auto envelope =
                bus->consumePendingCommand(member, QDateTime::currentDateTimeUtc(), listenerMaxAgeSeconds))
            handler(*envelope);
    };
    Scheduler* scheduler = scheduler_;
    // The notifier's callback does no work of its own; it posts the check to the scheduler,
    // guarded by the listener.
    listener->observation_ = notifier_->observe(notificationName(member), [scheduler, guard, check](const auto&) {
        scheduler->post(QPointer<QObject>(guard.data()), check);
    });
    // Picks up a command that was queued before this listener existed, as happens when the member
    // was launched to receive it and so missed any notification.
    listener->firstCheck_ = scheduler_->postDelayed(listener.get(), firstCheckDelayMilliseconds, check);
    return listener;
}

std::unique_ptr<KestSuiteObservation> KestSuiteCommandBus::observeDataChanged(KestSuiteApp member,
                                                                              std::function<void()> handler) {
    QPointer<KestSuiteCommandBus> bus(this);
    Scheduler* scheduler = scheduler_;
    return notifier_->observe(
        KestSuiteCLIBridge::dataChangedNotificationName(member),
        [bus, scheduler, handler](const auto&) { scheduler->post(QPointer<QObject>(bus.data()), handler); });
}

// Gives each request a fresh random id and the current UTC time.
KestSuiteCommandEnvelope KestSuiteCommandBus::makeEnvelope(const KestSuiteCommandRequest& request) const {
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Cuts the time to whole seconds, the precision of the file form: 12:30:45.678 becomes
    // 12:30:45.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return {QUuid::createUuid(), now, request.from, request.to, request.kind, request.targetPID, request.targetName,
            request.payload};
}

// Route for commands that show something. A running member gets file and notification; otherwise
// the member is started, provided that the request allows it and the member is installed.
KestSuiteCommandResult KestSuiteCommandBus::deliverToWindow(const KestSuiteCommandRequest& request,
                                                            const KestSuiteCommandEnvelope& envelope) const {
    const KestSuiteApp to = request.to;
    const bool front = KestSuiteCommand::executionStyle(request.kind) == KestSuiteCommandExecutionStyle::openUI &&
                       request.bringToFront;
    if (to.isRunning(desktop_)) {
        if (!enqueue(envelope))
            return sendFailed(to, QStringLiteral("Failed to enqueue command."),
                              KestSuiteCommandTransport::unavailable());
        notifier_->post(notificationName(to));
        // The command is delivered; raising the window is the window manager's choice.
        if (front) to.launch(desktop_);
        return dispatched(request.kind, to, KestSuiteCommandTransport::liveDaemonSilentIPC());
    }
    // Both conditions are tested before the file is written, so a refused request leaves no
    // command behind for a later start of the member.
    if (!request.launchIfNeeded || !to.installedURL(desktop_)) return notInstalled(to);
    // Queued before the launch, so the file is already there when the new process makes its first
    // check.
    if (!enqueue(envelope))
        return sendFailed(to, QStringLiteral("Failed to enqueue command."), KestSuiteCommandTransport::unavailable());
    if (!to.launch(desktop_)) {
        // The member never started, so nobody would take the command: take it back.
        QFile::remove(commandFilePath(to));
        const QString m = to.rawValue();
        return outcome(
            false, 1, QStringLiteral("%1 could not be started.").arg(m), KestSuiteCommandTransport::unavailable(),
            kestText(QStringLiteral("%1 could not be started.").arg(m), QStringLiteral("%1 başlatılamadı.").arg(m)));
    }
    return dispatched(request.kind, to, KestSuiteCommandTransport::guiLaunch());
}

// Runs in the caller's thread and can block for as long as the tool may take, which is why execute
// calls it from a background task.
KestSuiteCommandResult KestSuiteCommandBus::carryOut(const KestSuiteCommandRequest& request) const {
    if (!validTargetPID(request.targetPID))
        return outcome(
            false, 2, QStringLiteral("Invalid target PID."), KestSuiteCommandTransport::unavailable(),
            kestText(QStringLiteral("Invalid target process ID."), QStringLiteral("Geçersiz hedef süreç kimliği.")));
    const KestSuiteCommandEnvelope envelope = makeEnvelope(request);
    if (!KestSuiteCommand::isHeadlessFeature(request.kind)) return deliverToWindow(request, envelope);

    // A tool that ran and failed still gives a result, and that result is final. The file route
    // below is for commands without a command line or tool, so a failed command is not sent a
    // second time.
    if (auto result = KestSuiteCLIBridge::runCLI(envelope, request.extraCLISearchDirectories, request.timeoutSeconds))
        return *result;
    const KestSuiteApp to = request.to;
    const QString m = to.rawValue();
    // A headless command never starts the receiving application.
    if (!to.isRunning(desktop_))
        return outcome(false, 127, QStringLiteral("%1 CLI is unavailable and %1 is not running.").arg(m),
                       KestSuiteCommandTransport::unavailable(),
                       kestText(QStringLiteral("%1 CLI not found and app is not running in background.").arg(m),
                                QStringLiteral("%1 CLI bulunamadı ve arka planda çalışmıyor.").arg(m)));
    if (!enqueue(envelope))
        return sendFailed(to, QStringLiteral("Failed to enqueue silent IPC command."),
                          KestSuiteCommandTransport::liveDaemonSilentIPC());
    // Must follow the successful write above, because the listener looks for the file as soon as
    // it is woken.
    notifier_->post(notificationName(to));
    return outcome(
        true, 0, QString(), KestSuiteCommandTransport::liveDaemonSilentIPC(),
        kestText(QStringLiteral("Sent %1 silently to running %2.").arg(KestSuiteCommand::rawValue(request.kind), m),
                 QStringLiteral("%1 arka plan işlemine sessizce iletildi.").arg(m)));
}

// Returns at once. The completion is posted back with guard as its owner and is not called on the
// background thread.
void KestSuiteCommandBus::execute(const KestSuiteCommandRequest& request, QObject* guard,
                                  std::function<void(const KestSuiteCommandResult&)> completion) {
    QPointer<QObject> owner(guard);
    Scheduler* scheduler = scheduler_;
    // The bus outlives its work (as the scheduler does); the completion waits for its owner.
    const KestSuiteCommandBus* self = this;
    // The request and the completion are captured by value, as the caller's own may be gone when
    // the task runs.
    scheduler_->runDetached(TaskPriority::userInitiated,
                            [self, scheduler, owner, request, completion](const TaskHandle&) {
                                KestSuiteCommandResult result = self->carryOut(request);
                                scheduler->post(owner, [completion, result] { completion(result); });
                            });
}

// Fire and forget. True means that a tool run was scheduled or the command was delivered by file
// or launch; the tool's exit code and output are dropped. For a headless command, false means that
// neither a tool nor a running member could take it.
bool KestSuiteCommandBus::send(const KestSuiteCommandRequest& request) {
    if (!validTargetPID(request.targetPID)) return false;
    const KestSuiteCommandEnvelope envelope = makeEnvelope(request);
    if (!KestSuiteCommand::isHeadlessFeature(request.kind)) return deliverToWindow(request, envelope).succeeded;

    // Only the lookup happens in the caller's thread. The run itself can block up to its time
    // limit and is left to the background task.
    if (KestSuiteCLIBridge::invocation(envelope) && KestSuiteCLIBridge::cliExecutableURL(request.to)) {
        scheduler_->runDetached(TaskPriority::userInitiated, [envelope](const TaskHandle&) {
            // Worked out again inside the task, which carries just the envelope. If the tool has
            // disappeared since the first lookup, the task ends without running anything.
            const auto line = KestSuiteCLIBridge::invocation(envelope);
            if (!line) return;
            if (const auto tool = KestSuiteCLIBridge::cliExecutableURL(line->targetApp))
                KestSuiteCLIBridge::runExecutable(*tool, line->arguments, sendTimeoutSeconds);
        });
        return true;
    }
    // The order matters: enqueue is reached only for a running member, so no file is left waiting
    // for one that is not there to read it.
    if (request.to.isRunning(desktop_) && enqueue(envelope)) {
        notifier_->post(notificationName(request.to));
        return true;
    }
    return false;
}
