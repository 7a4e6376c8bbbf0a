#pragma once
// The telemetry bus: suite members publish their live status as one JSON file each in a shared,
// private folder (GenericDataLocation "Kestrolyn/SuiteTelemetry", or a folder given), and one live
// tile each in its "LiveTiles" subfolder ("<lower raw value>.json"). There is no server, lock or
// cache: every write replaces its file atomically (0600, folders 0700) and every read decides
// freshness anew; a reader never creates, deletes or rewrites anything.
//
// A record holding NaN or an infinity is never written (the old file stays byte for byte); a status
// publisher still posts its notification when asked, a tile publisher then posts nothing. Reading
// treats a missing, oversized (over 1 MiB), non-regular, linked or undecodable file as no status.
//
// Notifications (session bus, `KestSuiteNotifier`): "com.kestrolyn.suite.telemetryUpdated" with no
// object, and "com.kestrolyn.suite.pomodoroDockHover" with "mini", "studio" or "none"; observers of
// the hover get "mini" or "studio" on exact equality and none for anything else.
//
// The virtual-memory summary merges the kernel's figures (`KestKernelMemory`) with the memory
// member's status when it is at most 18 s old and its writer lives.
//
// Threading: no state beyond its settings; every operation works on the calling thread and may be
// called from any thread. `readVirtualMemorySummary` may block on a dead mount: hosts use
// `readVirtualMemorySummaryInBackground` from the GUI thread. Observer handlers run on the main thread.
#include "KestKit/System/KestKernelMemory.h"
#include "KestKit/System/KestLiveStatus.h"
#include "KestKit/System/KestSuiteNotifier.h"
#include "KestKit/System/KestVirtualMemorySummary.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct KestDockRect {
    double x = 0, y = 0, width = 0, height = 0;
};

class KestSuiteTelemetryBus {
public:
    static inline const QString telemetryUpdatedNotification = QStringLiteral("com.kestrolyn.suite.telemetryUpdated");
    static inline const QString pomodoroDockHoverNotification = QStringLiteral("com.kestrolyn.suite.pomodoroDockHover");
    // The memory member's status counts for the summary while at most this old.
    static constexpr double memorySummaryMaxAgeSeconds = 18;

    // No folder: the default. The notifier must outlive the bus.
    explicit KestSuiteTelemetryBus(std::optional<QString> baseDirectory = std::nullopt,
                                   const KestSuiteNotifier& notifier = KestSuiteNotifier::shared(),
                                   KestMemorySources memorySources = KestMemorySources::system());
    static KestSuiteTelemetryBus& shared();
    static QString defaultBaseDirectory();

    const QString& baseDirectory() const { return baseDirectory_; }
    QString tilesDirectory() const;
    // The member's status file name, none for a member without one.
    static std::optional<QString> statusFileName(KestSuiteApp member);

    void publishMemoryStatus(const KestMemoryLiveStatus& status, bool notifyPeers) const;
    void publishSensorsStatus(const KestSensorsLiveStatus& status) const;
    void publishReaperStatus(const KestReaperLiveStatus& status) const;
    void publishFaderStatus(const KestFaderLiveStatus& status, bool notifyPeers) const;
    void publishTunesStatus(const KestTunesLiveStatus& status, bool notifyPeers) const;
    void publishPomodoroStatus(const KestPomodoroLiveStatus& status, bool notifyPeers) const;
    void publishTodoStatus(const KestTodoLiveStatus& status, bool notifyPeers) const;

    std::optional<KestMemoryLiveStatus> readMemoryStatus(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<KestSensorsLiveStatus> readSensorsStatus(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<KestReaperLiveStatus> readReaperStatus(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<KestFaderLiveStatus> readFaderStatus(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<KestTunesLiveStatus> readTunesStatus(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<KestPomodoroLiveStatus> readPomodoroStatus(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<KestTodoLiveStatus> readTodoStatus(const QDateTime& now, double maxAgeSeconds) const;

    void clearStatus(KestSuiteApp member) const;

    void publishLiveTile(const KestLiveActivityTile& tile, bool notifyPeers) const;
    void clearLiveTile(KestSuiteApp member) const;
    // Fresh tiles, larger priority first, then newer first.
    QList<KestLiveActivityTile> readLiveTiles(const QDateTime& now, double maxAgeSeconds) const;

    std::unique_ptr<KestSuiteObservation> observeTelemetryUpdates(std::function<void()> handler) const;
    void postPomodoroDockHoverTarget(const std::optional<QString>& target) const;
    std::unique_ptr<KestSuiteObservation> observePomodoroDockHover(
        std::function<void(const std::optional<QString>&)> handler) const;

    // "mini", "studio" or none: a target wider and taller than 1 that holds the dragged frame's
    // centre (minimum edges inside, maximum edges outside) or covers at least 0.22 of its area.
    static std::optional<QString> detectDockDropTarget(const KestDockRect& draggedFrame,
                                                       const std::optional<KestDockRect>& miniTarget,
                                                       const std::optional<KestDockRect>& studioTarget);

    KestVirtualMemorySummary readVirtualMemorySummary(const QDateTime& now) const;
    QFuture<KestVirtualMemorySummary> readVirtualMemorySummaryInBackground(const QDateTime& now) const;

    static bool isPIDAlive(qint32 pid) { return KestLiveStatus::isPIDAlive(pid); }

private:
    template <typename Record>
    void publishStatus(const QString& fileName, const Record& record) const;
    template <typename Record>
    std::optional<Record> readStatus(const QString& fileName, const QDateTime& now, double maxAgeSeconds) const;
    void notifyUpdated() const;

    QString baseDirectory_;
    const KestSuiteNotifier* notifier_;
    KestMemorySources memorySources_;
};
