#pragma once
// Small stateless helpers: display texts for byte counts, rates and durations, a savings
// percentage, CSV fields that a spreadsheet will not run as formulas, and SHA-256 digests of
// files (whole, or a cheap fingerprint of size, head and tail).
//
// Contract: every function is safe from any thread and keeps no state. Units are decimal
// (1 KB = 1000 bytes) and numbers never follow the user's locale (the separator is always ".").
// The formatters never fail; the checksum functions throw `KestChecksumError` with the file
// system's message and never return a partial digest. Digests are 64 lowercase hex digits.
#include "KestKit/Utilities/KestError.h"

#include <QString>
#include <QtGlobal>

namespace KestByteFormatter {

// "999 B", "1.5 KB", "1000.0 KB", "2.50 GB", "3.00 TB"; a negative count reads 0 B.
QString format(qint64 bytes);
// (original − optimized) / original × 100, 0 when the original is below 1 byte.
double savingsPercent(qint64 original, qint64 optimized);
// "mm:ss" below an hour, "h:mm:ss" from then on; rounded to whole seconds, negatives and
// not-a-number read 0, values beyond the 64-bit range are held at its end.
QString formatDuration(double seconds);
// "999 B/s", "1.0 KB/s", "2.5 MB/s", "3.00 GB/s"; negatives and not-a-number read 0 B/s.
QString formatRate(double bytesPerSecond);
// The text as one double-quoted CSV field, quotes doubled, with an apostrophe in front when it
// begins with "=", "+", "-", "@", a tab or a carriage return.
QString csvSafeField(const QString& text);

}  // namespace KestByteFormatter

class KestChecksumError : public KestError {
public:
    KestChecksumError(QString path, QString description);
    const QString& path() const { return path_; }

private:
    QString path_;
};

namespace KestChecksum {

// SHA-256 of the whole file, read chunkSize bytes at a time (a size below 1 reads 1 MiB chunks).
QString sha256(const QString& path, qint64 chunkSize);
// SHA-256 of the size (8 bytes, little-endian), the first sampleBytes bytes and, when the file is
// larger than sampleBytes, its last sampleBytes bytes. Never reads the middle of the file. A
// sample size below 0 counts as 0.
QString partialFingerprint(const QString& path, qint64 sampleBytes);

}  // namespace KestChecksum
