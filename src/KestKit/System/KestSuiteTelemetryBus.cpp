/*
 * Passes live figures between processes through files: a publish turns its record into JSON,
 * writes it through KestSuiteFiles and only then posts, so an observer that wakes and reads finds
 * the new content. Status files have fixed names and are opened directly, while tiles are found by
 * scanning their folder and then sorted. Both kinds are decoded by the same helper and dropped
 * when not fresh at the caller's `now`. The memory summary sits on top: it reads the kernel, then
 * lets a fresh memory status override or complete those figures.
 */
#include "KestKit/System/KestSuiteTelemetryBus.h"

#include "KestKit/System/KestSuiteFiles.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>

#include <dirent.h>

namespace {

// Absent bytes and bytes that do not decode both give none, so a caller cannot tell a missing file
// from a broken one.
template <typename Record>
std::optional<Record> decodeBytes(const std::optional<QByteArray>& bytes) {
    if (!bytes) return std::nullopt;
    return Record::fromJsonBytes(*bytes);
}

template <typename Record>
std::optional<Record> decodeFile(const QString& path) {
    return decodeBytes<Record>(KestSuiteFiles::readBounded(path));
}

}  // namespace

// The notifier is held by pointer and not copied, so copies of the bus share it and it must
// outlive them too.
KestSuiteTelemetryBus::KestSuiteTelemetryBus(std::optional<QString> baseDirectory, const KestSuiteNotifier& notifier,
                                             KestMemorySources memorySources)
    : baseDirectory_(baseDirectory ? *baseDirectory : defaultBaseDirectory()),
      notifier_(&notifier),
      memorySources_(std::move(memorySources)) {}

// Built on the first call with the default folder, notifier and memory sources; C++ makes this
// initialisation happen once even when threads race for it.
KestSuiteTelemetryBus& KestSuiteTelemetryBus::shared() {
    static KestSuiteTelemetryBus bus;
    return bus;
}

QString KestSuiteTelemetryBus::defaultBaseDirectory() {
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty location would otherwise make the result relative to the working directory, and
    // processes started in different places would not meet in one folder.
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(data).filePath(QStringLiteral("Kestrolyn/SuiteTelemetry"));
}

QString KestSuiteTelemetryBus::tilesDirectory() const {
    return QDir(baseDirectory_).filePath(QStringLiteral("LiveTiles"));
}

// Decides which members have a status at all. A member added here gets its file name from its
// lower raw value, and one left to the default case makes `clearStatus` a no-op.
std::optional<QString> KestSuiteTelemetryBus::statusFileName(KestSuiteApp member) {
    using I = KestAppIdentity;
    switch (member.identity()) {
        case I::kestMemory:
        case I::kestSensors:
        case I::kestReaper:
        case I::kestFader:
        case I::kestTunes:
        case I::kestPomodoro:
        case I::kestTodo:
            return member.lowerRawValue() + QStringLiteral("-live.json");
        default:
            return std::nullopt;
    }
}

void KestSuiteTelemetryBus::notifyUpdated() const {
    notifier_->post(telemetryUpdatedNotification);
}

// The record is converted in full before the file is touched. The outcome is not reported back, so
// a caller asked to notify posts either way.
template <typename Record>
void KestSuiteTelemetryBus::publishStatus(const QString& fileName, const Record& record) const {
    const std::optional<QJsonObject> json = record.toJson();
    if (!json) return;  // NaN or infinity: the earlier file stays as it was
    KestSuiteFiles::writePrivate(baseDirectory_, fileName, KestJSONWriter::compact(*json));
}

// Freshness is judged after decoding, against the moment the caller passes in, so several reads
// can share one `now`. A stale file gives the same answer as a missing one and is left in place.
template <typename Record>
std::optional<Record> KestSuiteTelemetryBus::readStatus(const QString& fileName, const QDateTime& now,
                                                        double maxAgeSeconds) const {
    std::optional<Record> record = decodeFile<Record>(QDir(baseDirectory_).filePath(fileName));
    if (!record || !record->isFresh(now, maxAgeSeconds)) return std::nullopt;
    return record;
}

// Takes a bare enumerator and dereferences the name unchecked, so the case must be listed in the
// switch of `statusFileName`; otherwise an empty optional is dereferenced, which is undefined.
// Publisher and reader of a member both use it and so agree on the file.
#define KEST_STATUS_FILE(identityCase) *statusFileName(KestSuiteApp::of(KestAppIdentity::identityCase))

