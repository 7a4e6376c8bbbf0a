/*
 * Checks how a report of optional photo metadata turns into other forms: a coordinate text, an
 * entry id and an editable snapshot. The report marks missing values as absent optionals, while
 * the snapshot carries plain texts, so most cases follow what absence becomes on the way across.
 * Equality on both types is pinned as well, since the other checks compare whole values.
 */
#include "LensmereCore/Models/ExifMetadataReport.h"

#include <gtest/gtest.h>

TEST(ExifMetadataReport, GpsNeedsBothCoordinates) {
    ExifMetadataReport report;
    report.latitude = 41.5;
    EXPECT_FALSE(report.hasGPS());
    EXPECT_EQ(report.gpsFormatted(), std::nullopt);
    // Five decimals round this to zero but the minus sign stays, giving "-0.00000". A tiny value
    // still counts as a coordinate, because presence is tested and not size.
    report.longitude = -0.000004;
    EXPECT_TRUE(report.hasGPS());
    EXPECT_EQ(report.gpsFormatted(), QStringLiteral("41.50000, -0.00000"));
    // Longitude alone is the mirror of the first check, so neither half is enough.
    report.latitude.reset();
    EXPECT_FALSE(report.hasGPS());
}

TEST(ExifMetadataReport, EmptyReportGivesABlankEditableSnapshot) {
    const ExifMetadataReport& empty = ExifMetadataReport::empty;
    EXPECT_FALSE(empty.cameraMake || empty.captureDate || empty.latitude || empty.title || empty.rating);
    EXPECT_TRUE(empty.keywords.isEmpty());
    EXPECT_TRUE(empty.entries.isEmpty());
    EXPECT_EQ(empty.sensitiveTagCount, 0);
    EXPECT_EQ(empty, ExifMetadataReport{});

    const EditableImageMetadata snapshot = empty.editableSnapshot();
    EXPECT_EQ(snapshot, (EditableImageMetadata{}));
    // Absent report texts arrive as empty strings; rating alone keeps the difference between
    // absent and set.
    EXPECT_TRUE(snapshot.title.isEmpty() && snapshot.caption.isEmpty() && snapshot.author.isEmpty() &&
                snapshot.copyright.isEmpty());
    EXPECT_TRUE(snapshot.keywords.isEmpty());
    EXPECT_EQ(snapshot.rating, std::nullopt);
    EXPECT_EQ(snapshot.dateShiftSeconds, 0);
}

TEST(ExifMetadataReport, SnapshotTakesOverTextsKeywordsAndRating) {
    ExifMetadataReport report;
    report.title = QStringLiteral("Harbour");
    report.copyright = QStringLiteral("© A. Writer");
    // The blank keyword must come through: the snapshot copies the list without trimming or
    // filtering it.
    report.keywords = {QStringLiteral("sea"), QStringLiteral(" "), QStringLiteral("boat")};
    report.rating = 4;
    const EditableImageMetadata snapshot = report.editableSnapshot();
    EXPECT_EQ(snapshot, (EditableImageMetadata{.title = QStringLiteral("Harbour"),
                                               .caption = QString(),
                                               .author = QString(),
                                               .copyright = QStringLiteral("© A. Writer"),
                                               .keywords = report.keywords,
                                               .rating = 4,
                                               .dateShiftSeconds = 0}));
}

TEST(ExifMetadataReport, EntryIdIsGroupDotLabel) {
    const ExifMetadataReport::Entry a(QStringLiteral("EXIF"), QStringLiteral("Focal Length"), QStringLiteral("50 mm"));
    const ExifMetadataReport::Entry b(QStringLiteral("EXIF"), QStringLiteral("Focal Length"), QStringLiteral("35 mm"));
    EXPECT_EQ(a.id(), QStringLiteral("EXIF.Focal Length"));
    // The id leaves out the value, so two readings of one tag share it and it can't serve as a
    // unique key.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);  // equality covers the value too
    EXPECT_EQ(a.group(), QStringLiteral("EXIF"));
    EXPECT_EQ(a.label(), QStringLiteral("Focal Length"));
    EXPECT_EQ(a.value(), QStringLiteral("50 mm"));
    ExifMetadataReport report;
    report.entries = {a};
    ExifMetadataReport other = report;
    EXPECT_EQ(report, other);
    other.entries = {b};
    EXPECT_NE(report, other);
}

TEST(EditableImageMetadata, EqualityCoversEveryField) {
    const EditableImageMetadata base{
        .title = QStringLiteral("t"), .keywords = {QStringLiteral("k")}, .dateShiftSeconds = 3600};
    EditableImageMetadata changed = base;
    EXPECT_EQ(base, changed);
    changed.rating = 0;  // present 0 differs from absent
    EXPECT_NE(base, changed);
    changed = base;
    // The half second would be lost in an integer field, and the two values would then compare
    // equal.
    changed.dateShiftSeconds = 3600.5;
    EXPECT_NE(base, changed);
}
