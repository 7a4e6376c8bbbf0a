#pragma once
// The command bus: one command from one suite member to another on this machine. A command travels
// as a JSON file, "<lower raw value>-cmd.json", one per receiving member, in a private folder
// (GenericDataLocation "Kestrolyn/SuiteTelemetry/Commands", or "Commands" in a folder given),
// announced by the session-bus notification "com.kestrolyn.suite.command.<lower raw value>". The
// receiver takes its file (deleting it) and hands the envelope to its handler; a newer command for
// the same receiver replaces one not yet taken, and a command more than the reader's maximum age
// away from now is never handed out.
//
// Headless commands are first run through the receiver's command-line tool; otherwise the command
// file is written and the running receiver notified, or the installed receiver started. A start
// that fails removes the command file it wrote and says so.
//
// Threading: the bus has no lock (files are replaced atomically). `enqueue`, the readers and
// `carryOut` work on the calling thread; `carryOut` and `send` may block on the session bus and on
// the tool: call them off the GUI thread (`execute` does). Listener and observer handlers and
// `execute`'s completion run on the main thread, through the scheduler.
#include "KestKit/Scheduling/Scheduler.h"
#include "KestKit/System/KestSuiteCommand.h"
#include "KestKit/System/KestSuiteNotifier.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

struct KestSuiteCommandRequest {
    KestSuiteCommandKind kind = KestSuiteCommandKind::memorySmartOffload;
    KestSuiteApp from;
    KestSuiteApp to;
    std::optional<qint32> targetPID;
    std::optional<QString> targetName;
    std::optional<QString> payload;
    bool launchIfNeeded = false;
    bool bringToFront = false;
    QStringList extraCLISearchDirectories;
    double timeoutSeconds = 45;
};

// A listening member: stops listening when destroyed.
class KestSuiteCommandListener : public QObject {
    Q_OBJECT
public:
    ~KestSuiteCommandListener() override;

private:
    friend class KestSuiteCommandBus;
    KestSuiteCommandListener() = default;
    std::unique_ptr<KestSuiteObservation> observation_;
    TaskHandle firstCheck_;
};

class KestSuiteCommandBus : public QObject {
    Q_OBJECT
public:
    static constexpr double listenerMaxAgeSeconds = 25;
    static constexpr int firstCheckDelayMilliseconds = 350;
    static constexpr double sendTimeoutSeconds = 45;

    // No folder: the default. The notifier and the scheduler must outlive the bus.
    KestSuiteCommandBus(std::optional<QString> baseDirectory, const KestSuiteNotifier& notifier, Scheduler& scheduler,
                        KestSuiteDesktop desktop = KestSuiteDesktop::system());
    // The process's own: the default folder, the session bus and a Qt scheduler, made on first use
    // (on the main thread) and kept for the rest of the process.
    static KestSuiteCommandBus& shared();
    static QString defaultCommandsDirectory();
    const QString& commandsDirectory() const { return commandsDirectory_; }
    Scheduler& scheduler() const { return *scheduler_; }
    QString commandFilePath(KestSuiteApp member) const;
    static QString commandFileName(KestSuiteApp member);
    static QString notificationName(KestSuiteApp member);

    // True when the command file of the envelope's receiver was written.
    bool enqueue(const KestSuiteCommandEnvelope& envelope) const;
    std::optional<KestSuiteCommandEnvelope> peekPendingCommand(KestSuiteApp member, const QDateTime& now,
                                                               double maxAgeSeconds) const;
    // As peek, but removes the file first, whatever it holds.
    std::optional<KestSuiteCommandEnvelope> consumePendingCommand(KestSuiteApp member, const QDateTime& now,
                                                                  double maxAgeSeconds) const;

    // Takes the member's commands on each notification and once 0.35 s after the start (a command
    // written before the member listened). Handlers run on the main thread.
    std::unique_ptr<KestSuiteCommandListener> startListening(
        KestSuiteApp member, std::function<void(const KestSuiteCommandEnvelope&)> handler);
    std::unique_ptr<KestSuiteObservation> observeDataChanged(KestSuiteApp member, std::function<void()> handler);

    // Carries the command out on a worker and hands the result to `completion` on the main thread
    // while `guard` exists.
    void execute(const KestSuiteCommandRequest& request, QObject* guard,
                 std::function<void(const KestSuiteCommandResult&)> completion);
    // The same on the calling thread (blocks for the tool's run).
    KestSuiteCommandResult carryOut(const KestSuiteCommandRequest& request) const;
    // Hands the command on without waiting for a tool, which then runs on a worker for at most 45 s.
    // True when it was handed on.
    bool send(const KestSuiteCommandRequest& request);

private:
    KestSuiteCommandEnvelope makeEnvelope(const KestSuiteCommandRequest& request) const;
    std::optional<KestSuiteCommandEnvelope> read(KestSuiteApp member, const QDateTime& now, double maxAgeSeconds,
                                                 bool consume) const;
    // The window path; none when the command did not get through, with the reason's result.
    KestSuiteCommandResult deliverToWindow(const KestSuiteCommandRequest& request,
                                           const KestSuiteCommandEnvelope& envelope) const;

    QString commandsDirectory_;
    const KestSuiteNotifier* notifier_;
    Scheduler* scheduler_;
    KestSuiteDesktop desktop_;
};
