// The one-shot image tools (background cut-out, trim, text recognition, barcodes, eyedropper,
// copying, stripping metadata) and the metadata editor. Recognition-style jobs run in the
// background with the ticket of the image they started on: a result for an image no longer in view
// is dropped, and its busy flag is still cleared.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/FullResolutionOutput.h"
#include "LensmereApp/ViewModels/Output/EditorOutputServices.h"
#include "LensmereApp/ViewModels/Output/OutputTexts.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QElapsedTimer>
#include <cmath>

namespace {

constexpr int kTrimMarginPixels = 10;

// One decimal with a point as separator: 1340 ms reads "1.3s".
QString durationText(const QElapsedTimer& timer) {
    return QString::asprintf("%.1fs", double(timer.elapsed()) / 1000.0);
}

// JobSummary::failure puts its mark in front of the description, and mid() cuts that mark off
// again. Toasts thus carry the bare text, and a caller that passes this text back to
// JobSummary::failure gets the mark once, not twice.
QString describe(const std::exception_ptr& error) {
    return JobSummary::failure(error).mid(JobSummary::failureMark.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Background studio

void EditorViewModel::applyOrRecomputeBackgroundStudio() {
    // A trim replaces the source for the cut-out as well, so the trimmed picture goes first. The
    // preview falls back in steps and ends at the full picture, so it is never null past this
    // point.
    const QImage full = !trimmedSourceCG_.isNull() ? trimmedSourceCG_ : originalSourceCG_;
    if (full.isNull()) return;
    const QImage preview = !trimmedPreviewCG_.isNull() ? trimmedPreviewCG_
                           : !previewBaseCG_.isNull()  ? previewBaseCG_
                                                       : full;
    // Settings and ticket are copied on the calling thread. The worker sees these copies and the
    // shared pointers, and the view model is touched again in the posted landing alone.
    const BackgroundStudioSettings settings = bgSettings_;
    const ImageTicket ticket = currentTicket();
    setIsProcessingAI(true);
    std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        struct Masks {
            QImage preview;
            QImage full;
            QImage composite;  // the preview over its background, as the landing's refresh shows it
            BackgroundStudioSettings shown;
            QString error;
        };
        Masks masks;
        try {
            // A failure here reaches the outer catch and ends the job with an error. A failure of
            // the full-size mask further down is absorbed, because the preview mask can stand in
            // for it.
            masks.preview = rendering->generateSubjectMask(preview, settings);
            masks.full = masks.preview;
            // With equal sizes one mask serves both pictures and the second mask run is saved.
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
            // The view model's settings may still be switched off while the job runs. The landing
            // switches them on before it refreshes, so the composite has to be made and recorded
            // with the same value to match.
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
            // A stale ticket skips the first callback, and the second one still lowers the busy
            // flag. After an error the first callback shows the toast and returns before the undo
            // snapshot, so a failed cut-out adds no undo step.
            deliverToCurrentImage(
                weak->currentTicket(), TicketedResult<Masks>{ticket, masks},
                [&](Masks m) {
                    if (!m.error.isEmpty()) {
                        weak->showToast(m.error, true);
                        return;
                    }
                    // Taken before masks and settings change, so that one undo brings back the
                    // state from before the cut-out.
                    weak->pushUndoSnapshot(weak->currentSnapshot());
                    weak->setSubjectMasks(m.full, m.preview);
                    // Read afresh instead of reusing the settings captured at the start: a choice
                    // made while the job ran is kept, and just the enabled flag is forced.
                    BackgroundStudioSettings next = weak->bgSettings_;
                    next.enabled = true;
                    weak->setBgSettings(next);
                    // Stored before refreshPreview() runs, since that is the call meant to pick it
                    // up. The cache keys name the exact pixels of the preview and its mask, which
                    // copies of a QImage share, so comparing them needs no look at the pixels.
                    if (!m.composite.isNull())
                        weak->preparedComposite_ = {m.composite, preview.cacheKey(), m.preview.cacheKey(), m.shown};
                    // PNG keeps an alpha channel, while a format such as JPEG would lose the
                    // transparent background on export.
                    if (next.fillStyle == BackgroundFillStyle::transparent) {
                        ImageExportOptions options = weak->exportOptions_;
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
void EditorViewModel::autoTrimTransparentBorders() {
    // A second call during a running trim is ignored, so two trims cannot bake the same edits in
    // one after the other.
    if (isTrimmingImage_) return;
    setIsTrimmingImage(true);
    QPointer<EditorViewModel> weak(this);
    // Shared by the ways this job can end: no rendered picture, the landing of the trim, and the
    // callback handed to withFullResolutionOutput. It checks the weak pointer because the view
    // model may be gone by then.
    const auto clearBusy = [weak] {
        if (weak) weak->setIsTrimmingImage(false);
    };
    // Taken before the render is requested. The landing compares it with the edit state of that
    // moment, so an edit made during the render or during the trim is noticed.
    const EditSnapshot made = currentSnapshot();
    withFullResolutionOutput(
        [this, weak, clearBusy, made](std::optional<QImage> rendered) {
            // An empty result does not have to be an error, so a toast appears only when the
            // render itself failed.
            if (!rendered) {
                clearBusy();
                if (lastFullResolutionRenderFailed()) showToast(OutputTexts::fullRenderFailed(), true);
                return;
            }
            const ImageTicket ticket = currentTicket();
            const QImage full = *rendered;
            std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
            seams_.scheduler->runJob(
                TaskPriority::userInitiated, weak.data(), [=](const TaskHandle&) -> Scheduler::Landing {
                    const QImage trimmed = rendering->trimTransparentBorders(full, kTrimMarginPixels);
                    // The width is capped and a smaller picture is not enlarged. The height
                    // follows the ratio: were the cap 2000, a trim of 6000 × 4000 would give 2000
                    // × 1333. A strip of 6000 × 1 would round to height 0, which the outer max
                    // lifts to 1, and the inner max keeps an empty trim from dividing by zero.
                    const int width = std::min(trimmed.width(), kPreviewMaxPixelSize);
                    const int height = std::max<int>(
                        1, int(std::lround(double(trimmed.height()) * width / double(std::max(trimmed.width(), 1)))));
                    const QImage preview = rendering->resize(trimmed, width, height);
                    return [=] {
                        // Lowered ahead of the staleness check, so a dropped trim leaves the tool
                        // ready for another try.
                        clearBusy();
                        if (!weak || weak->currentTicket() != ticket || !(weak->currentSnapshot() == made)) return;
                        weak->applyTrim(trimmed, preview);
                    };
                });
        },
        clearBusy);
}

// The trimmed picture already contains the background, adjustments and annotations. Each of these
// is therefore reset after the sources are swapped, or the next refresh would apply it a second
// time.
void EditorViewModel::applyTrim(const QImage& trimmed, const QImage& preview) {
    // Has to come first: the snapshot must still hold the old sources and edits for undo to bring
    // them back.
    pushUndoSnapshot(currentSnapshot());
    setTrimmedSources(trimmed, preview);
    // Only the enabled flag is cleared; the chosen engine, fill and key colour stay for the next
    // cut-out.
    BackgroundStudioSettings settings = bgSettings_;
    settings.enabled = false;
    setBgSettings(settings);
    // The old masks were made for the picture before the trim and no longer line up with the new
    // one.
    setSubjectMasks(QImage(), QImage());
    setAdjustments(EditAdjustments());
    setAnnotations({});
    refreshPreview();
    showToast(QString::number(trimmed.width()) + QStringLiteral(" × ") + QString::number(trimmed.height()) +
                  QStringLiteral(" px"),
              false);
}

// ---------------------------------------------------------------------------------------------
// Recognition

bool EditorViewModel::startRecognitionJob(
    const std::function<void()>& begin,
    std::function<RecognitionCompletion(const QImage&, EditorOutputServices&)> work) {
    // The edited picture at full size: the cached one when the edit is unchanged, else rendered on the worker, so
    // starting a job never renders 24 MP on the GUI thread. The untouched source stands in when the render fails.
    // A job started right after the key press waits on its worker for the full-size decode.
    const std::shared_ptr<PendingFullDecode> decode = pendingFullDecode();
    // Stays empty while a full-size decode is pending, when the edit differs from the cached one,
    // or when the cache holds no picture. In these cases the worker renders.
    std::optional<QImage> cached;
    if (!decode && fullRenderCacheKey_ && *fullRenderCacheKey_ == fullRenderKey() && !fullRenderCache_.isNull())
        cached = fullRenderCache_;
    // Collected here because the inputs come from view-model state, which the worker must not
    // read. With a cached picture they are left empty and go unused.
    const FullResolutionInputs pending = cached ? FullResolutionInputs{} : fullResolutionInputs();
    const QImage original = originalSourceCG_;
    // False means there is no picture to work on. It returns before the busy flag and begin(), so
    // no progress text is left standing for a job that never started.
    if (!cached && pending.source.isNull() && original.isNull() && !decode) return false;
    const ImageTicket ticket = currentTicket();
    setIsProcessingAI(true);
    begin();
    std::shared_ptr<EditorOutputServices> services = outputs();
    std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        const FullResolutionInputs inputs = cached ? pending : withDecodedSource(pending, decode);
        const QImage fallback = decode && original.isNull() ? decode->get() : original;
        QImage image = cached ? *cached : QImage();
        // Skipped for a cached picture. An empty render result leaves the image null, and the next
        // step puts the fallback in.
        if (image.isNull() && !inputs.source.isNull()) {
            const FullResolutionRender rendered = renderFullResolution(*rendering, inputs);
            if (rendered.image) image = *rendered.image;
        }
        if (image.isNull()) image = fallback;
        // The slow part runs here and hands back a completion, which is the part that may write to
        // the view model. The work must turn its own failures into a completion, as both callers
        // below do: an exception leaving this call would skip the post that lowers the busy flag.
        RecognitionCompletion completion = work(image, *services);
        scheduler->post(weak.data(), [=]() mutable {
            if (!weak) return;
            // The decode belongs to the image the job started on, so it is handed over only while
            // that image is in view, and before the completion is applied.
            if (weak->currentTicket() == ticket) weak->takeAwaitedFullDecode(decode);
            deliverToCurrentImage(
                weak->currentTicket(), TicketedResult<RecognitionCompletion>{ticket, std::move(completion)},
                [&](RecognitionCompletion apply) { apply(*weak); }, [&] { weak->setIsProcessingAI(false); });
        });
    });
    // Says that the job was started, not that it found anything.
    return true;
}

// The begin callback may capture this because startRecognitionJob calls it before returning. The
// work captures nothing and gets its picture and services as arguments, and its completions carry
// results by value and receive the view model when they land.
void EditorViewModel::runOCRTextRecognition() {
    startRecognitionJob([this] { setOcrActionSummary(OutputTexts::recognizingText()); },
                        [](const QImage& image, EditorOutputServices& services) -> RecognitionCompletion {
                            QElapsedTimer timer;
                            // Started inside the work, so the time shown covers recognition and
                            // leaves out the wait for decoding and rendering.
                            timer.start();
                            try {
                                const OCRResult result = services.vision.recognizeText(image);
                                const QString elapsed = durationText(timer);
                                return [result, elapsed](EditorViewModel& vm) {
                                    vm.setExtractedOCRText(result.fullText);
                                    vm.setExtractedOCRLineCount(result.lineCount);
                                    vm.setOcrActionSummary(OutputTexts::textExtracted(result.lineCount, elapsed));
                                };
                            } catch (...) {
                                const QString error = describe(std::current_exception());
                                // Text and line count of an earlier run are left as they are; just
                                // the summary and a toast report the failure.
                                return [error](EditorViewModel& vm) {
                                    vm.setOcrActionSummary(JobSummary::failure(error));
                                    vm.showToast(error, true);
                                };
                            }
                        });
}

void EditorViewModel::copyOCRText() {
    // Without text the clipboard keeps what it holds.
    if (extractedOCRText_.isEmpty()) return;
    seams_.clipboard->setText(extractedOCRText_);
    showToast(OutputTexts::textCopied(), false);
}

void EditorViewModel::scanBarcodesInImage() {
    startRecognitionJob([this] { setQrActionSummary(OutputTexts::scanningCodes()); },
                        [](const QImage& image, EditorOutputServices& services) -> RecognitionCompletion {
                            QElapsedTimer timer;
                            timer.start();
                            try {
                                const QList<DetectedBarcode> codes = services.barcodes.detectBarcodes(image);
                                const QString elapsed = durationText(timer);
                                return [codes, elapsed](EditorViewModel& vm) {
                                    // Set even when the list is empty, so codes from an earlier
                                    // scan do not stay on show beside the "no codes" summary. A
                                    // failed scan leaves the earlier list alone.
                                    vm.setDetectedBarcodes(codes);
                                    if (!codes.isEmpty()) {
                                        vm.setQrActionSummary(OutputTexts::codesDetected(int(codes.size()), elapsed));
                                        return;
                                    }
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

void EditorViewModel::startEyedropper(EyedropperPurpose purpose) {
    // Works as a toggle per purpose: the same purpose again switches the eyedropper off, while a
    // different one keeps it on and changes what the next click does.
    if (isEyedropperActive_ && eyedropperPurpose_ == purpose) {
        setIsEyedropperActive(false);
        return;
    }
    setEyedropperPurpose(purpose);
    setIsEyedropperActive(true);
    // Crop and compare mode end when the eyedropper starts, and switching it off does not bring
    // them back.
    setIsCropMode(false);
    setIsCompareMode(false);
}

void EditorViewModel::sampleColorAt(const NormalizedPoint& point) {
    // The key colour is read from the base picture, since adjustments on the displayed one would
    // shift the colour away from what the cut-out has to match. An ordinary pick reads the
    // displayed picture, so it gives the colour the user sees.
    const bool keyColour = eyedropperPurpose_ == EyedropperPurpose::pickBackgroundKeyColor;
    const QImage image =
        keyColour ? (!previewBaseCG_.isNull() ? previewBaseCG_ : originalSourceCG_) : renderedDisplayImage_;
    if (image.isNull()) return;
    const std::optional<SampledColor> sample = colorSampler_->sampleColor(image, point.x, point.y);
    // A point without a sample changes nothing, and the eyedropper stays on for another click.
    if (!sample) return;
    setSampledColor(sample);
    if (keyColour) {
        // The sampler gives straight (un-premultiplied) channels; the key is that colour, opaque.
        BackgroundStudioSettings settings = bgSettings_;
        settings.engine = BackgroundCutoutEngine::colorKeyMagic;
        // Channels go from 0–255 to 0–1: a red of 51 becomes 0.2.
        settings.colorKeyTarget = RGBAColor{sample->r / 255.0, sample->g / 255.0, sample->b / 255.0, 1.0};
        // The settings must be stored before the recompute below, which copies them from the view
        // model when it starts.
        setBgSettings(settings);
        setIsEyedropperActive(false);
        applyOrRecomputeBackgroundStudio();
        return;
    }
    // An ordinary pick does not switch the eyedropper off, so several colours can be sampled in a
    // row.
    const QString hex = sample->hexString();
    seams_.clipboard->setText(hex);
    showToast(OutputTexts::copied(hex), false);
}

void EditorViewModel::copyStringToClipboard(const QString& text) {
    seams_.clipboard->setText(text);
    showToast(OutputTexts::copied(text), false);
}

// ---------------------------------------------------------------------------------------------
// Metadata

void EditorViewModel::applyMetadataReport(const ExifMetadataReport& report) {
    // Replaces the report, the editable fields and the keyword line together, so edits not yet
    // saved are overwritten. The comma that joins the keywords is the one saveEditedMetadataToFile
    // splits on.
    setMetadata(report);
    setEditableMetadata(report.editableSnapshot());
    setMetadataKeywordsInput(report.keywords.join(QStringLiteral(", ")));
}

// Runs on the calling thread from start to end, unlike the save below, and so needs no ticket.
void EditorViewModel::stripExifMetadataNow() {
    const std::optional<QString> url = currentURL();
    if (!url) return;
    // Read before the strip, because applyMetadataReport replaces metadata_ and the summary needs
    // the earlier count.
    const qint64 before = metadata_.sensitiveTagCount;
    try {
        metadataService_->stripMetadataInPlace(*url);
    } catch (...) {
        const QString description = describe(std::current_exception());
        setExifStripSummary(JobSummary::failure(description));
        showToast(description, true);
        return;
    }
    // The file is read again, so the panel shows what is really left in it. After a failed strip
    // the old report stays.
    applyMetadataReport(seams_.imageLoading->inspect(*url));
    setDocumentInfo(seams_.imageLoading->readDocumentInfo(*url));
    setExifStripSummary(OutputTexts::metadataCleaned(before));
    showToast(S::exifStripped(), false);
}

// Matches without regard to case in label, value or group, and keeps the order of the report. A
// search of blanks alone counts as empty and returns the full list.
QList<ExifMetadataReport::Entry> EditorViewModel::filteredMetadataEntries() const {
    const QString query = exifSearchText_.trimmed().toLower();
    if (query.isEmpty()) return metadata_.entries;
    QList<ExifMetadataReport::Entry> found;
    for (const ExifMetadataReport::Entry& entry : metadata_.entries)
        if (entry.label().toLower().contains(query) || entry.value().toLower().contains(query) ||
            entry.group().toLower().contains(query))
            found << entry;
    return found;
}

namespace {
// The length counts UTF-16 units, so an emoji outside the basic plane takes two. A text of exactly
// the maximum length passes.
bool acceptableField(const QString& text) {
    return !text.contains(QChar(0)) && text.size() <= EditorViewModel::kMaxMetadataFieldLength;
}
}  // namespace

void EditorViewModel::saveEditedMetadataToFile() {
    const std::optional<QString> url = currentURL();
    if (!url) return;
    // A copy, so that a refused or failed save leaves the fields in the form as the user typed
    // them.
    EditableImageMetadata edited = editableMetadata_;
    QStringList keywords;
    // Empty and blank pieces are dropped: "sea, , sky," gives "sea" and "sky". Duplicates are
    // kept.
    for (const QString& piece : metadataKeywordsInput_.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString keyword = piece.trimmed();
        if (!keyword.isEmpty()) keywords << keyword;
    }
    edited.keywords = keywords;
    const int stars = photoRatings_.value(FolderBrowserService::standardizedPath(*url), 0);
    // With no stars stored the lookup gives 0, and the rating already in the editable fields
    // stands.
    if (stars >= 1) edited.rating = stars;
    // Hours may be fractional or negative: 1.5 becomes 5400 seconds, and -2 becomes -7200.
    edited.dateShiftSeconds = metadataDateShiftHours_ * 3600.0;
    // A NUL would cut the tag short in the file and a huge text is no caption: refuse, write nothing.
    bool acceptable = std::isfinite(edited.dateShiftSeconds);
    for (const QString& field : {edited.title, edited.caption, edited.author, edited.copyright})
        acceptable = acceptable && acceptableField(field);
    for (const QString& keyword : edited.keywords)
        acceptable = acceptable && acceptableField(keyword);
    // Refused before the busy flag goes up and before a job starts, so there is nothing to undo
    // here.
    if (!acceptable) {
        setMetadataActionSummary(JobSummary::failure(OutputTexts::metadataFieldRefused()));
        showToast(OutputTexts::metadataFieldRefused(), true);
        return;
    }
    setIsSavingMetadata(true);
    setMetadataActionSummary(OutputTexts::writingMetadata());
    const QString path = *url;
    const ImageTicket ticket = currentTicket();
    std::shared_ptr<EditorOutputServices> services = outputs();
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        std::optional<ExifMetadataReport> report;
        QString error;
        try {
            services->metadata.writeMetadata(edited, path);
            // The report is set only when both the write and the reading back succeed; the landing
            // takes a missing report as failure.
            report = services->metadata.inspect(path);
        } catch (...) {
            error = describe(std::current_exception());
        }
        scheduler->post(weak.data(), [=] {
            if (!weak) return;
            // Lowered before the image is compared, so moving to another image cannot leave it up.
            // deliverToCurrentImage would not fit here, because the toast is shown for an image
            // left behind too.
            weak->setIsSavingMetadata(false);
            const bool sameImage = weak->currentTicket() == ticket;
            if (!report) {
                if (sameImage) weak->setMetadataActionSummary(JobSummary::failure(error));
                weak->showToast(error, true);
                return;
            }
            // The user may have moved on: the outcome is shown, the new image's fields stay.
            if (sameImage) {
                weak->applyMetadataReport(*report);
                // The shift is now in the file's dates. Left in place, a second save would add it
                // again: one hour saved twice would move the dates by two.
                weak->setMetadataDateShiftHours(0);
                weak->setMetadataActionSummary(OutputTexts::metadataSaved(int(report->entries.size())));
            }
            weak->showToast(S::savedSuccessfully(), false);
        });
    });
}
