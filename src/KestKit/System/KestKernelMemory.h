#pragma once
// The kernel's memory figures and the memory member's mounted sparse disks, read from procfs,
// sysfs and a mount root that tests replace with fixture folders.
//
// - Total: MemTotal of meminfo (the machine's page count when meminfo has none). Used: MemTotal −
//   MemAvailable, within 0…total (0 when MemAvailable is missing). Compressed: Zswap plus each zram
//   device's mem_used_total (mm_stat).
// - Swap: the devices of /proc/swaps; encrypted when every device is dm-crypt (its sysfs dm/uuid
//   begins "CRYPT-"), which holds for no devices too. An unreadable /proc/swaps reads as no swap,
//   encrypted.
// - Pressure: PSI "some avg10" of /proc/pressure/memory. Our levels: below 10 % is level 1, from
//   10 % level 2, from 40 % level 4; no PSI is level 1. Level ≤ 1 "normal", 2–3 "warning", ≥ 4
//   "critical".
// - Sparse disks: "*.sparsebundle" entries of the member's pool folders (the cache folder's
//   "KestMemory/Pools", then "customPoolDirectory" of "KestMemory/config.json" in the data folder),
//   each counted when "<mount root>/<name>" is a mounted volume with a capacity above 0.
//
// Amounts saturate; unknown or truncated lines are skipped. `read` and `scanSparseDisks` may block
// on a dead mount: hosts call them off the GUI thread. The parsers are pure and safe from any thread.
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct KestVolumeCapacity {
    qint64 totalBytes = 0;
    qint64 availableBytes = 0;
};

struct KestMemorySources {
    QString procRoot = QStringLiteral("/proc");
    QString sysRoot = QStringLiteral("/sys");
    QString mountRoot;    // where mounted volumes appear by name: /media/<user> on this desktop
    QString cacheFolder;  // the user's cache folder (XDG_CACHE_HOME)
    QString dataFolder;   // the user's data folder (XDG_DATA_HOME)
    // A mounted volume's capacity; none when the path is not a mount point or cannot be asked.
    std::function<std::optional<KestVolumeCapacity>(const QString& path)> volumeCapacity;

    static KestMemorySources system();
    // statvfs of a path that is a mount point (its device differs from its parent's).
    static std::optional<KestVolumeCapacity> mountedVolumeCapacity(const QString& path);
};

namespace KestKernelMemory {

struct Figures {
    qint64 physicalTotalBytes = 0;
    qint64 physicalUsedBytes = 0;
    qint64 compressedBytes = 0;
    qint64 swapTotalBytes = 0;
    qint64 swapUsedBytes = 0;
    bool swapEncrypted = true;
    QString pressureLevel = QStringLiteral("normal");
    bool operator==(const Figures&) const = default;
};

struct Meminfo {
    std::optional<qint64> memTotalBytes;
    std::optional<qint64> memAvailableBytes;
    std::optional<qint64> zswapBytes;
};
Meminfo parseMeminfo(QByteArrayView text);

struct SwapDevice {
    QString path;
    QString type;
    qint64 sizeBytes = 0;
    qint64 usedBytes = 0;
};
// None when the text does not begin with the table's header line.
std::optional<QList<SwapDevice>> parseSwaps(QByteArrayView text);

// The "some avg10" percentage; none when the text has no such field.
std::optional<double> parsePressureSomeAvg10(QByteArrayView text);
int pressureLevelFromAvg10(std::optional<double> avg10);
QString pressureWord(int level);

// Physical memory in use from the two meminfo figures: total − available, within 0…total.
qint64 physicalUsed(qint64 totalBytes, std::optional<qint64> availableBytes);
// kibibytes × 1024, held at the top of the range.
qint64 kibibytesToBytes(qint64 kibibytes);

Figures read(const KestMemorySources& sources);

struct SparseDisks {
    qint64 count = 0;
    qint64 totalBytes = 0;
    qint64 usedBytes = 0;
    QList<QString> names;
};
SparseDisks scanSparseDisks(const KestMemorySources& sources);

}  // namespace KestKernelMemory
