/*
 * Checks the text made from byte counts, rates, durations and CSV fields, and the digests made
 * from files. The formatters turn one value into one text, so they are tested from tables of input
 * and expected output. The digests are tested by writing known bytes to a temporary folder and
 * comparing the result with a hash of the same bytes taken in memory. Unreadable paths must end in
 * a KestChecksumError and not in a digest. One test changes the locale of the whole process and
 * restores it.
 */
#include "KestKit/Utilities/KestFormattersAndHashes.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtEndian>
#include <clocale>
#include <cmath>
#include <limits>

namespace {

// Returns the path so that a call can stand directly as an argument of the digest functions. The
// file is flushed and closed when QFile is destroyed on return, before anything reads it.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What the fingerprint must hash: the size as 8 little-endian bytes, the head, then the tail.
QString expectedFingerprint(const QByteArray& content, qint64 sample) {
    QByteArray input(8, '\0');
    // Fixes the byte order whatever the machine: a size of 700 is 0x2BC and is stored as BC 02
    // followed by six zero bytes.
    qToLittleEndian<quint64>(static_cast<quint64>(content.size()), input.data());
    input += content.left(sample);
    // A file no longer than the sample is already covered by its head, so no tail is added. With
    // 700 bytes and a sample of 500, the tail is bytes 200 to 699 and 300 bytes are hashed twice.
    if (content.size() > sample) input += content.right(sample);
    return sha256Hex(input);
}

// A deterministic byte pattern that is not periodic at any small stride.
QByteArray patternBytes(int size, int seed) {
    QByteArray bytes(size, '\0');
    quint32 state = 2166136261u ^ static_cast<quint32>(seed);
    for (int i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 2^32, which is well defined, so the same seed gives the
        // same bytes everywhere.
        state = state * 16777619u + 12345u;
        // The low bits of such a generator repeat after a few steps, so the byte is taken from the
        // top.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace

TEST(KestByteFormatter, FormatsCountsInDecimalUnitsChosenBeforeRounding) {
    // The unit comes from the exact value: 999999 is below a million, so it stays in KB and
    // 999.999 is then rounded to 1000.0. KB and MB get one decimal, GB and TB two. Negative counts
    // give 0 B; the smallest qint64 is listed because it cannot be negated.
    const std::pair<qint64, const char*> rows[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1.0 KB"},
        {1536, "1.5 KB"},
        {999999, "1000.0 KB"},
        {1000000, "1.0 MB"},
        {1500000, "1.5 MB"},
        {999999999, "1000.0 MB"},
        {2500000000, "2.50 GB"},
        {999999999999, "1000.00 GB"},
        {3000000000000, "3.00 TB"},
        {-5, "0 B"},
        {std::numeric_limits<qint64>::min(), "0 B"},
        {std::numeric_limits<qint64>::max(), "9223372.04 TB"},
        {1250, "1.2 KB"},  // an exact tie rounds to even, as printf does
    };
    for (const auto& [bytes, text] : rows)
        EXPECT_EQ(KestByteFormatter::format(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(KestByteFormatter, SavingsPercent) {
    // An original size of zero or less gives 0, which also avoids dividing by zero.
    EXPECT_EQ(KestByteFormatter::savingsPercent(0, 10), 0.0);
    EXPECT_EQ(KestByteFormatter::savingsPercent(-3, 10), 0.0);
    EXPECT_DOUBLE_EQ(KestByteFormatter::savingsPercent(200, 50), 75.0);
    // Growing from 100 to 150 is a negative saving of 50 percent and is not cut off at 0.
    EXPECT_DOUBLE_EQ(KestByteFormatter::savingsPercent(100, 150), -50.0);
    // The difference of these two does not fit in a qint64, so it has to be taken in floating
    // point. It is about twice the original, hence close to 200 percent.
    const double extreme =
        KestByteFormatter::savingsPercent(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min());
    EXPECT_TRUE(std::isfinite(extreme));
    EXPECT_GT(extreme, 199.0);
}

TEST(KestByteFormatter, FormatsDurations) {
    // Seconds are rounded before they are split, so 59.5 carries over to 01:00. Hours appear from
    // 3600 on and do not turn into days: 90061 is 25 * 3600 + 60 + 1. Infinity is held at the
    // largest qint64, 9223372036854775807 seconds, which gives the long last row; NaN and negative
    // values give 00:00.
    const std::pair<double, const char*> rows[] = {
        {0, "00:00"},
        {5, "00:05"},
        {59.5, "01:00"},
        {3599.4, "59:59"},
        {3600, "1:00:00"},
        {90061, "25:01:01"},
        {-10, "00:00"},
        {0.49, "00:00"},
        {std::nan(""), "00:00"},
        {-std::numeric_limits<double>::infinity(), "00:00"},
        {std::numeric_limits<double>::infinity(), "2562047788015215:30:07"},
    };
    for (const auto& [seconds, text] : rows) {
        EXPECT_EQ(KestByteFormatter::formatDuration(seconds), QString::fromUtf8(text)) << seconds;
    }
}

TEST(KestByteFormatter, FormatsRates) {
    // As with sizes, the unit is chosen before rounding, so 999.5 becomes 1000 B/s and not 1.0
    // KB/s.
    const std::pair<double, const char*> rows[] = {
        {-1, "0 B/s"},           {999.4, "999 B/s"},
        {999.5, "1000 B/s"},     {1000, "1.0 KB/s"},
        {2500000, "2.5 MB/s"},   {3e9, "3.00 GB/s"},
        {std::nan(""), "0 B/s"}, {std::numeric_limits<double>::infinity(), "inf GB/s"},
    };
    for (const auto& [rate, text] : rows)
        EXPECT_EQ(KestByteFormatter::formatRate(rate), QString::fromUtf8(text)) << rate;
}

TEST(KestByteFormatter, CsvFieldsAreQuotedAndNeverStartAFormula) {
    // A spreadsheet may run a field that starts with one of these characters as a formula, so an
    // apostrophe goes in front, inside the quotes. Inner quotes are doubled, and an empty text
    // still gives a pair of quotes. In a=1 the equals sign is not first, so nothing is added.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("=SUM(A1)"), QStringLiteral("\"'=SUM(A1)\"")},
        {QStringLiteral("+1"), QStringLiteral("\"'+1\"")},
        {QStringLiteral("-1"), QStringLiteral("\"'-1\"")},
        {QStringLiteral("@cmd"), QStringLiteral("\"'@cmd\"")},
        {QStringLiteral("\tx"), QStringLiteral("\"'\tx\"")},
        {QStringLiteral("\rx"), QStringLiteral("\"'\rx\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("=\"x\""), QStringLiteral("\"'=\"\"x\"\"\"")},
        {QStringLiteral("plain, text"), QStringLiteral("\"plain, text\"")},
        {QString(), QStringLiteral("\"\"")},
        // A combining mark or a line feed after the trigger must not hide it from the guard.
        {QStringLiteral("=\u0301HYPERLINK(1)"), QStringLiteral("\"'=\u0301HYPERLINK(1)\"")},
        {QStringLiteral("\r\n=1"), QStringLiteral("\"'\r\n=1\"")},
        {QStringLiteral("a=1"), QStringLiteral("\"a=1\"")},
    };
    for (const auto& [text, field] : rows)
        EXPECT_EQ(KestByteFormatter::csvSafeField(text), field) << text.toStdString();
}

TEST(KestByteFormatter, NumbersIgnoreTheUserLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const QLocale savedDefault;
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is needed";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The texts are all made while German is active. German writes a decimal comma, so a formatter
    // that followed the locale would give 1,5 KB.
    const QStringList texts{KestByteFormatter::format(1536), KestByteFormatter::format(2500000000),
                            KestByteFormatter::formatRate(2500000), KestByteFormatter::formatDuration(90061),
                            KestByteFormatter::format(1234567)};
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(savedDefault);
    EXPECT_EQ(texts, (QStringList{"1.5 KB", "2.50 GB", "2.5 MB/s", "25:01:01", "1.2 MB"}));
}

TEST(KestChecksum, WholeFileDigestIsTheSameForEveryChunkSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = writeFile(dir, "empty.bin", {});
    // The SHA-256 values of empty input and of "abc" are widely known, so these two checks do not
    // depend on Qt's own hash.
    EXPECT_EQ(KestChecksum::sha256(empty, 4096),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(KestChecksum::sha256(writeFile(dir, "abc.txt", "abc"), 1),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    const QByteArray content = patternBytes(100003, 1);
    const QString path = writeFile(dir, "pattern.bin", content);
    // The chunk size may change how the file is read but not the digest. With 7, the 100003 bytes
    // leave a last chunk of a single byte; 1 << 20 is larger than the file. Zero and negative
    // sizes must still read everything, without an endless loop.
    for (qint64 chunk : {1, 7, 4096, 65536, 1 << 20, 0, -5}) {
        EXPECT_EQ(KestChecksum::sha256(path, chunk), sha256Hex(content)) << chunk;
    }
}

TEST(KestChecksum, PartialFingerprintHashesSizeHeadAndTailOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray small = patternBytes(500, 2);
    EXPECT_EQ(KestChecksum::partialFingerprint(writeFile(dir, "small.bin", small), 500),
              expectedFingerprint(small, 500));
    EXPECT_EQ(KestChecksum::partialFingerprint(writeFile(dir, "small2.bin", small), 4096),
              expectedFingerprint(small, 4096));

    // Head and tail overlap when the file is shorter than two samples.
    const QByteArray overlap = patternBytes(700, 3);
    EXPECT_EQ(KestChecksum::partialFingerprint(writeFile(dir, "overlap.bin", overlap), 500),
              expectedFingerprint(overlap, 500));

    QByteArray a = patternBytes(10000, 4);
    QByteArray b = a;
    // An XOR with a value other than 0 is sure to change the byte. With a sample of 1024, the head
    // is bytes 0 to 1023 and the tail 8976 to 9999, so byte 5000 lies in neither and byte 9999
    // lies in the tail.
    b[5000] = static_cast<char>(b[5000] ^ 0x55);
    QByteArray c = a;
    c[9999] = static_cast<char>(c[9999] ^ 0x55);
    const QString pathA = writeFile(dir, "a.bin", a);
    EXPECT_EQ(KestChecksum::partialFingerprint(pathA, 1024), expectedFingerprint(a, 1024));
    // Equal fingerprints therefore do not prove equal files: a change in the middle goes unseen,
    // and a full digest is needed to be sure.
    EXPECT_EQ(KestChecksum::partialFingerprint(pathA, 1024),
              KestChecksum::partialFingerprint(writeFile(dir, "b.bin", b), 1024));
    EXPECT_NE(KestChecksum::partialFingerprint(pathA, 1024),
              KestChecksum::partialFingerprint(writeFile(dir, "c.bin", c), 1024));
    // One more byte changes both the stored size and the tail.
    EXPECT_NE(KestChecksum::partialFingerprint(pathA, 1024),
              KestChecksum::partialFingerprint(writeFile(dir, "d.bin", a + 'x'), 1024));

    // Without a sample only the 8 size bytes are hashed, so files of equal length get the same
    // fingerprint. A negative sample counts as 0.
    EXPECT_EQ(KestChecksum::partialFingerprint(pathA, 0), expectedFingerprint(a, 0));
    EXPECT_EQ(KestChecksum::partialFingerprint(pathA, -8), expectedFingerprint(a, 0));
}

TEST(KestChecksum, FileSystemErrorsAreThrownNotDigested) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("missing.bin");
    // A folder exists but has no bytes to read, so the failure may show up later than for a
    // missing file. It must not pass for an empty file and get that digest.
    for (const QString& path : {missing, dir.path()}) {
        EXPECT_THROW(KestChecksum::sha256(path, 4096), KestChecksumError) << path.toStdString();
        EXPECT_THROW(KestChecksum::partialFingerprint(path, 4096), KestChecksumError) << path.toStdString();
    }
    // EXPECT_THROW does not hand over the error, so the call is made again to look inside it. The
    // loop above already checks that it throws.
    try {
        KestChecksum::sha256(missing, 4096);
    } catch (const KestChecksumError& error) {
        EXPECT_EQ(error.path(), missing);
        EXPECT_FALSE(error.description().isEmpty());
    }
}
