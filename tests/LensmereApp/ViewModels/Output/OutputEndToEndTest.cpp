// One session over the real services: edit and save, save a transparent result beside an existing
// PNG, batch-export into the source folder, rename and undo; no original changes unless it was
// the one saved in place.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"

#include <QImageReader>

namespace {

using OutputEndToEnd = OutputFixture;

TEST_F(OutputEndToEnd, EditSaveExportRenameUndoKeepsEveryOriginal) {
    realSeams = true;
    const QString jpg = photo("photo.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(jpg, TestImages::makeGradient(64, 48)));
    const QString png = writePhoto("photo.png", 64, 48);
    const QString other = writePhoto("other.tiff", 48, 64);
    const QString folder = scratch.filePath("photos");
    QHash<QString, QByteArray> originals{{png, digest(png)}, {other, digest(other)}};

    // Edit and save in place: JPEG data under the same name, history cleared.
    open(jpg);
    EditAdjustments edit;
    edit.quarterTurns = 1;
    vm().setAdjustments(edit);
    vm().saveInPlace();
    settle();
    EXPECT_EQ(vm().toastMessage().value_or(""), "Changes saved");
    EXPECT_TRUE(isJpeg(jpg));
    EXPECT_EQ(QImageReader(jpg).size(), QSize(48, 64));
    EXPECT_TRUE(vm().undoStack().isEmpty());
    originals.insert(jpg, digest(jpg));

    // A transparent result goes beside, never over the existing photo.png.
    BackgroundStudioSettings studio;
    studio.enabled = true;
    vm().setBgSettings(studio);
    vm().saveInPlace();
    settle();
    EXPECT_EQ(current(), "photo-2.png");
    EXPECT_TRUE(isPng(photo("photo-2.png")));
    originals.insert(photo("photo-2.png"), digest(photo("photo-2.png")));

    // Batch export into the source folder: new names only.
    vm().setBatchFormat(ImageExportFormat::jpeg);
    vm().executeBatchExport(folder);
    settle();
    EXPECT_TRUE(vm().batchLastResultText().value_or("").startsWith("✓ Exported 4 / 4 images to photos"))
        << vm().batchLastResultText().value_or("").toStdString();
    const QStringList afterBatch = entries(folder);
    EXPECT_EQ(afterBatch.size(), 8) << afterBatch.join(',').toStdString();

    // Rename the listed images and undo.
    vm().setRenameRule(BatchRenameRule("trip_{index:02}", 1, "", "", RenameCaseTransform::keep));
    vm().executeBatchRenameNow();
    settle();
    EXPECT_TRUE(vm().renameResultSummary().value_or("").startsWith("✓ Renamed "));
    EXPECT_TRUE(current().startsWith("trip_")) << current().toStdString();  // the renamed image stays in view
    vm().undoLastBatchRename();
    settle();
    EXPECT_TRUE(vm().renameResultSummary().value_or("").startsWith("✓ Reverted "));
    EXPECT_EQ(entries(folder), afterBatch);

    for (auto it = originals.cbegin(); it != originals.cend(); ++it)
        EXPECT_EQ(digest(it.key()), it.value()) << it.key().toStdString();
    for (const QString& name : entries(folder))
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

}  // namespace
