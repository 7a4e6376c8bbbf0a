// Saving in place and the single export on the real encoder, over fake rendering.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"
#include "support/FileSizeLimit.h"

namespace {

using SaveExport = OutputFixture;

// The cases share one folder, so each uses its own base name and no save meets a file left by an
// earlier case. The flip gives every save a real edit to write, and its disappearance from the
// adjustments afterwards shows that the edit now lives in the file.
TEST_F(SaveExport, SavesByExtensionAndNeverReplacesWhatItCannotWriteBack) {
    struct Case {
        QString name;
        QString written;  // the file that holds the save afterwards
        bool jpeg;
    };
    const QList<Case> cases = {
        {"a.JPG", "a.JPG", true},   // written back as JPEG, same name
        {"b.png", "b.png", false},  // PNG stays PNG
        {"c.gif", "c.jpg", true},   // a GIF is never flattened over: a new JPEG beside it
        {"d.bmp", "d.jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString source = writePhoto(c.name, 40, 30);
        // Taken before the file is opened, so the later comparison covers opening and editing as
        // well as the save.
        const QByteArray before = digest(source);
        open(source);
        EditAdjustments edit;
        edit.flipHorizontal = true;
        vm().setAdjustments(edit);
        vm().saveInPlace();
        settle();
        EXPECT_EQ(vm().toastMessage().value_or(""), "Changes saved");
        EXPECT_FALSE(vm().toastIsError());
        // The view follows the file that was written. After saving c.gif the current image is
        // c.jpg, so the next edit starts from the saved result.
        EXPECT_EQ(current(), c.written);
        EXPECT_EQ(c.jpeg, isJpeg(photo(c.written)));
        EXPECT_TRUE(vm().undoStack().isEmpty());
        EXPECT_EQ(vm().adjustments(), EditAdjustments());
        // Only a save that went to another name must leave the source bytes alone. a.JPG and b.png
        // are rewritten under their own names, so their digests are expected to change.
        if (c.written != c.name) {
            EXPECT_EQ(digest(source), before) << "the original was replaced";
        }
    }
}

// Both names the save might want are already taken: photo.jpg is the source and photo.png belongs
// to another picture. The numbered name photo-2.png is the first free one, and both existing files
// must keep their bytes.
TEST_F(SaveExport, TransparentResultGoesBesideWithoutReplacingAnExistingPng) {
    const QString jpg = writePhoto("photo.jpg", 40, 30);
    const QString png = writePhoto("photo.png", 40, 30);
    const QByteArray jpgBefore = digest(jpg), pngBefore = digest(png);
    open(jpg);
    BackgroundStudioSettings studio;
    studio.enabled = true;  // transparent fill
    vm().setBgSettings(studio);
    vm().saveInPlace();
    settle();
    EXPECT_EQ(current(), "photo-2.png");
    EXPECT_TRUE(isPng(photo("photo-2.png")));
    EXPECT_EQ(digest(jpg), jpgBefore);
    EXPECT_EQ(digest(png), pngBefore);
    // Comparing the whole listing also catches a temporary file left next to the result.
    EXPECT_EQ(entries(scratch.filePath("photos")), (QStringList{"photo-2.png", "photo.jpg", "photo.png"}));
}

TEST_F(SaveExport, FailedWriteKeepsTheOriginalAndLeavesNothingBehind) {
    const QString source = writePhoto("full.jpg", 300, 200);
    const QByteArray before = digest(source);
    open(source);
    vm().setAdjustments([] {
        EditAdjustments e;
        e.flipVertical = true;
        return e;
    }());
    {
        // The limit lasts only for this block, so the checks below run without it. There is no
        // settle after the save, so the error must be reported by the time saveInPlace returns.
        FileSizeLimit disk(512);
        vm().saveInPlace();
    }
    EXPECT_TRUE(vm().toastIsError());
    EXPECT_EQ(digest(source), before);
    // The source is the folder's single entry, so neither a partial file nor a temporary one
    // survives the failed write.
    EXPECT_EQ(entries(scratch.filePath("photos")), QStringList{"full.jpg"});
    EXPECT_FALSE(vm().undoStack().size() > 0 && vm().adjustments() == EditAdjustments()) << "state changed";
}

TEST_F(SaveExport, FailedFullRenderIsAnErrorAndWritesNothing) {
    const QString source = writePhoto("r.jpg");
    const QByteArray before = digest(source);
    open(source);
    // Set after opening, so that the failure hits the save and the export rather than the loading
    // of the picture.
    rendering->renderFails = true;
    vm().saveInPlace();
    EXPECT_TRUE(vm().toastIsError());
    vm().performExportSavePanel();
    // The render comes before the question for a file name. When it fails, the panel is never
    // shown and the user is not asked to name a file that cannot be written.
    EXPECT_TRUE(savePanels->proposed.isEmpty());
    EXPECT_EQ(digest(source), before);
}

// The picture is 4:3, so with the lock on the other side follows as height = width × 3 / 4. The
// cases run in order on the same options, and the unlocked check below depends on the height the
// last one leaves.
TEST_F(SaveExport, SheetSizesFollowTheRenderingUnderTheLock) {
    open(writePhoto("s.jpg", 400, 300));
    vm().presentExportSheet();
    EXPECT_TRUE(vm().showExportSheet());
    EXPECT_EQ(vm().exportOptions().targetWidth, 400);
    EXPECT_EQ(vm().exportOptions().targetHeight, 300);
    struct Case {
        bool width;
        int typed;
        qint64 w, h;
    };
    // Width 100 gives height 75. Width 10 is raised to 16, and the height, which would be 12, is
    // raised to 16 as well, so the ratio gives way to the minimum. Width 20000 is cut to 16000 and
    // the height follows to 12000. Height 150 gives width 200.
    for (const Case& c : {Case{true, 100, 100, 75}, Case{true, 10, 16, 16}, Case{true, 20000, 16000, 12000},
                          Case{false, 150, 200, 150}}) {
        if (c.width)
            vm().updateExportWidth(c.typed);
        else
            vm().updateExportHeight(c.typed);
        EXPECT_EQ(vm().exportOptions().targetWidth, c.w) << c.typed;
        EXPECT_EQ(vm().exportOptions().targetHeight, c.h) << c.typed;
    }
    ImageExportOptions unlocked = vm().exportOptions();
    unlocked.lockAspectRatio = false;
    vm().setExportOptions(unlocked);
    vm().updateExportWidth(333);
    // With the lock off the height stays at the 150 set by the last case; a locked width of 333
    // would have moved it to about 250.
    EXPECT_EQ(vm().exportOptions().targetHeight, 150);
    // Typing never rendered the same edit state twice.
    EXPECT_EQ(vm().fullResolutionRenderCount(), 1);
}

// The test moves a fake clock and runs worker jobs by hand, so it can stop between the end of the
// pause, the encode and the delivery of its result.
TEST_F(SaveExport, EstimateEncodesOnceAfterThePauseAndDropsSupersededResults) {
    open(writePhoto("e.jpg", 64, 48));
    EXPECT_EQ(vm().estimatedExportSizeText(), "…");
    vm().presentExportSheet();
    scheduler->advance(40);
    vm().recomputeExportEstimate();
    scheduler->advance(40);
    vm().recomputeExportEstimate();
    EXPECT_EQ(vm().estimatedExportSizeText(), "…");
    // Each request restarts the pause of 120. The last one came at 80, so nothing may be encoded
    // at 199 and exactly one job must be waiting at 200.
    scheduler->advance(119);
    EXPECT_EQ(scheduler->detachedWaiting(), 0u) << "encoded before the pause ended";
    scheduler->advance(1);
    EXPECT_EQ(scheduler->detachedWaiting(), 1u) << "one encode for the burst";
    settle();
    EXPECT_TRUE(vm().estimatedExportSizeText().endsWith("bytes") || vm().estimatedExportSizeText().endsWith("KB"))
        << vm().estimatedExportSizeText().toStdString();

    // An encode that a newer request overtook publishes nothing.
    vm().recomputeExportEstimate();
    // This ends the pause and leaves an encode for the old options waiting. The newer request must
    // arrive before that job runs, or nothing would be overtaken.
    scheduler->advance(120);
    ImageExportOptions png = vm().exportOptions();
    png.format = ImageExportFormat::png;
    vm().setExportOptions(png);
    vm().recomputeExportEstimate();
    // Only the old job and its delivery run here. The clock does not move, so the newer request is
    // still in its pause and the text has to stay at the placeholder.
    scheduler->runOneDetached();
    scheduler->runPosted();
    EXPECT_EQ(vm().estimatedExportSizeText(), "…");

    // Changing the background makes a new edit state, so the render kept for the old one cannot
    // serve and the failing renderer is really asked. The dash appears without the clock moving.
    vm().setBgSettings([] {
        BackgroundStudioSettings s;
        s.enabled = true;
        return s;
    }());
    rendering->renderFails = true;
    vm().recomputeExportEstimate();
    EXPECT_EQ(vm().estimatedExportSizeText(), "—");
}

TEST_F(SaveExport, PanelExportProposesTheNameAndClosesTheSheetOnlyOnSuccess) {
    open(writePhoto("photo.jpg", 40, 30));
    vm().presentExportSheet();
    ImageExportOptions png = vm().exportOptions();
    png.format = ImageExportFormat::png;
    vm().setExportOptions(png);

    // The folder does not exist, so the panel is answered but the write fails. The sheet stays
    // open and the chosen options are still there for another try.
    savePanels->answer = scratch.filePath("missing-folder/out.png");
    vm().performExportSavePanel();
    settle();
    // The proposal joins the source's base name, the suffix -edited and the extension of the
    // chosen format, not of the source: photo.jpg exported as PNG gives photo-edited.png.
    EXPECT_EQ(savePanels->proposed.last(), "photo-edited.png");
    EXPECT_EQ(savePanels->allowed, QStringList{"png"});
    EXPECT_TRUE(vm().toastIsError());
    EXPECT_TRUE(vm().showExportSheet());

    savePanels->answer = scratch.filePath("out.png");
    vm().performExportSavePanel();
    settle();
    EXPECT_FALSE(vm().toastIsError());
    EXPECT_EQ(vm().toastMessage().value_or(""), "Image exported successfully: out.png");
    EXPECT_FALSE(vm().showExportSheet());
    EXPECT_TRUE(isPng(scratch.filePath("out.png")));

    // No answer means the panel was cancelled. The earlier success message is removed first, since
    // it would otherwise look like a message from this attempt.
    savePanels->answer = std::nullopt;
    vm().setToastMessage(std::nullopt);
    vm().performExportSavePanel();
    settle();
    EXPECT_FALSE(vm().toastMessage().has_value());
}

}  // namespace

namespace {

// An edit is no request to lose the capture facts: a save in place keeps the source's metadata.
TEST_F(SaveExport, SaveInPlaceKeepsTheCameraFacts) {
    const QString path = photo("camera.jpg");
    ASSERT_TRUE(TestImages::writeJpegWithExif(path, TestImages::makeGradient(40, 30), "Kest X", true));
    open(path);
    const std::optional<QString> camera = vm().metadata().cameraModel;
    // Without this check, a model missing both before and after the save would compare equal and
    // the test would pass on nothing.
    ASSERT_TRUE(camera.has_value());
    vm().setAdjustments([] {
        EditAdjustments e;
        e.flipHorizontal = true;
        return e;
    }());
    vm().saveInPlace();
    settle();
    EXPECT_EQ(vm().toastMessage().value_or(""), "Changes saved");
    EXPECT_EQ(vm().metadata().cameraModel, camera);
}

}  // namespace