void KestSuiteTelemetryBus::publishMemoryStatus(const KestMemoryLiveStatus& status, bool notifyPeers) const {
    publishStatus(KEST_STATUS_FILE(kestMemory), status);
    if (notifyPeers) notifyUpdated();
}
// Neither this nor the reaper publisher posts anything: a reader sees the new figures when it next
// reads, for whatever reason it does so.
void KestSuiteTelemetryBus::publishSensorsStatus(const KestSensorsLiveStatus& status) const {
    publishStatus(KEST_STATUS_FILE(kestSensors), status);
}
void KestSuiteTelemetryBus::publishReaperStatus(const KestReaperLiveStatus& status) const {
    publishStatus(KEST_STATUS_FILE(kestReaper), status);
}
void KestSuiteTelemetryBus::publishFaderStatus(const KestFaderLiveStatus& status, bool notifyPeers) const {
    publishStatus(KEST_STATUS_FILE(kestFader), status);
    if (notifyPeers) notifyUpdated();
}
void KestSuiteTelemetryBus::publishTunesStatus(const KestTunesLiveStatus& status, bool notifyPeers) const {
    publishStatus(KEST_STATUS_FILE(kestTunes), status);
    if (notifyPeers) notifyUpdated();
}
void KestSuiteTelemetryBus::publishPomodoroStatus(const KestPomodoroLiveStatus& status, bool notifyPeers) const {
    publishStatus(KEST_STATUS_FILE(kestPomodoro), status);
    if (notifyPeers) notifyUpdated();
}
void KestSuiteTelemetryBus::publishTodoStatus(const KestTodoLiveStatus& status, bool notifyPeers) const {
    publishStatus(KEST_STATUS_FILE(kestTodo), status);
    if (notifyPeers) notifyUpdated();
}

// In these readers the record type and the enumerator must be the same pair as in the matching
// publisher, since the file name is the only link between the two.
std::optional<KestMemoryLiveStatus> KestSuiteTelemetryBus::readMemoryStatus(const QDateTime& now, double maxAge) const {
    return readStatus<KestMemoryLiveStatus>(KEST_STATUS_FILE(kestMemory), now, maxAge);
}
std::optional<KestSensorsLiveStatus> KestSuiteTelemetryBus::readSensorsStatus(const QDateTime& now,
                                                                              double maxAge) const {
    return readStatus<KestSensorsLiveStatus>(KEST_STATUS_FILE(kestSensors), now, maxAge);
}
std::optional<KestReaperLiveStatus> KestSuiteTelemetryBus::readReaperStatus(const QDateTime& now, double maxAge) const {
    return readStatus<KestReaperLiveStatus>(KEST_STATUS_FILE(kestReaper), now, maxAge);
}
std::optional<KestFaderLiveStatus> KestSuiteTelemetryBus::readFaderStatus(const QDateTime& now, double maxAge) const {
    return readStatus<KestFaderLiveStatus>(KEST_STATUS_FILE(kestFader), now, maxAge);
}
std::optional<KestTunesLiveStatus> KestSuiteTelemetryBus::readTunesStatus(const QDateTime& now, double maxAge) const {
    return readStatus<KestTunesLiveStatus>(KEST_STATUS_FILE(kestTunes), now, maxAge);
}
std::optional<KestPomodoroLiveStatus> KestSuiteTelemetryBus::readPomodoroStatus(const QDateTime& now,
                                                                                double maxAge) const {
    return readStatus<KestPomodoroLiveStatus>(KEST_STATUS_FILE(kestPomodoro), now, maxAge);
}
std::optional<KestTodoLiveStatus> KestSuiteTelemetryBus::readTodoStatus(const QDateTime& now, double maxAge) const {
    return readStatus<KestTodoLiveStatus>(KEST_STATUS_FILE(kestTodo), now, maxAge);
}

#undef KEST_STATUS_FILE

// Posts nothing, so observers are not woken and notice the removal at their next read. The result
// of the removal is ignored, which makes clearing twice harmless.
void KestSuiteTelemetryBus::clearStatus(KestSuiteApp member) const {
    if (const std::optional<QString> name = statusFileName(member)) QFile::remove(QDir(baseDirectory_).filePath(*name));
}

// The file is named after the tile's own member, so a newer tile replaces that member's earlier
// one instead of adding to it.
void KestSuiteTelemetryBus::publishLiveTile(const KestLiveActivityTile& tile, bool notifyPeers) const {
    const std::optional<QJsonObject> json = tile.toJson();
    if (!json) return;  // nothing written, nothing posted
    KestSuiteFiles::writePrivate(tilesDirectory(), tile.app.lowerRawValue() + QStringLiteral(".json"),
                                 KestJSONWriter::compact(*json));
    if (notifyPeers) notifyUpdated();
}

// The name must be built exactly as in `publishLiveTile`, or the tile stays until it is no longer
// fresh.
void KestSuiteTelemetryBus::clearLiveTile(KestSuiteApp member) const {
    QFile::remove(QDir(tilesDirectory()).filePath(member.lowerRawValue() + QStringLiteral(".json")));
}

