/*
 * Checks the path of a .cube table from text to graded pixels: parsing into packed float entries,
 * loading files through a per-service cache, and applying a table to an image. Most parser tests
 * start from a valid size-2 table of eight data lines and vary one thing, so a line that is
 * wrongly accepted or dropped shows up as a changed entry count. Failures arrive as CubeLUTError,
 * whose texts are compared exactly. File tests work in temporary folders, and the cache tests rely
 * on how many tables one service object holds.
 */
#include "LensmereCore/Services/Render/CubeLUTService.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A size-2 table, optionally with fewer data lines than it needs.
QString tableText(int dataLines = 8, const QString& header = QStringLiteral("LUT_3D_SIZE 2\n")) {
    QString text = header;
    for (int i = 0; i < dataLines; ++i) {
        // The bits of the index give the corner of the cube, with red in the lowest bit because
        // red varies fastest. Index 5 is binary 101, so its line reads 1 0 1.
        const int r = i & 1, g = (i >> 1) & 1, b = (i >> 2) & 1;
        text += QStringLiteral("%1 %2 %3\n").arg(r).arg(g).arg(b);
    }
    return text;
}

std::vector<float> entriesOf(const ParsedCubeLUT& table) {
    // The table holds its floats as raw bytes, so they are copied out rather than read through a
    // cast pointer. Each entry fills four consecutive floats.
    std::vector<float> values(size_t(table.cubeData.size()) / sizeof(float));
    std::memcpy(values.data(), table.cubeData.constData(), size_t(table.cubeData.size()));
    return values;
}

// The description of the error that parsing `text` throws, or "" when it parses.
QString parseError(const QString& text) {
    // Only CubeLUTError is turned into text; another exception type would leave this helper and
    // fail the calling test.
    try {
        CubeLUTService::parse(text, QStringLiteral("fallback"));
    } catch (const CubeLUTError& error) {
        return error.description();
    }
    return {};
}

bool writeText(const QString& path, const QByteArray& bytes) {
    return TestImages::writeBytes(path, bytes);
}

// Maps every colour to its inverse; with two entries per axis trilinear interpolation is exact.
ParsedCubeLUT invertingTable() {
    QString text = QStringLiteral("LUT_3D_SIZE 2\n");
    // Each line holds 1 minus the corner's own coordinates: index 1, the pure red corner, becomes
    // 0 1 1.
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("%1 %2 %3\n").arg(1 - (i & 1)).arg(1 - ((i >> 1) & 1)).arg(1 - ((i >> 2) & 1));
    return CubeLUTService::parse(text, QStringLiteral("invert"));
}

}  // namespace

TEST(CubeLUTServiceTest, ParsesEntriesInFileOrderWithOpaqueFourthComponent) {
    const ParsedCubeLUT table = CubeLUTService::parse(tableText(), QStringLiteral("look"));
    EXPECT_EQ(table.dimension, 2);
    // 8 entries × 4 components × 4 bytes make 128.
    EXPECT_EQ(table.cubeData.size(), 128);
    EXPECT_EQ(table.title, QStringLiteral("look"));
    const std::vector<float> values = entriesOf(table);
    // Entry 5 is red 1, green 0, blue 1 (red varies fastest), then 1.0.
    EXPECT_EQ((std::vector<float>(values.begin() + 20, values.begin() + 24)), (std::vector<float>{1, 0, 1, 1}));
}

