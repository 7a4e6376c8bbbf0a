#include "KestKit/Utilities/KestFormattersAndHashes.h"

#include <sys/stat.h>
#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

namespace {

// printf's "%.Nf" in the C locale whatever the process locale is: the same rounding of the exact
// binary value (ties to even), and always a full stop.
QString fixed(double value, int precision) {
    char buf[400];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc()) return QStringLiteral("0");
    return QString::fromLatin1(buf, static_cast<qsizetype>(result.ptr - buf));
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The largest chunk held at once: a caller's chunk size beyond it only changes how often we read.
constexpr qint64 kMaxBuffer = 16 * 1024 * 1024;
constexpr qint64 kDefaultChunk = 1024 * 1024;

[[noreturn]] void fail(const QString& path, const QFile& file) {
    throw KestChecksumError(path, file.errorString());
}

// Adds up to `count` bytes from the file's current position; stops early only at the end of the file.
void addBytes(QCryptographicHash& hash, QFile& file, const QString& path, qint64 count) {
    std::vector<char> buffer(static_cast<size_t>(std::clamp<qint64>(count, 1, kMaxBuffer)));
    while (count > 0) {
        const qint64 want = std::min<qint64>(count, static_cast<qint64>(buffer.size()));
        const qint64 got = file.read(buffer.data(), want);
        if (got < 0) fail(path, file);
        if (got == 0) return;
        hash.addData(QByteArrayView(buffer.data(), got));
        count -= got;
    }
}

}  // namespace

namespace KestByteFormatter {

QString format(qint64 bytes) {
    const qint64 count = std::max<qint64>(bytes, 0);
    const double value = static_cast<double>(count);
    if (count < 1000) return QString::number(count) + QStringLiteral(" B");
    if (count < 1000000) return fixed(value / 1e3, 1) + QStringLiteral(" KB");
    if (count < 1000000000) return fixed(value / 1e6, 1) + QStringLiteral(" MB");
    if (count < 1000000000000) return fixed(value / 1e9, 2) + QStringLiteral(" GB");
    return fixed(value / 1e12, 2) + QStringLiteral(" TB");
}

double savingsPercent(qint64 original, qint64 optimized) {
    if (original < 1) return 0;
    // The difference is taken wide so that extreme sizes cannot overflow before the division.
    const auto difference = static_cast<__int128>(original) - static_cast<__int128>(optimized);
    return static_cast<double>(difference) / static_cast<double>(original) * 100.0;
}

QString formatDuration(double seconds) {
    qint64 total = 0;
    if (std::isnan(seconds) || seconds <= 0) {
        total = 0;
    } else {
        const double rounded = std::round(seconds);  // halves away from zero
        total = rounded >= 9223372036854775807.0 ? std::numeric_limits<qint64>::max() : static_cast<qint64>(rounded);
    }
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    if (total < 3600) return twoDigits(minutes) + u':' + twoDigits(secs);
    return QString::number(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(secs);
}

QString formatRate(double bytesPerSecond) {
    const double value = (std::isnan(bytesPerSecond) || bytesPerSecond < 0) ? 0.0 : bytesPerSecond;
    if (value < 1000) return QString::number(static_cast<qint64>(std::round(value))) + QStringLiteral(" B/s");
    if (value < 1e6) return fixed(value / 1e3, 1) + QStringLiteral(" KB/s");
    if (value < 1e9) return fixed(value / 1e6, 1) + QStringLiteral(" MB/s");
    return fixed(value / 1e9, 2) + QStringLiteral(" GB/s");
}

QString csvSafeField(const QString& text) {
    // The first code point decides, not the first user-perceived character: a spreadsheet reads
    // "=" followed by a combining mark, or a leading CR LF, from the code point as well.
    static const QString triggers = QStringLiteral("=+-@\t\r");
    QString field = text;
    if (!field.isEmpty() && triggers.contains(field.front())) field.prepend(u'\'');
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

}  // namespace KestByteFormatter

KestChecksumError::KestChecksumError(QString path, QString description)
    : KestError(std::move(description)), path_(std::move(path)) {}

namespace KestChecksum {

QString sha256(const QString& path, qint64 chunkSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path, file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const qint64 chunk = std::min(chunkSize > 0 ? chunkSize : kDefaultChunk, kMaxBuffer);
    std::vector<char> buffer(static_cast<size_t>(chunk));
    for (;;) {
        const qint64 got = file.read(buffer.data(), chunk);
        if (got < 0) fail(path, file);
        if (got == 0) break;
        hash.addData(QByteArrayView(buffer.data(), got));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString partialFingerprint(const QString& path, qint64 sampleBytes) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        throw KestChecksumError(path, QString::fromStdString(std::generic_category().message(errno)));
    }
    const qint64 size = static_cast<qint64>(info.st_size);
    const qint64 sample = std::max<qint64>(sampleBytes, 0);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path, file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const quint64 sizeLE = qToLittleEndian(static_cast<quint64>(size));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&sizeLE), sizeof sizeLE));
    addBytes(hash, file, path, sample);
    if (size > sample) {
        if (!file.seek(size - sample)) fail(path, file);
        addBytes(hash, file, path, sample);
    }
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace KestChecksum