QList<KestLiveActivityTile> KestSuiteTelemetryBus::readLiveTiles(const QDateTime& now, double maxAgeSeconds) const {
    QList<KestLiveActivityTile> tiles;
    DIR* folder = ::opendir(QFile::encodeName(tilesDirectory()).constData());
    // A folder that does not exist yet simply means no tiles.
    if (!folder) return tiles;
    tiles.reserve(KestSuiteApp::caseCount);  // one tile per member, as a rule
    // `readdir` gives null at the end and on an error alike, so a failure midway returns the tiles
    // found so far. Entries of unknown type go on to the read because some file systems do not
    // report types.
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;  // hidden entries, "." and ".."
        // Only files; a link or anything else is refused by the read as well.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        // The last dot counts and case does not: "a.b.JSON" is taken, while "a.json.tmp" and a
        // name without a dot are passed over.
        const char* dot = std::strrchr(entry->d_name, '.');
        if (!dot || qstricmp(dot + 1, "json") != 0) continue;
        // Reads relative to the open folder, so the file comes from the folder being listed even
        // if its path is renamed or replaced meanwhile. The entry's name is used at once because
        // the next `readdir` may overwrite it.
        std::optional<KestLiveActivityTile> tile =
            decodeBytes<KestLiveActivityTile>(KestSuiteFiles::readBoundedAt(::dirfd(folder), entry->d_name));
        if (tile && tile->isFresh(now, maxAgeSeconds)) tiles.append(std::move(*tile));
    }
    ::closedir(folder);
    // Priorities 5 at 10:00, 5 at 10:05 and 9 at 09:00 come out as 9, then 5 at 10:05, then 5 at
    // 10:00. Full ties keep the folder's listing order, which is not a defined one.
    std::stable_sort(tiles.begin(), tiles.end(), [](const KestLiveActivityTile& a, const KestLiveActivityTile& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.timestamp > b.timestamp;
    });
    return tiles;
}

// The object is dropped, since the handler is expected to read the files again. An empty handler
// is accepted; calling it unchecked would throw.
std::unique_ptr<KestSuiteObservation> KestSuiteTelemetryBus::observeTelemetryUpdates(
    std::function<void()> handler) const {
    return notifier_->observe(telemetryUpdatedNotification,
                              [handler = std::move(handler)](const std::optional<QString>&) {
                                  if (handler) handler();
                              });
}

// No target is sent as the word "none" and not as a missing object. Other text is sent unchanged
// and is sorted out by the observer.
void KestSuiteTelemetryBus::postPomodoroDockHoverTarget(const std::optional<QString>& target) const {
    notifier_->post(pomodoroDockHoverNotification, target.value_or(QStringLiteral("none")));
}

// A post without an object also ends as none, because an empty optional equals neither word. The
// handler is called for none too, which is how a receiver learns that an earlier target no longer
// applies.
std::unique_ptr<KestSuiteObservation> KestSuiteTelemetryBus::observePomodoroDockHover(
    std::function<void(const std::optional<QString>&)> handler) const {
    return notifier_->observe(pomodoroDockHoverNotification,
                              [handler = std::move(handler)](const std::optional<QString>& object) {
                                  if (!handler) return;
                                  // Only the two words mean a target; "none" and anything else mean none.
                                  if (object == QStringLiteral("mini") || object == QStringLiteral("studio"))
                                      handler(object);
                                  else
                                      handler(std::nullopt);
                              });
}

std::optional<QString> KestSuiteTelemetryBus::detectDockDropTarget(const KestDockRect& dragged,
                                                                   const std::optional<KestDockRect>& miniTarget,
                                                                   const std::optional<KestDockRect>& studioTarget) {
    auto hits = [&](const KestDockRect& target) {
        // Written as a negated "all greater than 1" so that a NaN size fails as well. It also
        // keeps the division below away from a zero area.
        if (!(dragged.width > 1 && dragged.height > 1 && target.width > 1 && target.height > 1)) return false;
        const double midX = dragged.x + dragged.width / 2;
        const double midY = dragged.y + dragged.height / 2;
        // With the far edges excluded, a centre on the border shared by two adjoining targets
        // belongs to one of them, not both.
        if (midX >= target.x && midX < target.x + target.width && midY >= target.y && midY < target.y + target.height)
            return true;
        const double overlapWidth =
            std::min(dragged.x + dragged.width, target.x + target.width) - std::max(dragged.x, target.x);
        const double overlapHeight =
            std::min(dragged.y + dragged.height, target.y + target.height) - std::max(dragged.y, target.y);
        // Separated frames give negative lengths, and two negatives would multiply to a positive
        // area: -10 by -20 would look like an overlap of 200.
        if (!(overlapWidth > 0 && overlapHeight > 0)) return false;
        // The share is of the dragged frame, not the target. A 100 by 100 frame overlapped by 30
        // by 100 gives 0.30 and hits; 20 by 100 gives 0.20 and misses unless the centre is inside.
        return overlapWidth * overlapHeight / (dragged.width * dragged.height) >= 0.22;
    };
    // Mini is tested first, so it wins when both are hit, even if studio covers more of the frame.
    if (miniTarget && hits(*miniTarget)) return QStringLiteral("mini");
    if (studioTarget && hits(*studioTarget)) return QStringLiteral("studio");
    return std::nullopt;
}

