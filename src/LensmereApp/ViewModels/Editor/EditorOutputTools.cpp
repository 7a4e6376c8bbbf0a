// Output's one-shot image tools (background cut-out, trim, text recognition, barcodes, eyedropper,
// copying, stripping metadata) and the metadata editor. Recognition-style jobs run in the
// background with the ticket of the image they started on: a result for an image no longer in view
// is dropped, and its busy flag is still cleared.
#include "LensmereApp/ViewModels/Editor/EditorOutput.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Output/EditorOutputServices.h"
#include "LensmereApp/ViewModels/Output/OutputTexts.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QElapsedTimer>
#include <cmath>

namespace {

// Counted in pixels of the full-size rendering, since the trim works on that and not on the
// preview.
constexpr int kTrimMarginPixels = 10;

// One decimal of a second: 1234 ms reads "1.2s", and anything under 50 ms reads "0.0s".
QString durationText(const QElapsedTimer& timer) {
    return QString::asprintf("%.1fs", double(timer.elapsed()) / 1000.0);
}

// Gives the bare error text by cutting the leading mark off the failure summary. Toasts show it as
// it is, while summaries put the mark back through JobSummary::failure. It relies on that summary
// starting with exactly failureMark.
QString describe(const std::exception_ptr& error) {
    return JobSummary::failure(error).mid(JobSummary::failureMark.size());
}

// Refills the report, the editable fields and the keyword line together so they describe the same
// file. Unsaved typing in those fields is overwritten, so call it only for the image in view. The
// keywords are joined with commas because saveEditedMetadataToFile splits the line at commas
// again.
void applyMetadataReport(EditorViewModel& vm, const ExifMetadataReport& report) {
    vm.setMetadata(report);
    vm.setEditableMetadata(report.editableSnapshot());
    vm.setMetadataKeywordsInput(report.keywords.join(QStringLiteral(", ")));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Background studio

void EditorOutput::applyOrRecomputeBackgroundStudio() {
    // A trimmed source takes precedence over the original, so the mask fits the picture that the
    // trim put in its place.
    const QImage full = !vm_.trimmedSourceCG().isNull() ? vm_.trimmedSourceCG() : vm_.originalSourceCG();
    if (full.isNull()) {
        // Asked for before the full-size pixels were decoded: the cut-out is made once they are.
        if (vm_.isFullImagePending()) vm_.afterFullPixels([this] { applyOrRecomputeBackgroundStudio(); });
        return;
    }
    // Falls back from the trimmed preview to the preview base to the full picture. In the last
    // case both sizes are equal and the worker makes one mask instead of two.
    const QImage preview = !vm_.trimmedPreviewCG().isNull() ? vm_.trimmedPreviewCG()
                           : !vm_.previewBaseCG().isNull()  ? vm_.previewBaseCG()
                                                            : full;
    // Settings and ticket are copied now: the worker computes with the values of the request, and
    // the landing uses the ticket to see whether the same image is still in view.
    const BackgroundStudioSettings settings = vm_.bgSettings();
    const ImageTicket ticket = vm_.currentTicket();
    vm_.setIsProcessingAI(true);
    std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(&vm_);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        // Carries the whole outcome, the error text included, from the worker to the main thread,
        // so no exception has to cross between them.
        struct Masks {
            QImage preview;
            QImage full;
            QImage composite;  // the preview over its background, as the landing's refresh shows it
            BackgroundStudioSettings shown;
            QString error;
        };
        Masks masks;
        try {
            // The preview mask is made first and stands in for the full one, so a failure of the
            // larger pass still leaves a usable pair. A failure of this first pass is recorded as
            // the error and nothing is applied.
            masks.preview = rendering->generateSubjectMask(preview, settings);
            masks.full = masks.preview;
            // A 1600x1200 preview of a 4000x3000 source gets a second mask; a picture small enough
            // to be its own preview does not.
            if (preview.size() != full.size()) {
                try {
                    masks.full = rendering->generateSubjectMask(full, settings);
                } catch (...) {
                    // The preview mask serves both; the composite brings it to each source's size.
                }
            }
            // Made here rather than in the landing's refresh on the GUI thread; the refresh takes
            // it only while the source and settings are still these.
            masks.shown = settings;
            // The landing switches the background on, so the prepared composite must be made and
            // labelled with that setting on, or it would not match the settings then in force.
            masks.shown.enabled = true;
            try {
                masks.composite = rendering->compositeWithBackground(preview, masks.preview, masks.shown);
            } catch (...) {
                // The refresh composites (or falls back) as it always does.
            }
        } catch (...) {
            masks.error = describe(std::current_exception());
        }
        scheduler->post(weak.data(), [=]() mutable {
            if (!weak) return;
            // The first callback runs only if the ticket still matches the image in view; the last
            // one clears the busy flag in either case.
            deliverToCurrentImage(
                weak->currentTicket(), TicketedResult<Masks>{ticket, masks},
                [&](Masks m) {
                    // Checked before the undo snapshot, so a failed cut-out adds no undo step.
                    if (!m.error.isEmpty()) {
                        weak->showToast(m.error, true);
                        return;
                    }
                    // Must come before the setters below, so that undo leads back to the state
                    // without this cut-out.
                    weak->pushUndoSnapshot(weak->currentSnapshot());
                    weak->setSubjectMasks(m.full, m.preview);
                    // Read afresh instead of reusing the copy from the start: changes the user
                    // made while the worker ran are kept, and only the switch is turned on.
                    BackgroundStudioSettings next = weak->bgSettings();
                    next.enabled = true;
                    weak->setBgSettings(next);
                    // The cache keys name the exact preview and mask the composite was made from.
                    // QImage copies share their key, so it survives the trip through the closures.
                    // This has to precede refreshPreview, which is where the composite is used.
                    if (!m.composite.isNull())
                        weak->setPreparedComposite(m.composite, preview.cacheKey(), m.preview.cacheKey(), m.shown);
                    // A transparent background needs an export format with an alpha channel, so
                    // the export sheet is moved to PNG.
                    if (next.fillStyle == BackgroundFillStyle::transparent) {
                        ImageExportOptions options = weak->exportOptions();
                        options.format = ImageExportFormat::png;
                        weak->setExportOptions(options);
                    }
                    weak->refreshPreview();
                    weak->showToast(S::bgRemoved(), false);
                },
                [&] { weak->setIsProcessingAI(false); });
        });
    });
}