TEST(CubeLUTServiceTest, ErrorsCarryTheirExactTexts) {
    struct Case {
        QString text;
        QString error;
    };
    // The expected count is the size cubed, and one line too many is refused just like one too
    // few. The size 1, 66 and -3 texts have no data lines, yet report the dimension, because that
    // check comes before the count.
    const Case cases[] = {
        {tableText(7), QStringLiteral("Incomplete .cube LUT entries: expected 8, found 7.")},
        {tableText(9), QStringLiteral("Incomplete .cube LUT entries: expected 8, found 9.")},
        {QStringLiteral("LUT_3D_SIZE 1\n"), QStringLiteral("Unsupported 3D LUT dimension: 1 (expected 2...65).")},
        {QStringLiteral("LUT_3D_SIZE 66\n"), QStringLiteral("Unsupported 3D LUT dimension: 66 (expected 2...65).")},
        {QStringLiteral("LUT_3D_SIZE -3\n"), QStringLiteral("Unsupported 3D LUT dimension: -3 (expected 2...65).")},
        // Thrown at the size line, whatever follows.
        {tableText(8, QStringLiteral("LUT_3D_SIZE 2\nLUT_3D_SIZE 900\n")),
         QStringLiteral("Unsupported 3D LUT dimension: 900 (expected 2...65).")},
        // Not an integer: the line is ignored, so there is no size at all.
        {tableText(8, QStringLiteral("LUT_3D_SIZE 33.0\n")),
         QStringLiteral("Missing LUT_3D_SIZE header in .cube file.")},
        {tableText(8, QStringLiteral("LUT_3D_SIZE\n")), QStringLiteral("Missing LUT_3D_SIZE header in .cube file.")},
        {tableText(8, QStringLiteral("LUT_3D_SIZE 99999999999999999999999\n")),
         QStringLiteral("Missing LUT_3D_SIZE header in .cube file.")},
        {QString(), QStringLiteral("Missing LUT_3D_SIZE header in .cube file.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseError(c.text), c.error) << c.text.left(40).toStdString();
    // The typed fields are checked as well as the text, since a caller can branch on the case
    // without parsing a message. FAIL is reached only when parse returns normally.
    try {
        CubeLUTService::parse(QStringLiteral("LUT_3D_SIZE 66\n"), {});
        FAIL();
    } catch (const CubeLUTError& error) {
        EXPECT_EQ(error.errorCase(), CubeLUTError::Case::dimensionOutOfRange);
        EXPECT_EQ(error.size(), 66);
    }
    try {
        CubeLUTService::parse(tableText(7), {});
        FAIL();
    } catch (const CubeLUTError& error) {
        EXPECT_EQ(error.errorCase(), CubeLUTError::Case::incompleteEntries);
        EXPECT_EQ(error.expected(), 8);
        EXPECT_EQ(error.actual(), 7);
        EXPECT_STREQ(error.what(), "Incomplete .cube LUT entries: expected 8, found 7.");
    }
}

TEST(CubeLUTServiceTest, HeaderLinesMayStandAnywhereAndInAnyCase) {
    // Size after the data, lower-case keywords, comments, blank lines and every kind of line break.
    QString text = tableText(8, QString()) + QStringLiteral("lut_3d_size 2\n");
    // The data lines come before the size here, so the entry count can be compared with the size
    // only once the whole text has been read.
    EXPECT_EQ(CubeLUTService::parse(text, {}).dimension, 2);
    // The 1D size and input range lines must neither count as data nor alter the dimension,
    // although they contain numbers.
    text = QStringLiteral("# made by hand\r\n\r\n  title \"Warm\"\r\nLut_3d_Size 2\r\nLUT_1D_SIZE 4\r\n") +
           QStringLiteral("LUT_3D_INPUT_RANGE 0 1\r\n");
    const QString separators[] = {QStringLiteral("\n"),  QStringLiteral("\v"), QStringLiteral("\f"),
                                  QStringLiteral("\r"),  QString(QChar(0x85)), QString(QChar(0x2028)),
                                  QString(QChar(0x2029))};
    // Eight lines share seven separators, so each separator ends at least one data line and the
    // line feed ends two. If one were not recognised, two entries would run together and the count
    // would fall short.
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("%1 %2 %3").arg(i & 1).arg((i >> 1) & 1).arg((i >> 2) & 1) + separators[i % 7];
    const ParsedCubeLUT table = CubeLUTService::parse(text, QStringLiteral("file"));
    EXPECT_EQ(table.dimension, 2);
    EXPECT_EQ(table.title, QStringLiteral("Warm"));
}

TEST(CubeLUTServiceTest, TitleRules) {
    struct Case {
        QString header;
        QString title;
    };
    // The last title wins, surrounding spaces and quotes are removed even when doubled, and a
    // title left empty falls back to the name the caller passes.
    const Case cases[] = {
        {QStringLiteral("TITLE \"Teal & Orange\"\n"), QStringLiteral("Teal & Orange")},
        {QStringLiteral("TITLE \"\"\n"), QStringLiteral("file name")},
        {QStringLiteral("TITLE\n"), QStringLiteral("file name")},
        {QString(), QStringLiteral("file name")},
        {QStringLiteral("TITLE \"First\"\nTITLE Second\n"), QStringLiteral("Second")},
        {QStringLiteral("TITLE    \"\"Quoted twice\"\"  \n"), QStringLiteral("Quoted twice")},
    };
    for (const Case& c : cases) {
        const ParsedCubeLUT table = CubeLUTService::parse(c.header + tableText(), QStringLiteral("file name"));
        EXPECT_EQ(table.title, c.title) << c.header.toStdString();
    }
}

TEST(CubeLUTServiceTest, DomainScalesAndValuesAreLimited) {
    QString text = QStringLiteral("LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 4 4 4\n2 4 8\n");
    // A domain line with two numbers (or words in between) changes nothing it cannot fill.
    text += QStringLiteral("DOMAIN_MAX 1 1\nDOMAIN_MIN 0 x 0 0\n");
    for (int i = 1; i < 7; ++i)
        text += QStringLiteral("0 0 0\n");
    // A domain applies to the data lines after it. If this later one were applied to the whole
    // table, the first entry would read 1 1 1 instead of 0.5 1 1.
    text += QStringLiteral("DOMAIN_MAX 1 1 1\n-0.5 1.5 0.25\n");
    const std::vector<float> values = entriesOf(CubeLUTService::parse(text, {}));
    EXPECT_EQ((std::vector<float>(values.begin(), values.begin() + 4)), (std::vector<float>{0.5f, 1, 1, 1}));
    // The default domain again: values outside 0…1 are limited.
    EXPECT_EQ((std::vector<float>(values.end() - 4, values.end())), (std::vector<float>{0, 1, 0.25f, 1}));
}

TEST(CubeLUTServiceTest, MalformedDataLinesAreSkippedNotTrusted) {
    // Non-numbers, NaN, infinities, too few parts and locale-style decimal commas are no data.
    const char* bad[] = {"0 0",     "a b c",     "nan 0 0", "0 inf 0", "0 0 -infinity",
                         "0,5 0 0", "1e999 0 0", "0x 0 0",  "+-1 0 0", "0 0 0x-1"};
    for (const char* line : bad) {
        // Seven good lines precede the candidate. Were it accepted, the count would reach 8,
        // parsing would succeed and the error text would be empty.
        EXPECT_EQ(parseError(tableText(7) + QString::fromLatin1(line) + QStringLiteral("\n")),
                  QStringLiteral("Incomplete .cube LUT entries: expected 8, found 7."))
            << line;
    }
    // Forms that are numbers: sign, no leading digit, exponent, hexadecimal; extra parts ignored.
    const ParsedCubeLUT table =
        CubeLUTService::parse(tableText(7) + QStringLiteral("+.25 5e-1 0x1p-2 trailing words\n"), {});
    // 5e-1 is 0.5, and 0x1p-2 is 1 × 2⁻², which is 0.25.
    const std::vector<float> values = entriesOf(table);
    EXPECT_EQ((std::vector<float>(values.end() - 4, values.end())), (std::vector<float>{0.25f, 0.5f, 0.25f, 1}));
}

TEST(CubeLUTServiceTest, NumbersReadTheSameUnderAGermanLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup generates de_DE.UTF-8";
    const std::vector<float> values =
        entriesOf(CubeLUTService::parse(tableText(7) + QStringLiteral("0.5 0.25 1\n"), {}));
    // A reader bound to the locale, such as strtod, would stop at the dot in 0.5 and accept the
    // comma here. Both parses therefore have to run before the locale is restored.
    const QString commaError = parseError(tableText(7) + QStringLiteral("0,5 0,25 1\n"));
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ((std::vector<float>(values.end() - 4, values.end())), (std::vector<float>{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(commaError, QStringLiteral("Incomplete .cube LUT entries: expected 8, found 7."));
}

TEST(CubeLUTServiceTest, EntriesBeyondTheLargestTableAreCountedNotKept) {
    // 300 000 data lines is more than 65³: the parser stops keeping them but names the true count.
    QString text = QStringLiteral("LUT_3D_SIZE 2\n");
    // Each data line is six characters long, so reserving the room once avoids repeated
    // reallocation while the text grows.
    text.reserve(300000 * 6 + 20);
    for (int i = 0; i < 300000; ++i)
        text += QStringLiteral("0 0 0\n");
    EXPECT_EQ(parseError(text), QStringLiteral("Incomplete .cube LUT entries: expected 8, found 300000."));
}

TEST(CubeLUTServiceTest, LoadReadsAFileOnceAndKeysItByStandardizedPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder must exist, so that the roundabout path used later names the same file on disk.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString path = dir.filePath(QStringLiteral("My Look.v2.cube"));
    ASSERT_TRUE(writeText(path, tableText().toUtf8()));
    // Loading works on a const service even though it fills the cache.
    const CubeLUTService service;
    const ParsedCubeLUT first = service.loadCubeLUT(path);
    // Only the last suffix is dropped from the file name, so the earlier dot stays in the title.
    EXPECT_EQ(first.title, QStringLiteral("My Look.v2"));
    // Changed on disk, then loaded through "." and ".." components: the cached table comes back.
    ASSERT_TRUE(writeText(path, QByteArray("LUT_3D_SIZE 1\n")));
    // The file now holds a size that the parser refuses, so an equal table can only come from the
    // cache. The count of 1 then shows that both spellings share one key.
    EXPECT_EQ(service.loadCubeLUT(dir.path() + QStringLiteral("/sub/./../My Look.v2.cube")), first);
    EXPECT_EQ(service.cachedTableCount(), 1);
    // A new service reads the file again and sees the change.
    EXPECT_THROW(CubeLUTService().loadCubeLUT(path), CubeLUTError);
}

TEST(CubeLUTServiceTest, UnreadableFilesAndFailedLoadsLeaveTheCacheAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CubeLUTService service;
    ASSERT_TRUE(writeText(dir.filePath(QStringLiteral("good.cube")), tableText().toUtf8()));
    // One good table is loaded first, so the final count of 1 shows that failures neither add an
    // entry nor clear the cache.
    service.loadCubeLUT(dir.filePath(QStringLiteral("good.cube")));

    const QByteArray latin1 = QByteArray("TITLE \"Caf\xE9\"\n") + tableText().toLatin1();  // not UTF-8
    ASSERT_TRUE(writeText(dir.filePath(QStringLiteral("latin1.cube")), latin1));
    ASSERT_TRUE(writeText(dir.filePath(QStringLiteral("short.cube")), tableText(5).toUtf8()));
    // The length is given because the data contains zero bytes; without it the array would end at
    // the first one.
    ASSERT_TRUE(
        writeText(dir.filePath(QStringLiteral("binary.cube")), QByteArray("\x89PNG\r\n\x1a\n\0\0\xff\xfe", 12)));
    {
        // Larger than any table can be: refused before it is read (a sparse file, so cheap to make).
        QFile big(dir.filePath(QStringLiteral("big.cube")));
        // One byte over the limit is enough to be refused. The enclosing block closes the file
        // before the service tries to load it.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(kCubeLUTMaxFileBytes + 1));
    }
    const QString unreadable = QStringLiteral("Could not read .cube LUT file.");
    // /dev/zero never reaches an end, so reading it to the end would not return. The short file is
    // readable, so its parser error must come through unchanged and not be replaced by the general
    // one.
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.cube")), unreadable},
        {dir.path(), unreadable},
        {QStringLiteral("/dev/zero"), unreadable},
        {dir.filePath(QStringLiteral("latin1.cube")), unreadable},
        {dir.filePath(QStringLiteral("binary.cube")), unreadable},
        {dir.filePath(QStringLiteral("big.cube")), unreadable},
        {dir.filePath(QStringLiteral("short.cube")),
         QStringLiteral("Incomplete .cube LUT entries: expected 8, found 5.")},
    };
    for (const auto& c : cases) {
        try {
            service.loadCubeLUT(c.path);
            // This records the failure without leaving the loop, so the remaining paths are still
            // tried.
            ADD_FAILURE() << c.path.toStdString();
        } catch (const CubeLUTError& error) {
            EXPECT_EQ(error.description(), c.error) << c.path.toStdString();
        }
    }
    EXPECT_EQ(service.cachedTableCount(), 1);
}

TEST(CubeLUTServiceTest, TheSeventeenthTableEmptiesTheCacheFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CubeLUTService service;
    for (int i = 0; i < 17; ++i) {
        const QString path = dir.filePath(QStringLiteral("t%1.cube").arg(i));
        ASSERT_TRUE(writeText(path, tableText().toUtf8()));
        service.loadCubeLUT(path);
        // The count climbs to 16 at index 15. At index 16 the full cache is emptied before the new
        // table is stored, leaving 1.
        EXPECT_EQ(service.cachedTableCount(), i < 16 ? i + 1 : 1) << i;
    }
}

TEST(CubeLUTServiceTest, ApplyMixesWithTheInputByIntensity) {
    const CubeLUTService service;
    const ParsedCubeLUT invert = invertingTable();
    const QImage image = TestImages::makeSolid(4, 3, QColor(51, 102, 153));
    // An equal cacheKey means the very same image data came back, not merely equal pixels.
    // Intensities at or close to zero, negative ones and NaN all count as no effect.
    for (const double nothing : {0.0, -1.0, 0.001, std::nan("")})
        EXPECT_EQ(service.apply(invert, nothing, image).cacheKey(), image.cacheKey()) << nothing;
    // Values above 1 are capped, and 0.9995 is near enough to count as full. The inverse of 51,
    // 102, 153 is 204, 153, 102.
    for (const double full : {1.0, 7.0, 0.9995}) {
        const QImage graded = service.apply(invert, full, image);
        EXPECT_EQ(graded.size(), image.size());
        EXPECT_EQ(TestImages::pixelAt(graded, 2, 1), QColor(204, 153, 102)) << full;
    }
    // Halfway between 51 and 204 is 127.5, and so is halfway between 102 and 153. Each channel may
    // round either way, hence the tolerance of 1.
    const QColor half = TestImages::pixelAt(service.apply(invert, 0.5, image), 0, 0);
    EXPECT_TRUE(TestImages::colorsClose(half, QColor(128, 128, 128), 1)) << half.name().toStdString();
    // A table that is not well formed changes nothing.
    ParsedCubeLUT broken = invert;
    // Sixteen bytes are one entry, so seven remain where dimension 2 needs eight.
    broken.cubeData.chop(16);
    EXPECT_EQ(service.apply(broken, 1, image).cacheKey(), image.cacheKey());
}
