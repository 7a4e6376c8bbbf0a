/*
 * Checks the texts, identity and hashing of an image's file facts, then repeats the number texts
 * under a German locale. The plain cases fix the expected wording first; the locale case then
 * shows that the same numbers, a GPS text and edit JSON don't pick up decimal commas or grouping
 * dots. Locale is process-wide state, so a guard object switches it and puts it back for the tests
 * that follow.
 */
#include "LensmereCore/Models/ImageDocumentInfo.h"

#include "KestKit/Utilities/KestJSONWriter.h"
#include "LensmereCore/Models/EditAdjustments.h"
#include "LensmereCore/Models/ExifMetadataReport.h"

#include <gtest/gtest.h>
#include <QHash>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QTimeZone>
#include <clocale>
#include <limits>

namespace {

// Fills in only the fields the text checks need; the rest keep their defaults. The byte count
// comes last and may be omitted.
ImageDocumentInfo infoOfSize(qint64 width, qint64 height, qint64 bytes = 0) {
    return ImageDocumentInfo{.url = QStringLiteral("/photos/a.jpg"),
                             .fileName = QStringLiteral("a.jpg"),
                             .fileExtension = QStringLiteral("JPG"),
                             .fileSizeBytes = bytes,
                             .pixelWidth = width,
                             .pixelHeight = height};
}

// Restores the C and Qt locales however the test ends.
class GermanLocale {
public:
    GermanLocale() : previousQt_(QLocale()) {
        // A null name only queries the locale. The returned pointer may be overwritten by the next
        // setlocale call, so the text is copied into a string before switching.
        const char* current = std::setlocale(LC_ALL, nullptr);
        previousC_ = current ? current : "C";
        // setlocale returns null and changes nothing when the locale isn't installed. The Qt
        // default is switched either way, so active_ reports on the C side only.
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanLocale() {
        std::setlocale(LC_ALL, previousC_.c_str());
        QLocale::setDefault(previousQt_);
    }
    bool active() const { return active_; }

private:
    std::string previousC_;
    QLocale previousQt_;
    bool active_ = false;
};

}  // namespace

TEST(ImageDocumentInfo, DimensionAndMegapixelTexts) {
    EXPECT_EQ(infoOfSize(4032, 3024).dimensionsText(), QStringLiteral(u"4032 \u00D7 3024"));
    // 4032 × 3024 is 12,192,768 pixels, which rounds to 12.2 million.
    EXPECT_EQ(infoOfSize(4032, 3024).megapixelsText(), QStringLiteral("12.2 MP"));
    EXPECT_EQ(infoOfSize(0, 0).dimensionsText(), QStringLiteral(u"0 \u00D7 0"));
    EXPECT_EQ(infoOfSize(0, 0).megapixelsText(), QStringLiteral("0.0 MP"));
    EXPECT_EQ(infoOfSize(1920, 1080).megapixelsText(), QStringLiteral("2.1 MP"));
    // A product beyond the 64-bit range still gives a text.
    const qint64 huge = std::numeric_limits<qint64>::max();
    EXPECT_TRUE(infoOfSize(huge, huge).megapixelsText().endsWith(QStringLiteral(" MP")));
    // One negative side must give a negative text, so the sign has to survive a product this
    // large.
    EXPECT_TRUE(infoOfSize(huge, -huge).megapixelsText().startsWith(QLatin1Char('-')));
}

TEST(ImageDocumentInfo, FileSizesAreWordedInDecimalUnits) {
    // Bytes and KB show no decimals, MB up to one, and GB and above up to two, with trailing zeros
    // dropped: 1,200,000,000 gives "1.2 GB". The unit is settled after rounding, so 999,499 stays
    // at 999 KB while 999,500 would read 1000 KB and becomes 1 MB.
    const std::pair<qint64, const char*> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1234, "1 KB"},
        {1500, "2 KB"},
        {2500, "2 KB"},  // halves go to the even figure
        {12345, "12 KB"},
        {999499, "999 KB"},
        {999500, "1 MB"},  // rounds up into the next unit
        {1000000, "1 MB"},
        {1234567, "1.2 MB"},
        {2400000, "2.4 MB"},
        {1234567890, "1.23 GB"},
        {1200000000, "1.2 GB"},
        {1000000000000, "1 TB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
        {-1234567, "-1.2 MB"},
        {std::numeric_limits<qint64>::min(), "-9.22 EB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(ImageDocumentInfo::formatByteCount(bytes), QString::fromUtf8(text)) << bytes;
    }
    EXPECT_EQ(infoOfSize(1, 1, 2400000).formattedFileSize(), QStringLiteral("2.4 MB"));
}

TEST(ImageDocumentInfo, IdentityEqualityAndHashingCoverEveryField) {
    ImageDocumentInfo a = infoOfSize(10, 20, 30);
    a.frameCount = 3;
    a.modifiedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    EXPECT_EQ(a.id(), QStringLiteral("/photos/a.jpg"));
    // Three frames count as animated, while the single frame set on b below does not.
    EXPECT_TRUE(a.isAnimated());
    ImageDocumentInfo b = a;
    EXPECT_EQ(a, b);
    // Equal values must hash equally, or QSet and QHash lookups would miss them.
    EXPECT_EQ(qHash(a), qHash(b));
    b.frameCount = 1;
    EXPECT_FALSE(b.isAnimated());
    EXPECT_NE(a, b);
    b = a;
    b.colorProfile = QString();  // present but empty differs from absent
    EXPECT_NE(a, b);
    // Unequal values may legally share a hash; this pins that the hash takes in whether the
    // optional is present.
    EXPECT_NE(qHash(a), qHash(b));
    b = a;
    b.modifiedAt.reset();
    EXPECT_NE(a, b);
    // Dropping the duplicate relies on both qHash and equality.
    QSet<ImageDocumentInfo> set{a, a};
    EXPECT_EQ(set.size(), 1);
}

// Texts and JSON numbers must read the same whatever the user's locale.
TEST(ModelTexts, GermanLocaleChangesNoNumberText) {
    GermanLocale german;
    // Without the locale the C side would stay unchanged and the checks below would prove less, so
    // the test fails instead of passing quietly.
    ASSERT_TRUE(german.active()) << "the de_DE.UTF-8 locale is not installed";
    EXPECT_EQ(infoOfSize(4032, 3024).megapixelsText(), QStringLiteral("12.2 MP"));
    EXPECT_EQ(ImageDocumentInfo::formatByteCount(1234567), QStringLiteral("1.2 MB"));
    EXPECT_EQ(ImageDocumentInfo::formatByteCount(1234567890), QStringLiteral("1.23 GB"));
    EXPECT_EQ(ImageDocumentInfo::formatByteCount(999), QStringLiteral("999 bytes"));
    // German grouping would turn 12345 into "12.345".
    EXPECT_EQ(infoOfSize(12345, 67890).dimensionsText(), QStringLiteral(u"12345 \u00D7 67890"));

    ExifMetadataReport report;
    report.latitude = 41.0082376;
    report.longitude = -28.9783589;
    EXPECT_EQ(report.gpsFormatted(), QStringLiteral("41.00824, -28.97836"));

    EditAdjustments edit;
    edit.exposure = 0.45;
    // Seven digits would expose grouping separators. The round trip below also shows that the
    // count isn't reduced to a single full turn.
    edit.quarterTurns = 1234567;
    const QByteArray json = KestJSONWriter::compact(edit.toJson());
    // A decimal comma here would make the JSON invalid.
    EXPECT_TRUE(json.contains("\"exposure\":0.45")) << json.constData();
    EXPECT_TRUE(json.contains("\"quarterTurns\":1234567")) << json.constData();
    EXPECT_EQ(EditAdjustments::fromJson(QJsonDocument::fromJson(json).object()), edit);
}