// The rendered output cut to its visible pixels becomes the source; the edits are baked into it.
// The full-size picture, its trim and the trimmed picture's preview are made on workers. The trim
// lands only on the image and the edit state it was made of (it bakes those edits in): one made
// for an image left, or overtaken by a newer edit, is dropped.
void EditorOutput::autoTrimTransparentBorders() {
    if (vm_.isTrimmingImage()) return;
    vm_.setIsTrimmingImage(true);
    QPointer<EditorViewModel> weak(&vm_);
    const auto clearBusy = [weak] {
        if (weak) weak->setIsTrimmingImage(false);
    };
    // Taken before the render starts, so an edit made during the render counts as newer just like
    // one made during the trim.
    const EditSnapshot made = vm_.currentSnapshot();
    vm_.withFullResolutionOutput(
        [this, weak, clearBusy, made](std::optional<QImage> rendered) {
            // Printing can fall back to the original source; a trim cannot, because its result
            // replaces the source with the edits baked in. Without a rendering it stops here.
            if (!rendered) {
                clearBusy();
                showFullRenderFailure();
                return;
            }
            const ImageTicket ticket = vm_.currentTicket();
            const QImage full = *rendered;
            std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
            seams_.scheduler->runJob(
                TaskPriority::userInitiated, weak.data(), [=](const TaskHandle&) -> Scheduler::Landing {
                    const QImage trimmed = rendering->trimTransparentBorders(full, kTrimMarginPixels);
                    // The preview is never wider than the trimmed picture, and its height follows
                    // in proportion. With a cap of 2000, a 4000x3000 picture gives 2000x1500. An
                    // 8000x1 strip would round to height 0 and is held at 1, and the inner maximum
                    // avoids a division by a zero width.
                    const int width = std::min(trimmed.width(), EditorViewModel::kPreviewMaxPixelSize);
                    const int height = std::max<int>(
                        1, int(std::lround(double(trimmed.height()) * width / double(std::max(trimmed.width(), 1)))));
                    const QImage preview = rendering->resize(trimmed, width, height);
                    return [=] {
                        // Cleared before the test below, so a dropped trim does not block the next
                        // one.
                        clearBusy();
                        // The ticket catches a change of image, the snapshot a change of edits on
                        // the same image; either one drops the trim.
                        if (!weak || weak->currentTicket() != ticket || !(weak->currentSnapshot() == made)) return;
                        weak->applyTrim(trimmed, preview);
                    };
                });
        },
        clearBusy);
}

