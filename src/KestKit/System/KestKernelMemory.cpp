/*
 * Gathers memory, swap and pressure figures from the kernel's text files, and adds up the capacity
 * of mounted sparse disks. In read, each file passes through readKernelFile into a parser that
 * works on text alone, and the parsed values are combined into one Figures value. Missing files
 * and malformed lines are skipped, so a partial result is normal and no error is reported.
 * scanSparseDisks works separately: it finds bundle names in the pool folders and asks the
 * volumeCapacity callback about the mount of the same name. Paths and callback come from
 * KestMemorySources, and nothing is kept between calls.
 */
#include "KestKit/System/KestKernelMemory.h"

#include "KestKit/System/KestLiveStatus.h"
#include "KestKit/System/KestSuiteFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <charconv>
#include <limits>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using KestLiveStatus::saturatingAdd;

// procfs and sysfs files are small; anything beyond this is not the file we know.
constexpr qint64 kernelFileLimit = 1 << 20;

// A file longer than the limit is cut at 1048576 bytes, so parsers must cope with a broken last
// line.
std::optional<QByteArray> readKernelFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
    // procfs reports size 0: read until the end, within the bound.
    QByteArray bytes = file.read(kernelFileLimit);
    // An empty result counts as content unless the file also reports an error.
    if (bytes.isNull() && file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

// The whole text must be one number: "12kB", an empty field, a leading plus sign and a value
// beyond 64 bits all give nullopt, while a minus sign is accepted.
std::optional<qint64> parseInt(QByteArrayView text) {
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Runs of blanks separate fields and never produce empty ones. The views point into the caller's
// bytes, which must outlive the list.
QList<QByteArrayView> fields(QByteArrayView line) {
    QList<QByteArrayView> out;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.append(line.sliced(start, i - start));
    }
    return out;
}

QList<QByteArrayView> lines(QByteArrayView text) {
    QList<QByteArrayView> out;
    qsizetype start = 0;
    // Runs one step past the end so that a last line without a newline is still delivered. Empty
    // lines are dropped: "a\n\nb" gives two.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (i > start) out.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// /proc/swaps writes a space in a path as "\040".
QString unescapeOctal(QByteArrayView field) {
    // Collects bytes and decodes UTF-8 only at the end, because one character may be spread over
    // several escapes.
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArrayView digits = field.sliced(i + 1, 3);
            bool ok = true;
            int code = 0;
            for (const char c : digits) {
                if (c < '0' || c > '7') ok = false;
                code = code * 8 + (c - '0');
            }
            // Three octal digits reach 511, more than a byte holds, so such a sequence stays as
            // written. For "\040" the sum is 0·64 + 4·8 + 0 = 32, a space.
            if (ok && code < 256) {
                out.append(char(code));
                // Skips the digits; the loop's own step skips the backslash.
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

// The device mapper UUID tells whether a device is encrypted, since dm-crypt volumes carry the
// prefix "CRYPT-". A path like /dev/dm-0 leads straight to its sysfs folder, while a mapper name
// must be searched for. Swap files and plain partitions have no such UUID and yield false.
bool isDmCrypt(const QString& sysRoot, const QString& devicePath) {
    const QString name = QFileInfo(devicePath).fileName();
    auto uuidIsCrypt = [](const QString& uuidPath) {
        const std::optional<QByteArray> uuid = readKernelFile(uuidPath);
        return uuid && uuid->startsWith("CRYPT-");
    };
    if (devicePath.startsWith(QStringLiteral("/dev/mapper/"))) {
        // A mapper name: find the dm device that carries it.
        const QDir block(sysRoot + QStringLiteral("/block"));
        for (const QString& device : block.entryList({QStringLiteral("dm-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            // The kernel ends the name with a newline, hence the trim before comparing.
            const std::optional<QByteArray> dmName = readKernelFile(block.filePath(device + QStringLiteral("/dm/name")));
            if (dmName && QString::fromUtf8(dmName->trimmed()) == name)
                return uuidIsCrypt(block.filePath(device + QStringLiteral("/dm/uuid")));
        }
        return false;
    }
    return uuidIsCrypt(sysRoot + QStringLiteral("/block/") + name + QStringLiteral("/dm/uuid"));
}

qint64 zramMemoryUsed(const QString& sysRoot) {
    qint64 total = 0;
    const QDir block(sysRoot + QStringLiteral("/block"));
    for (const QString& device : block.entryList({QStringLiteral("zram*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::optional<QByteArray> stat = readKernelFile(block.filePath(device + QStringLiteral("/mm_stat")));
        if (!stat) continue;
        const QList<QByteArrayView> values = fields(QByteArrayView(*stat).trimmed());
        if (values.size() < 3) continue;
        // The third column is the total memory the device occupies, allocator overhead included,
        // rather than the size of the data stored in it.
        if (const std::optional<qint64> used = parseInt(values[2]); used && *used > 0) total = saturatingAdd(total, *used);
    }
    return total;
}

}  // namespace

KestMemorySources KestMemorySources::system() {
    KestMemorySources sources;
    QString user;
    // The returned entry lives in static storage that later calls may overwrite, so the name is
    // copied at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) user = QString::fromLocal8Bit(entry->pw_name);
    sources.mountRoot = QStringLiteral("/media/") + user;
    sources.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (sources.cacheFolder.isEmpty()) sources.cacheFolder = QDir::tempPath();
    // May stay empty; scanSparseDisks then skips the configuration file.
    sources.dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    sources.volumeCapacity = &KestMemorySources::mountedVolumeCapacity;
    return sources;
}

std::optional<KestVolumeCapacity> KestMemorySources::mountedVolumeCapacity(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // A mount point is recognised by comparing the folder with its parent, so both must be
    // readable.
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat self {}, above {};
    if (::stat(native.constData(), &self) != 0 || ::stat(parent.constData(), &above) != 0) return std::nullopt;
    // A folder that is not a mount point would report the capacity of the disk it sits on.
    if (self.st_dev == above.st_dev && self.st_ino != above.st_ino) return std::nullopt;
    struct statvfs volume {};
    if (::statvfs(native.constData(), &volume) != 0) return std::nullopt;
    auto bytes = [&](unsigned long long blocks) -> qint64 {
        unsigned long long product = 0;
        // Block counts are in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes. A product
        // too large for qint64 is capped at its maximum.
        if (__builtin_mul_overflow(blocks, (unsigned long long)volume.f_frsize, &product) ||
            product > (unsigned long long)std::numeric_limits<qint64>::max())
            return std::numeric_limits<qint64>::max();
        return qint64(product);
    };
    // f_bavail leaves out blocks reserved for the superuser, so those later count as used.
    return KestVolumeCapacity{bytes(volume.f_blocks), bytes(volume.f_bavail)};
}

namespace KestKernelMemory {

qint64 kibibytesToBytes(qint64 kibibytes) {
    // Zero and negative input both give 0; from 2^53 KiB upwards the result is capped instead of
    // overflowing.
    if (kibibytes <= 0) return 0;
    qint64 bytes = 0;
    if (__builtin_mul_overflow(kibibytes, qint64(1024), &bytes)) return std::numeric_limits<qint64>::max();
    return bytes;
}

// Figures whose line is absent or malformed stay unset, which lets read tell unknown from zero.
// "MemTotal: 16384 kB" becomes 16777216 bytes.
Meminfo parseMeminfo(QByteArrayView text) {
    Meminfo info;
    for (const QByteArrayView line : lines(text)) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArrayView key = line.first(colon);
        const QList<QByteArrayView> rest = fields(line.sliced(colon + 1));
        if (rest.isEmpty()) continue;
        const std::optional<qint64> number = parseInt(rest[0]);
        if (!number) continue;
        // Every figure we read is in kibibytes ("kB"); a line without its unit was cut short.
        if (rest.size() < 2 || rest[1] != "kB") continue;
        const qint64 bytes = kibibytesToBytes(*number);
        // Keys are compared whole, so "Zswapped", the size before compression, is not mistaken for
        // "Zswap", the compressed size.
        if (key == "MemTotal") info.memTotalBytes = bytes;
        else if (key == "MemAvailable") info.memAvailableBytes = bytes;
        else if (key == "Zswap") info.zswapBytes = bytes;
    }
    return info;
}

std::optional<QList<SwapDevice>> parseSwaps(QByteArrayView text) {
    const QList<QByteArrayView> all = lines(text);
    // Without the header the text is not a swap table and gives nullopt; a header alone gives an
    // empty list, meaning no swap is active.
    if (all.isEmpty() || !all[0].startsWith("Filename")) return std::nullopt;
    QList<SwapDevice> devices;
    for (qsizetype i = 1; i < all.size(); ++i) {
        const QList<QByteArrayView> f = fields(all[i]);
        // Needs path, type, size and used, in that order. A broken row is skipped and the others
        // kept.
        if (f.size() < 4) continue;
        const std::optional<qint64> size = parseInt(f[2]);
        const std::optional<qint64> used = parseInt(f[3]);
        if (!size || !used) continue;
        // The path is unescaped only after splitting, as a restored space would otherwise break
        // the columns.
        devices.append({unescapeOctal(f[0]), QString::fromLatin1(f[1]), kibibytesToBytes(*size), kibibytesToBytes(*used)});
    }
    return devices;
}

std::optional<double> parsePressureSomeAvg10(QByteArrayView text) {
    for (const QByteArrayView line : lines(text)) {
        const QList<QByteArrayView> f = fields(line);
        // The "full" line carries an avg10 as well, so the line's first word decides.
        if (f.isEmpty() || f[0] != "some") continue;
        for (const QByteArrayView field : f) {
            if (!field.startsWith("avg10=")) continue;
            const QByteArrayView number = field.sliced(6);
            double value = 0;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
            // from_chars also accepts "inf" and "nan", which must not reach the thresholds.
            if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

// The limits are inclusive: 9.99 gives 1, 10 gives 2 and 40 gives 4. No reading counts as level 1.
int pressureLevelFromAvg10(std::optional<double> avg10) {
    if (!avg10) return 1;
    if (*avg10 >= 40) return 4;
    if (*avg10 >= 10) return 2;
    return 1;
}

QString pressureWord(int level) {
    // Level 3 is never produced by pressureLevelFromAvg10 but still maps to a word, as does
    // anything outside 1 to 4.
    if (level <= 1) return QStringLiteral("normal");
    if (level <= 3) return QStringLiteral("warning");
    return QStringLiteral("critical");
}

qint64 physicalUsed(qint64 totalBytes, std::optional<qint64> availableBytes) {
    // An unknown available figure reports 0 used instead of everything. The test on the total also
    // keeps the clamp's bounds in order.
    if (!availableBytes || totalBytes <= 0) return 0;
    const qint64 available = std::clamp<qint64>(*availableBytes, 0, totalBytes);
    return totalBytes - available;
}

Figures read(const KestMemorySources& sources) {
    Figures figures;
    const Meminfo info = parseMeminfo(readKernelFile(sources.procRoot + QStringLiteral("/meminfo")).value_or(QByteArray()));
    if (info.memTotalBytes) {
        figures.physicalTotalBytes = *info.memTotalBytes;
    } else {
        // The C library supplies the total when meminfo does not.
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0) figures.physicalTotalBytes = qint64(pages) * pageSize;
    }
    figures.physicalUsedBytes = physicalUsed(figures.physicalTotalBytes, info.memAvailableBytes);
    figures.compressedBytes = saturatingAdd(info.zswapBytes.value_or(0), zramMemoryUsed(sources.sysRoot));

    if (const std::optional<QByteArray> swapsText = readKernelFile(sources.procRoot + QStringLiteral("/swaps"))) {
        if (const std::optional<QList<SwapDevice>> devices = parseSwaps(*swapsText)) {
            for (const SwapDevice& device : *devices) {
                figures.swapTotalBytes = saturatingAdd(figures.swapTotalBytes, device.sizeBytes);
                figures.swapUsedBytes = saturatingAdd(figures.swapUsedBytes, device.usedBytes);
                // One unencrypted device clears the flag for the whole swap; nothing here sets it
                // again.
                if (!isDmCrypt(sources.sysRoot, device.path)) figures.swapEncrypted = false;
            }
        }
    }

    // Kernels without pressure accounting have no such file, which ends up as "normal".
    const std::optional<QByteArray> pressure = readKernelFile(sources.procRoot + QStringLiteral("/pressure/memory"));
    figures.pressureLevel =
        pressureWord(pressureLevelFromAvg10(pressure ? parsePressureSomeAvg10(*pressure) : std::nullopt));
    return figures;
}

SparseDisks scanSparseDisks(const KestMemorySources& sources) {
    QStringList poolFolders;
    poolFolders << QDir(sources.cacheFolder.isEmpty() ? QDir::tempPath() : sources.cacheFolder)
                       .filePath(QStringLiteral("KestMemory/Pools"));
    if (!sources.dataFolder.isEmpty()) {
        const std::optional<QByteArray> config =
            KestSuiteFiles::readBounded(QDir(sources.dataFolder).filePath(QStringLiteral("KestMemory/config.json")));
        if (config) {
            const QJsonDocument document = QJsonDocument::fromJson(*config);
            // A document that is not an object yields an empty one here, so the lookup finds
            // nothing.
            const QJsonValue custom = document.object().value(QStringLiteral("customPoolDirectory"));
            if (document.isObject() && custom.isString()) {
                const QString path = custom.toString().trimmed();
                if (!path.isEmpty()) poolFolders << path;
            }
        }
    }

    SparseDisks disks;
    // Shared by both folders: equal names lead to the same mount, which must be counted once.
    QSet<QString> seen;
    for (const QString& folder : poolFolders) {
        const QDir pool(folder);
        if (!pool.exists()) continue;
        for (const QString& entry : pool.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            // Only splits the bare name; it is not a path to the entry.
            const QFileInfo info(entry);
            if (info.suffix().toLower() != QStringLiteral("sparsebundle")) continue;
            // Cuts the suffix and its dot: "Photos.sparsebundle" has 19 characters, and 19 − 12 −
            // 1 leaves "Photos".
            const QString name = entry.left(entry.size() - info.suffix().size() - 1);
            // An empty name, from ".sparsebundle", would point at the mount root itself.
            if (name.isEmpty() || name.contains(u'/') || seen.contains(name)) continue;
            seen.insert(name);
            const QString volume = QDir(sources.mountRoot).filePath(name);
            // A bundle without a mounted volume is left out of the count and the sums.
            if (!QFileInfo::exists(volume) || !sources.volumeCapacity) continue;
            const std::optional<KestVolumeCapacity> capacity = sources.volumeCapacity(volume);
            if (!capacity || capacity->totalBytes <= 0) continue;
            disks.count += 1;
            disks.totalBytes = saturatingAdd(disks.totalBytes, capacity->totalBytes);
            // Negative free space counts as 0, and free space above the total gives 0 used: 100
            // total with 130 free yields 0, not −30.
            disks.usedBytes = saturatingAdd(disks.usedBytes, std::max<qint64>(capacity->totalBytes - std::max<qint64>(capacity->availableBytes, 0), 0));
            disks.names.append(name);
        }
    }
    return disks;
}

}  // namespace KestKernelMemory
