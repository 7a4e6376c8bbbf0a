// The image tools and the metadata editor: real vision, barcode and metadata services over fake
// rendering, on generated images.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"

#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "support/RecognitionImages.h"
#include "support/TestMetadata.h"

namespace {

using ToolsMetadata = OutputFixture;

// One eyedropper serves two purposes that end differently: sampling copies the colour and stays
// active for the next pick, while picking a key colour switches it off and starts a cut-out.
TEST_F(ToolsMetadata, EyedropperCopiesUpperCaseHexAndPicksAnOpaqueKeyColour) {
    QImage image(20, 10, QImage::Format_RGBA8888);
    image.fill(QColor(0x1a, 0xbc, 0xfe));
    // Only this corner pixel differs, so the two samples below also show that the coordinates
    // reach the intended place.
    image.setPixelColor(0, 0, QColor(200, 100, 50, 128));  // half transparent
    const QString path = photo("key.png");
    ASSERT_TRUE(TestImages::writeImage(path, image));
    open(path);
    // Both modes are switched on first, so that the checks below can see the eyedropper turn them
    // off.
    vm().setIsCropMode(true);
    vm().setIsCompareMode(true);
    vm().startEyedropper(EditorViewModel::EyedropperPurpose::sampleColor);
    EXPECT_TRUE(vm().isEyedropperActive());
    EXPECT_FALSE(vm().isCropMode());
    EXPECT_FALSE(vm().isCompareMode());
    // Positions are fractions of the picture, not pixels. In this 20 by 10 image 0.9, 0.9 falls
    // near the lower right corner, well away from the special pixel at 0, 0.
    vm().sampleColorAt(0.9, 0.9);
    EXPECT_EQ(clipboard->text(), "#1ABCFE");
    EXPECT_EQ(clipboard->writes, 1);
    EXPECT_EQ(vm().toastMessage().value_or(""), "#1ABCFE copied");
    EXPECT_TRUE(vm().isEyedropperActive());

    vm().startEyedropper(EditorViewModel::EyedropperPurpose::pickBackgroundKeyColor);
    EXPECT_TRUE(vm().isEyedropperActive());
    vm().sampleColorAt(0, 0);
    EXPECT_FALSE(vm().isEyedropperActive());
    const RGBAColor key = vm().bgSettings().colorKeyTarget;
    // The tolerance of 0.02 is about five steps of 255, so the colour may be slightly rounded on
    // its way through the half-transparent pixel.
    EXPECT_NEAR(key.r, 200 / 255.0, 0.02);
    EXPECT_NEAR(key.g, 100 / 255.0, 0.02);
    EXPECT_NEAR(key.b, 50 / 255.0, 0.02);
    // The sampled pixel has an alpha of about 0.5, but the key is stored as fully opaque.
    EXPECT_EQ(key.a, 1.0);
    EXPECT_EQ(vm().bgSettings().engine, BackgroundCutoutEngine::colorKeyMagic);
    // Picking the colour starts the background job by itself. The studio counts as enabled once
    // the result has landed, and the transparent fill then moves the export format to PNG, which
    // can hold alpha.
    EXPECT_TRUE(vm().isProcessingAI());
    settle();
    EXPECT_FALSE(vm().isProcessingAI());
    EXPECT_TRUE(vm().bgSettings().enabled);
    EXPECT_EQ(vm().exportOptions().format, ImageExportFormat::png);

    // Starting the same purpose twice works as a toggle, so the second call turns the eyedropper
    // off.
    vm().startEyedropper(EditorViewModel::EyedropperPurpose::sampleColor);
    vm().startEyedropper(EditorViewModel::EyedropperPurpose::sampleColor);
    EXPECT_FALSE(vm().isEyedropperActive());
}

// The job has two stages that the test separates: the worker computes the mask, then a posted step
// applies it on the GUI side. Changes of image are tested in the gap between them.
TEST_F(ToolsMetadata, CutOutLandsOnlyOnItsOwnImageAndAlwaysClearsTheBusyFlag) {
    const QString first = writePhoto("one.jpg", 40, 30), second = writePhoto("two.jpg", 40, 30);
    open(first);
    BackgroundStudioSettings fill;
    fill.fillStyle = BackgroundFillStyle::studioWhite;
    vm().setBgSettings(fill);
    vm().applyOrRecomputeBackgroundStudio();
    // Starting the job computes nothing on the calling thread; the mask appears in the log only
    // once the worker has run.
    EXPECT_EQ(rendering->log.count("mask"), 0);
    scheduler->runOneDetached();
    EXPECT_EQ(rendering->log.count("mask"), 1) << "same-sized sources share one mask";
    settle();
    EXPECT_TRUE(vm().bgSettings().enabled);
    EXPECT_EQ(vm().exportOptions().format, ImageExportFormat::jpeg) << "only the transparent fill switches to PNG";
    EXPECT_EQ(vm().undoStack().size(), 1);

    vm().applyOrRecomputeBackgroundStudio();
    // The worker has finished but its result is not applied yet. Opening the second picture now
    // makes that result stale: it must not enable the background or add an undo step there, yet
    // the busy flag still has to be cleared.
    scheduler->runOneDetached();
    vm().openURLs({second});  // the user moves on before the result lands
    settle();
    EXPECT_FALSE(vm().isProcessingAI());
    EXPECT_FALSE(vm().bgSettings().enabled);
    EXPECT_TRUE(vm().undoStack().isEmpty());

    rendering->maskThrows = true;
    vm().applyOrRecomputeBackgroundStudio();
    settle();
    EXPECT_TRUE(vm().toastIsError());
    // The text of the renderer's error reaches the user unchanged, and the background stays off.
    EXPECT_EQ(vm().toastMessage().value_or(""), "no subject");
    EXPECT_FALSE(vm().bgSettings().enabled);
}

// The cut-out's worker composites the preview with the mask, so the landing's refresh on the GUI
// thread only swaps the picture; a later change of the background composites afresh.
TEST_F(ToolsMetadata, CutOutCompositesOnItsWorkerAndTheLandingReusesIt) {
    open(writePhoto("one.jpg", 40, 30));
    BackgroundStudioSettings fill;
    fill.fillStyle = BackgroundFillStyle::studioWhite;
    vm().setBgSettings(fill);
    vm().applyOrRecomputeBackgroundStudio();
    scheduler->runOneDetached();
    // The log entry gives the picture size and then the mask size. At 40 by 30 the preview is as
    // large as the source, so the mask fits without scaling.
    EXPECT_EQ(rendering->log.count("composite 40x30 mask 40x30"), 1);
    // Cleared between the worker and the landing, so that any composite found afterwards was made
    // by the landing.
    rendering->log.clear();
    settle();
    ASSERT_TRUE(vm().bgSettings().enabled);
    EXPECT_EQ(rendering->log.filter("composite").size(), 0) << rendering->log.join('\n').toStdString();
    EXPECT_TRUE(LoggingPreviewRendering::passed(vm().renderedDisplayImage(), LoggingPreviewRendering::compositeStep));

    // A different fill makes the worker's composite out of date, so exactly one new composite is
    // expected, now in the refresh itself.
    BackgroundStudioSettings other = vm().bgSettings();
    other.fillStyle = BackgroundFillStyle::transparent;
    vm().setBgSettings(other);
    vm().refreshPreview();
    EXPECT_EQ(rendering->log.filter("composite").size(), 1);
    EXPECT_TRUE(LoggingPreviewRendering::passed(vm().renderedDisplayImage(), LoggingPreviewRendering::compositeStep));
}

// Trimming turns the current result into a new source, held as a full-size image and a smaller
// preview. There is no settle, so all of it is in place when the call returns.
TEST_F(ToolsMetadata, TrimBakesTheEditsAndMakesAnEighteenHundredPreview) {
    open(writePhoto("wide.png", 2000, 1500));
    vm().setAdjustments([] {
        EditAdjustments e;
        e.flipHorizontal = true;
        return e;
    }());
    vm().setAnnotations({AnnotationItem{}});
    vm().autoTrimTransparentBorders();
    EXPECT_EQ(vm().toastMessage().value_or(""), "2000 × 1500 px");
    EXPECT_EQ(vm().trimmedSourceCG().size(), QSize(2000, 1500));
    // The longer side of the preview is limited to 1800: 2000 becomes 1800, a factor of 0.9, and
    // 1500 becomes 1350.
    EXPECT_EQ(vm().trimmedPreviewCG().size(), QSize(1800, 1350));
    // The flip is now part of the pixels. If it stayed in the adjustments, the next render would
    // flip the picture back.
    EXPECT_EQ(vm().adjustments(), EditAdjustments());
    EXPECT_TRUE(vm().annotations().isEmpty());
    EXPECT_EQ(vm().undoStack().size(), 1);

    // Undo brings back the untrimmed picture with the edits it had; redo trims again, without
    // applying the edits a second time over the baked picture.
    const qint64 trimmedKey = vm().trimmedSourceCG().cacheKey();
    vm().undo();
    EXPECT_TRUE(vm().trimmedSourceCG().isNull());
    EXPECT_TRUE(vm().adjustments().flipHorizontal);
    EXPECT_EQ(vm().annotations().size(), 1);
    vm().redo();
    // Equal cache keys mean both images share the same pixel data, so redo puts back the stored
    // result instead of an equal-looking copy.
    EXPECT_EQ(vm().trimmedSourceCG().cacheKey(), trimmedKey);
    EXPECT_EQ(vm().adjustments(), EditAdjustments());
    EXPECT_TRUE(vm().annotations().isEmpty());
}

TEST_F(ToolsMetadata, RecognitionNamesNoHardwareAndReportsItsOutcome) {
    const QString page = photo("page.png");
    ASSERT_TRUE(TestImages::writeImage(page, RecognitionImages::makeTextPage({"HELLO LENSMERE", "SECOND LINE"}, 48)));
    open(page);
    vm().runOCRTextRecognition();
    // The progress text must be there before the worker has run, so it is checked before settle.
    EXPECT_EQ(vm().ocrActionSummary().value_or(""), "Recognizing text…");
    settle();
    EXPECT_FALSE(vm().isProcessingAI());
    EXPECT_EQ(vm().extractedOCRLineCount(), 2);
    EXPECT_TRUE(vm().extractedOCRText().contains("HELLO")) << vm().extractedOCRText().toStdString();
    // The comparison stops at the opening bracket, which leaves the details after it free to vary.
    EXPECT_TRUE(vm().ocrActionSummary().value_or("").startsWith("✓ Extracted 2 line(s) ("));
    vm().copyOCRText();
    EXPECT_EQ(clipboard->text(), vm().extractedOCRText());
    EXPECT_EQ(vm().toastMessage().value_or(""), "Text copied to clipboard");

    vm().scanBarcodesInImage();
    EXPECT_EQ(vm().qrActionSummary().value_or(""), "Scanning image for QR & barcodes…");
    settle();
    EXPECT_TRUE(vm().detectedBarcodes().isEmpty());
    EXPECT_TRUE(vm().qrActionSummary().value_or("").endsWith("— 0 QR codes or barcodes found"));
    EXPECT_EQ(vm().toastMessage().value_or(""), "No QR code or barcode detected.");
    // Finding no code is a normal answer and is not shown as an error, while finding no text,
    // further down, is.
    EXPECT_FALSE(vm().toastIsError());

    open(writePhoto("blank.png", 200, 100));
    vm().runOCRTextRecognition();
    settle();
    EXPECT_EQ(vm().ocrActionSummary().value_or(""), "✕ No readable text detected in this image.");
    EXPECT_TRUE(vm().toastIsError());
}

TEST_F(ToolsMetadata, BarcodesAreFound) {
    const QString path = photo("qr.png");
    ASSERT_TRUE(TestImages::writeImage(path, RecognitionImages::makeCode("QRCode", "lensmere", 240, 240)));
    open(path);
    vm().scanBarcodesInImage();
    settle();
    // Must stop the test on failure, because first() may not be called on an empty list.
    ASSERT_EQ(vm().detectedBarcodes().size(), 1);
    EXPECT_EQ(vm().detectedBarcodes().first().payload, "lensmere");
    EXPECT_TRUE(vm().qrActionSummary().value_or("").startsWith("✓ Detected 1 code(s) ("));

    // An edited picture is rendered at full size on the worker, not while the job starts, and the reader gets it.
    EditAdjustments turned = vm().adjustments();
    turned.quarterTurns = 1;
    vm().setAdjustments(turned);
    // The counter is compared before settle, while the job has been started but its work is still
    // outstanding. A render made by the starting call would already have raised it.
    const int rendersBefore = vm().fullResolutionRenderCount();
    vm().scanBarcodesInImage();
    EXPECT_TRUE(vm().isProcessingAI());
    EXPECT_EQ(vm().fullResolutionRenderCount(), rendersBefore) << "nothing rendered on the calling thread";
    settle();
    ASSERT_EQ(vm().detectedBarcodes().size(), 1);
    EXPECT_EQ(vm().detectedBarcodes().first().payload, "lensmere");

    // A reader helper that dies on every pass: the failure is said, and the picture, its edits and
    // its file stay as they were.
    const QByteArray before = digest(path);
    {
        // The variable is set only inside this block, so settle has to be in it too: the job must
        // run while the helper is made to abort. The scan after the block shows that one failed
        // run does not spoil the next.
        const ScopedEnvironment dying("LENSMERE_FAULT_BARCODE_HELPER", "abort");
        vm().scanBarcodesInImage();
        settle();
    }
    EXPECT_FALSE(vm().isProcessingAI());
    EXPECT_EQ(vm().qrActionSummary().value_or(""), "✕ The barcode reader could not read this image.");
    EXPECT_EQ(vm().adjustments().quarterTurns, 1);
    EXPECT_EQ(digest(path), before);
    vm().scanBarcodesInImage();
    settle();
    ASSERT_EQ(vm().detectedBarcodes().size(), 1);
}

// An entry is built from group, label and value. The filter looks in these three, ignores case and
// drops spaces around the query.
TEST_F(ToolsMetadata, FilterSearchesLabelValueAndGroupButNotTheId) {
    ExifMetadataReport report = ExifMetadataReport::empty;
    report.entries = {ExifMetadataReport::Entry("EXIF", "ISO", "200"),
                      ExifMetadataReport::Entry("Camera", "Model", "Kest X"),
                      ExifMetadataReport::Entry("GPS", "Latitude", "41.0")};
    open(writePhoto("m.jpg"));
    // Set after opening, because opening loads the file's own metadata and would replace this
    // report.
    vm().setMetadata(report);
    struct Case {
        QString query;
        int found;
    };
    // A query of spaces counts as empty and keeps all three entries. iso matches a label, kest a
    // value and gps a group, while exif.iso joins a group and a label and so is found in no single
    // field.
    for (const Case& c :
         {Case{"   ", 3}, Case{"iso", 1}, Case{" ISO ", 1}, Case{"kest", 1}, Case{"gps", 1}, Case{"exif.iso", 0}}) {
        vm().setExifSearchText(c.query);
        EXPECT_EQ(vm().filteredMetadataEntries().size(), c.found) << c.query.toStdString();
    }
}

// The fields, the keyword line and the star ratings come from separate places and are merged by
// one save. The result is read back from the file by a new service, so the view model's own state
// cannot hide a failed write.
TEST_F(ToolsMetadata, MetadataWriteSplitsKeywordsTakesTheStarsAndRefusesBadFields) {
    const QString path = photo("meta.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(path, TestImages::makeGradient(32, 24)));
    open(path);
    // The stars are stored by standardized path. This 3 competes with the 5 set in the fields
    // below, and the file must end up with 3.
    vm().setPhotoRatings({{FolderBrowserService::standardizedPath(path), 3}});
    EditableImageMetadata fields = vm().editableMetadata();
    fields.title = "Harbour";
    fields.rating = 5;
    vm().setEditableMetadata(fields);
    // The line is split at commas, each part is trimmed and empty parts are dropped, which leaves
    // a, b and c. After the save the input shows the tidied form.
    vm().setMetadataKeywordsInput(" a ,, b,  ,c ");
    vm().setMetadataDateShiftHours(1.5);
    vm().saveEditedMetadataToFile();
    EXPECT_TRUE(vm().isSavingMetadata());
    EXPECT_EQ(vm().metadataActionSummary().value_or(""), "Writing IPTC/EXIF metadata…");
    settle();
    EXPECT_FALSE(vm().isSavingMetadata());
    const ExifMetadataReport written = ImageMetadataService().inspect(path);
    EXPECT_EQ(written.keywords, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(written.editableSnapshot().rating.value_or(0), 3);
    EXPECT_EQ(vm().metadataKeywordsInput(), "a, b, c");
    // The shift goes back to zero after a successful save; otherwise the next save would move the
    // dates by another 1.5 hours.
    EXPECT_EQ(vm().metadataDateShiftHours(), 0.0);
    EXPECT_EQ(vm().metadataActionSummary().value_or(""),
              QString("✓ Metadata saved (%1 tag(s) verified)").arg(written.entries.size()));
    EXPECT_EQ(vm().toastMessage().value_or(""), "Changes saved");

    const QByteArray before = digest(path);
    // One caption holds a NUL character in the middle and the other is 102400 characters long.
    // Both are refused before a worker job is queued, so the file keeps the bytes of the earlier
    // save.
    for (const QString& bad : {QString("nul") + QChar(0) + "here", QString(100 * 1024, 'x')}) {
        fields.caption = bad;
        vm().setEditableMetadata(fields);
        vm().saveEditedMetadataToFile();
        EXPECT_TRUE(vm().toastIsError());
        EXPECT_TRUE(vm().metadataActionSummary().value_or("").startsWith("✕ "));
        EXPECT_EQ(scheduler->detachedWaiting(), 0u);
    }
    EXPECT_EQ(digest(path), before);
}

TEST_F(ToolsMetadata, AWriteThatEndsAfterTheUserMovedOnLeavesTheNewImageAlone) {
    const QString first = photo("first.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(first, TestImages::makeGradient(32, 24)));
    const QString second = writePhoto("second.jpg");
    open(first);
    vm().setMetadataKeywordsInput("sea");
    vm().saveEditedMetadataToFile();
    // The second picture is opened while the write for the first is still under way. The write
    // keeps the path it started with, so the keyword ends up in first.jpg.
    vm().openURLs({second});
    settle();
    vm().setMetadataKeywordsInput("typed on the second");
    // Settling once more after the typing gives a late result the chance to overwrite the keyword
    // line, which must not happen.
    settle();
    EXPECT_FALSE(vm().isSavingMetadata());
    EXPECT_EQ(vm().metadataKeywordsInput(), "typed on the second");
    EXPECT_EQ(vm().toastMessage().value_or(""), "Changes saved");
    EXPECT_EQ(ImageMetadataService().inspect(first).keywords, QStringList{"sea"});
}

TEST_F(ToolsMetadata, StrippingReportsTheCountTakenBefore) {
    const QString path = photo("gps.jpg");
    ASSERT_TRUE(TestImages::writeJpegWithExif(path, TestImages::makeGradient(32, 24), "Kest X", true));
    open(path);
    // Read before stripping, because the tags are gone afterwards and the summary reports how many
    // there were.
    const qint64 before = vm().metadata().sensitiveTagCount;
    vm().stripExifMetadataNow();
    EXPECT_EQ(vm().exifStripSummary().value_or(""),
              QString("✓ Cleaned %1 sensitive tag(s) — File is now metadata-free").arg(before));
    EXPECT_FALSE(vm().toastIsError());
    EXPECT_EQ(vm().metadataKeywordsInput(), "");

    // This file was never written. The list and index are set directly instead of opening it, so
    // the failure comes from the strip itself.
    vm().setFolderImages({photo("vanished.jpg")});
    vm().setCurrentIndex(0);
    vm().stripExifMetadataNow();
    EXPECT_TRUE(vm().exifStripSummary().value_or("").startsWith("✕ "));
    EXPECT_TRUE(vm().toastIsError());
}

}  // namespace