// ---------------------------------------------------------------------------------------------
// Recognition

void EditorOutput::runOCRTextRecognition() {
    // The first function announces the job. The second does the recognition without touching the
    // view model and returns a completion, and that completion is what writes the results into it.
    vm_.startRecognitionJob(
        [this] { vm_.setOcrActionSummary(OutputTexts::recognizingText()); },
        [](const QImage& image, EditorOutputServices& services) -> EditorViewModel::RecognitionCompletion {
            QElapsedTimer timer;
            timer.start();
            try {
                const OCRResult result = services.vision.recognizeText(image);
                const QString elapsed = durationText(timer);
                // The completion holds its results by value, since the image and services are only
                // borrowed by reference for the duration of the job.
                return [result, elapsed](EditorViewModel& vm) {
                    vm.setExtractedOCRText(result.fullText);
                    vm.setExtractedOCRLineCount(result.lineCount);
                    vm.setOcrActionSummary(OutputTexts::textExtracted(result.lineCount, elapsed));
                };
            } catch (...) {
                const QString error = describe(std::current_exception());
                // A failure becomes a completion too, so it travels the same road as a result.
                // Text extracted earlier is left as it was.
                return [error](EditorViewModel& vm) {
                    vm.setOcrActionSummary(JobSummary::failure(error));
                    vm.showToast(error, true);
                };
            }
        });
}

void EditorOutput::copyOCRText() {
    // With nothing recognized the clipboard keeps its present content.
    if (vm_.extractedOCRText().isEmpty()) return;
    seams_.clipboard->setText(vm_.extractedOCRText());
    vm_.showToast(OutputTexts::textCopied(), false);
}