KestVirtualMemorySummary KestSuiteTelemetryBus::readVirtualMemorySummary(const QDateTime& now) const {
    const KestKernelMemory::Figures kernel = KestKernelMemory::read(memorySources_);
    KestVirtualMemorySummary summary;
    const std::optional<KestMemoryLiveStatus> live = readMemoryStatus(now, memorySummaryMaxAgeSeconds);
    if (live) {
        const KestMemoryLiveStatus& s = *live;
        // Each of these three figures is chosen on its own: zero or less in the status counts as
        // not given, and the kernel's value stands in.
        summary.physicalTotalBytes = s.physicalTotalBytes > 0 ? s.physicalTotalBytes : kernel.physicalTotalBytes;
        summary.physicalUsedBytes = s.physicalUsedBytes > 0 ? s.physicalUsedBytes : kernel.physicalUsedBytes;
        summary.compressedBytes = s.compressedBytes > 0 ? s.compressedBytes : kernel.compressedBytes;
        // The larger value wins for total and used separately, so the two may come from different
        // sources. Kernel 2 GB used and status 3 GB used gives 3 GB.
        summary.swapTotalBytes = std::max(kernel.swapTotalBytes, s.swapTotalBytes);
        summary.swapUsedBytes = std::max(kernel.swapUsedBytes, s.swapUsedBytes);
        // From here on the status is taken as it is, including the encryption flag and pressure
        // level that the kernel figures also offer.
        summary.swapFileCount = s.swapFileCount;
        summary.swapEncrypted = s.swapEncrypted;
        summary.pressureLevel = s.pressureLevel;
        summary.isKestMemoryRunning = true;
        summary.activeDiskPoolCount = s.activeDiskPoolCount;
        summary.diskPoolVirtualBytes = s.diskPoolVirtualBytes;
        summary.diskPoolActualDiskBytes = s.diskPoolActualDiskBytes;
        summary.diskPoolNames = s.diskPoolNames;
        summary.mountedSparseDiskCount = s.mountedSparseDiskCount;
        summary.sparseDiskVirtualBytes = s.sparseDiskVirtualBytes;
        summary.sparseDiskActualBytes = s.sparseDiskActualBytes;
        summary.sparseDiskNames = s.sparseDiskNames;
        summary.mountedRAMDiskCount = s.mountedRAMDiskCount;
        summary.ramDiskTotalBytes = s.ramDiskTotalBytes;
        summary.ramDiskNames = s.ramDiskNames;
        summary.frozenAppCount = s.frozenAppCount;
        summary.frozenPIDs = s.frozenPIDs;
        summary.reclaimedFromFrozenBytes = s.reclaimedFromFrozenBytes;
        // Returning here skips the sparse disk scan, because the status has already supplied those
        // figures.
        return summary;
    }
    // Without a fresh status, fields not set below keep their defaults: no swap file count, pools,
    // RAM disks or frozen applications, and the member shown as not running.
    summary.physicalTotalBytes = kernel.physicalTotalBytes;
    summary.physicalUsedBytes = kernel.physicalUsedBytes;
    summary.compressedBytes = kernel.compressedBytes;
    summary.swapTotalBytes = kernel.swapTotalBytes;
    summary.swapUsedBytes = kernel.swapUsedBytes;
    summary.swapEncrypted = kernel.swapEncrypted;
    summary.pressureLevel = kernel.pressureLevel;
    const KestKernelMemory::SparseDisks disks = KestKernelMemory::scanSparseDisks(memorySources_);
    summary.mountedSparseDiskCount = disks.count;
    summary.sparseDiskVirtualBytes = disks.totalBytes;
    summary.sparseDiskActualBytes = disks.usedBytes;
    summary.sparseDiskNames = disks.names;
    return summary;
}

// Freshness is judged by the `now` captured here, however long the task waits for a pool thread.
QFuture<KestVirtualMemorySummary> KestSuiteTelemetryBus::readVirtualMemorySummaryInBackground(
    const QDateTime& now) const {
    // A copy: the bus holds only settings, so the worker needs nothing of the caller's.
    const KestSuiteTelemetryBus bus = *this;
    return QtConcurrent::run([bus, now] { return bus.readVirtualMemorySummary(now); });
}
