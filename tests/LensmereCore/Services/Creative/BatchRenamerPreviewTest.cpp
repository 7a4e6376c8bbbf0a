/*
 * Checks what a rename preview costs and what it plans, without executing a rename. A stub
 * inspector stands in for real metadata and puts its running call count into the camera model, so
 * the proposed names show which read they came from. The tests compare that with the renamer's own
 * read counter, then look at conflict flags and destination paths for files in a temporary folder.
 */
#include "LensmereCore/Services/Creative/BatchRenamer.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>

namespace {

// Reports a camera named after how often it was asked, so a test sees whether a preview read the file again.
struct CountingInspector {
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    BatchRenamer::MetadataInspector inspector() const {
        // The lambda holds its own copy of the shared pointer, so the counter outlives a temporary
        // CountingInspector, as used in the later tests.
        return [reads = reads](const QString&) {
            ExifMetadataReport report = ExifMetadataReport::empty;
            report.captureDate = QStringLiteral("2024:05:06 07:08:09");
            report.cameraModel = QStringLiteral("Cam%1").arg(++*reads);
            return report;
        };
    }
};

BatchRenameRule rule(const QString& pattern) {
    return BatchRenameRule(pattern, 1, {}, {}, RenameCaseTransform::keep);
}

}  // namespace

TEST(BatchRenamerPreviewTest, MetadataIsReadOncePerFileVersion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.jpg");
    const QString b = dir.filePath("b.jpg");
    ASSERT_TRUE(TestImages::writeBytes(a, "a"));
    ASSERT_TRUE(TestImages::writeBytes(b, "b"));
    CountingInspector counting;
    const BatchRenamer renamer(counting.inspector());

    const QList<BatchRenamePlanItem> first = renamer.preview({a, b}, rule("{date}_{camera}"));
    ASSERT_EQ(first.size(), 2);
    EXPECT_TRUE(first[0].proposedName.startsWith(QStringLiteral("20240506_Cam")));
    EXPECT_EQ(renamer.metadataReads(), 2);

    // Later keystrokes over the same files read nothing, and name them as before.
    const QList<BatchRenamePlanItem> again = renamer.preview({a, b}, rule("{camera}-{date}-{index}"));
    EXPECT_EQ(renamer.metadataReads(), 2);
    // Both sides reduce to the camera part: "Cam1-20240506-1.jpg" gives "Cam1" plus ".jpg", and
    // "20240506_Cam1.jpg" gives "Cam1.jpg". A repeated read would have raised the number.
    EXPECT_EQ(again[0].proposedName.section('-', 0, 0) + ".jpg", first[0].proposedName.section('_', 1));
    // A pattern without metadata tokens asks for nothing.
    renamer.preview({a, b}, rule("{name}_{index:03}"));
    EXPECT_EQ(renamer.metadataReads(), 2);

    // A file changed on disk is read again; the other is not.
    QFile file(b);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Only the modification time moves; the content and size stay the same, so the time alone has
    // to mark the cached entry as stale. A whole hour keeps the difference clear of coarse file
    // system timestamps.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    const QList<BatchRenamePlanItem> changed = renamer.preview({a, b}, rule("{camera}"));
    EXPECT_EQ(renamer.metadataReads(), 3);
    // Two reads came before, so the third one, for b, yields Cam3.
    EXPECT_EQ(changed[1].proposedName, QStringLiteral("Cam3.jpg"));

    // A file that is gone is never taken from the cache.
    ASSERT_TRUE(QFile::remove(a));
    renamer.preview({a, b}, rule("{camera}"));
    renamer.preview({a, b}, rule("{camera}"));
    // Each of the two previews reads the missing a again while b stays cached: 3 + 2 = 5.
    EXPECT_EQ(renamer.metadataReads(), 5);
}

TEST(BatchRenamerPreviewTest, NamesTakenOutsideTheBatchAreFoundWhateverTheyAre) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("a.jpg");
    ASSERT_TRUE(TestImages::writeBytes(a, "a"));
    ASSERT_TRUE(TestImages::writeBytes(dir.filePath("taken.jpg"), "t"));
    // The link's target does not exist, so a check that follows links would call this name free.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling.jpg")));
    const BatchRenamer renamer(CountingInspector().inspector());
    for (const char* taken : {"taken", "dangling"})
        EXPECT_TRUE(renamer.preview({a}, rule(QString::fromLatin1(taken)))[0].hasConflict) << taken;
    EXPECT_FALSE(renamer.preview({a}, rule("free"))[0].hasConflict);
    EXPECT_FALSE(renamer.preview({a}, rule("A"))[0].hasConflict) << "letter case counts here";
}

TEST(BatchRenamerPreviewTest, PathsThatAreNotCleanPlanTheSameMoves) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const QString a = dir.filePath("a.jpg");
    ASSERT_TRUE(TestImages::writeBytes(a, "a"));
    // With start index 1, "{name}_{index}" turns a.jpg into a_1.jpg, so every spelling below must
    // meet this file.
    ASSERT_TRUE(TestImages::writeBytes(dir.filePath("a_1.jpg"), "taken"));
    const BatchRenamer renamer(CountingInspector().inspector());
    const QString folder = dir.path();
    for (const QString& spelling : {a, folder + "/./a.jpg", folder + "//a.jpg", folder + "/sub/../a.jpg"}) {
        const BatchRenamePlanItem item = renamer.preview({spelling}, rule("{name}_{index}"))[0];
        EXPECT_EQ(item.destinationURL, dir.filePath("a_1.jpg")) << spelling.toStdString();
        EXPECT_TRUE(item.hasConflict) << spelling.toStdString();
    }
}