void EditorOutput::scanBarcodesInImage() {
    vm_.startRecognitionJob(
        [this] { vm_.setQrActionSummary(OutputTexts::scanningCodes()); },
        [](const QImage& image, EditorOutputServices& services) -> EditorViewModel::RecognitionCompletion {
            QElapsedTimer timer;
            timer.start();
            try {
                const QList<DetectedBarcode> codes = services.barcodes.detectBarcodes(image);
                const QString elapsed = durationText(timer);
                return [codes, elapsed](EditorViewModel& vm) {
                    // Set even when the list is empty, so codes from an earlier scan do not remain
                    // beside a summary that says none were found.
                    vm.setDetectedBarcodes(codes);
                    if (!codes.isEmpty()) {
                        vm.setQrActionSummary(OutputTexts::codesDetected(int(codes.size()), elapsed));
                        return;
                    }
                    // Finding no code is a result and not a failure: the summary goes without the
                    // failure mark and the toast is a plain one.
                    vm.setQrActionSummary(OutputTexts::noCodesSummary(elapsed));
                    vm.showToast(OutputTexts::noCodesToast(), false);
                };
            } catch (...) {
                const QString error = describe(std::current_exception());
                return [error](EditorViewModel& vm) {
                    vm.setQrActionSummary(JobSummary::failure(error));
                    vm.showToast(error, true);
                };
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Eyedropper and copying

void EditorOutput::startEyedropper(EyedropperPurpose purpose) {
    // Asking again for the active purpose switches the eyedropper off. Asking for the other
    // purpose keeps it on and only changes what the next pick does.
    if (vm_.isEyedropperActive() && vm_.eyedropperPurpose() == purpose) {
        vm_.setIsEyedropperActive(false);
        return;
    }
    vm_.setEyedropperPurpose(purpose);
    vm_.setIsEyedropperActive(true);
    // Crop and compare modes are left when the eyedropper comes on; they are not restored when it
    // goes off.
    vm_.setIsCropMode(false);
    vm_.setIsCompareMode(false);
}

void EditorOutput::sampleColorAt(const NormalizedPoint& point) {
    // A key colour is read from the preview base, or from the original source if there is none,
    // while a plain pick reads the rendered picture on display.
    const bool keyColour = vm_.eyedropperPurpose() == EditorViewModel::EyedropperPurpose::pickBackgroundKeyColor;
    const QImage image = keyColour ? (!vm_.previewBaseCG().isNull() ? vm_.previewBaseCG() : vm_.originalSourceCG())
                                   : vm_.renderedDisplayImage();
    if (image.isNull()) return;
    const std::optional<SampledColor> sample = colorSampler_.sampleColor(image, point.x, point.y);
    // Without a sample nothing changes, and the eyedropper stays active for another try.
    if (!sample) return;
    vm_.setSampledColor(sample);
    if (keyColour) {
        // The sampler gives straight (un-premultiplied) channels; the key is that colour, opaque.
        BackgroundStudioSettings settings = vm_.bgSettings();
        // Picking a key also switches to the colour-key engine, whichever one was set before, so
        // that the picked colour takes effect.
        settings.engine = BackgroundCutoutEngine::colorKeyMagic;
        // Channels go from 0–255 to 0–1: 51 becomes 0.2 and 255 becomes 1.0.
        settings.colorKeyTarget = RGBAColor{sample->r / 255.0, sample->g / 255.0, sample->b / 255.0, 1.0};
        vm_.setBgSettings(settings);
        // A key pick ends the eyedropper and starts the cut-out at once with the settings just
        // stored. The plain pick below leaves it active, so several colours can be copied in a
        // row.
        vm_.setIsEyedropperActive(false);
        applyOrRecomputeBackgroundStudio();
        return;
    }
    const QString hex = sample->hexString();
    seams_.clipboard->setText(hex);
    vm_.showToast(OutputTexts::copied(hex), false);
}

void EditorOutput::copyStringToClipboard(const QString& text) {
    seams_.clipboard->setText(text);
    vm_.showToast(OutputTexts::copied(text), false);
}

// ---------------------------------------------------------------------------------------------
// Metadata

void EditorOutput::stripExifMetadataNow() {
    const std::optional<QString> url = vm_.currentURL();
    if (!url) return;
    // Read before stripping, because the report it comes from is replaced further down; the
    // summary tells how many sensitive tags there were.
    const qint64 before = vm_.metadata().sensitiveTagCount;
    try {
        vm_.outputs()->metadata.stripMetadataInPlace(*url);
    } catch (...) {
        const QString description = describe(std::current_exception());
        vm_.setExifStripSummary(JobSummary::failure(description));
        vm_.showToast(description, true);
        return;
    }
    // Read back from the file, so the panel shows what it really holds now instead of an assumed
    // empty report.
    applyMetadataReport(vm_, seams_.imageLoading->inspect(*url));
    vm_.setDocumentInfo(seams_.imageLoading->readDocumentInfo(*url));
    vm_.setExifStripSummary(OutputTexts::metadataCleaned(before));
    vm_.showToast(S::exifStripped(), false);
}

// Case and surrounding blanks are ignored, so " GPS " searches for "gps". An entry is kept if its
// label, value or group contains the query, in the report's order; a blank query keeps them all.
QList<ExifMetadataReport::Entry> EditorOutput::filteredMetadataEntries() const {
    const QString query = vm_.exifSearchText().trimmed().toLower();
    if (query.isEmpty()) return vm_.metadata().entries;
    QList<ExifMetadataReport::Entry> found;
    for (const ExifMetadataReport::Entry& entry : vm_.metadata().entries)
        if (entry.label().toLower().contains(query) || entry.value().toLower().contains(query) ||
            entry.group().toLower().contains(query))
            found << entry;
    return found;
}

namespace {
// The length counts UTF-16 units, as QString does, and a text of exactly the maximum passes. Empty
// text passes as well.
bool acceptableField(const QString& text) {
    return !text.contains(QChar(0)) && text.size() <= EditorViewModel::kMaxMetadataFieldLength;
}
}  // namespace

void EditorOutput::saveEditedMetadataToFile() {
    const std::optional<QString> url = vm_.currentURL();
    if (!url) return;
    EditableImageMetadata edited = vm_.editableMetadata();
    QStringList keywords;
    // Blank pieces are dropped and the rest trimmed: "sea, ,dusk," gives sea and dusk. Repeated
    // keywords are kept as typed.
    for (const QString& piece : vm_.metadataKeywordsInput().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString keyword = piece.trimmed();
        if (!keyword.isEmpty()) keywords << keyword;
    }
    edited.keywords = keywords;
    // Ratings are looked up by standardized path. Without a star rating the one already in the
    // editable metadata stands and is not overwritten with 0.
    const int stars = vm_.photoRatings().value(FolderBrowserService::standardizedPath(*url), 0);
    if (stars >= 1) edited.rating = stars;
    // Hours become seconds, with fractions and negative values allowed: 1.5 gives 5400 and -2
    // gives -7200.
    edited.dateShiftSeconds = vm_.metadataDateShiftHours() * 3600.0;
    // A NUL would cut the tag short in the file and a huge text is no caption: refuse, write nothing.
    bool acceptable = std::isfinite(edited.dateShiftSeconds);
    for (const QString& field : {edited.title, edited.caption, edited.author, edited.copyright})
        acceptable = acceptable && acceptableField(field);
    // Keywords are tested one by one, so the length limit applies to each and not to the whole
    // line.
    for (const QString& keyword : edited.keywords)
        acceptable = acceptable && acceptableField(keyword);
    if (!acceptable) {
        vm_.setMetadataActionSummary(JobSummary::failure(OutputTexts::metadataFieldRefused()));
        vm_.showToast(OutputTexts::metadataFieldRefused(), true);
        return;
    }
    // Set only after the checks above, so a refusal never has a busy flag to clear.
    vm_.setIsSavingMetadata(true);
    vm_.setMetadataActionSummary(OutputTexts::writingMetadata());
    const QString path = *url;
    const ImageTicket ticket = vm_.currentTicket();
    std::shared_ptr<EditorOutputServices> services = vm_.outputs();
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(&vm_);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        std::optional<ExifMetadataReport> report;
        QString error;
        try {
            services->metadata.writeMetadata(edited, path);
            // Doubles as the mark of success: the landing treats a missing report as a failure.
            report = services->metadata.inspect(path);
        } catch (...) {
            error = describe(std::current_exception());
        }
        scheduler->post(weak.data(), [=] {
            if (!weak) return;
            // Comes before every return below and does not depend on the image in view.
            weak->setIsSavingMetadata(false);
            const bool sameImage = weak->currentTicket() == ticket;
            // The toast tells of a failure whatever image is in view, but the summary line belongs
            // to the image being edited and is written only for the one that was saved.
            if (!report) {
                if (sameImage) weak->setMetadataActionSummary(JobSummary::failure(error));
                weak->showToast(error, true);
                return;
            }
            // The user may have moved on: the outcome is shown, the new image's fields stay.
            if (sameImage) {
                applyMetadataReport(*weak, *report);
                // The shift is relative, so leaving it in place would move the dates again at the
                // next save.
                weak->setMetadataDateShiftHours(0);
                weak->setMetadataActionSummary(OutputTexts::metadataSaved(int(report->entries.size())));
            }
            weak->showToast(S::savedSuccessfully(), false);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// The view model's operations of these tools

void EditorViewModel::applyOrRecomputeBackgroundStudio() {
    // These forwarders let callers use the view model alone; the work and its checks are in
    // EditorOutput.
    output_->applyOrRecomputeBackgroundStudio();
}
void EditorViewModel::autoTrimTransparentBorders() {
    output_->autoTrimTransparentBorders();
}
void EditorViewModel::runOCRTextRecognition() {
    output_->runOCRTextRecognition();
}
void EditorViewModel::copyOCRText() {
    output_->copyOCRText();
}
void EditorViewModel::scanBarcodesInImage() {
    output_->scanBarcodesInImage();
}
void EditorViewModel::startEyedropper(EyedropperPurpose purpose) {
    output_->startEyedropper(purpose);
}
void EditorViewModel::sampleColorAt(const NormalizedPoint& point) {
    output_->sampleColorAt(point);
}
void EditorViewModel::copyStringToClipboard(const QString& text) {
    output_->copyStringToClipboard(text);
}
void EditorViewModel::stripExifMetadataNow() {
    output_->stripExifMetadataNow();
}
QList<ExifMetadataReport::Entry> EditorViewModel::filteredMetadataEntries() const {
    return output_->filteredMetadataEntries();
}
void EditorViewModel::saveEditedMetadataToFile() {
    output_->saveEditedMetadataToFile();
}
