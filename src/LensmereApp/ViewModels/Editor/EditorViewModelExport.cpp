// Saving in place and the single export: the full-size rendering of the edit state (rendered once
// per state), the save request by extension, the file written beside the original when it must not
// be replaced, the export sheet's sizes and its size estimate.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/FullResolutionOutput.h"
#include "LensmereApp/ViewModels/Output/EditorOutputServices.h"
#include "LensmereApp/ViewModels/Output/ExclusiveOutputFile.h"
#include "LensmereApp/ViewModels/Output/OutputTexts.h"

#include "LensmereApp/Presenters/Sheets/ExportSheetPresenter.h"
#include "LensmereCore/Models/ImageDocumentInfo.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Fixed quality for files written by saveInPlace; the export sheet's quality slider has no part in
// it, as that value goes through exportRequest instead.
constexpr double kSaveQuality = 0.92;
// A new request cancels the pause still running, so digits typed less than 120 ms apart lead to
// one estimate encode, for the last of them.
constexpr int kEstimatePauseMilliseconds = 120;

// The format a file is written back in when its own format can be written as it stands; none for
// the rest (camera raw, GIF, BMP, PSD …), which get a new file beside them.
std::optional<ImageExportFormat> formatWritableInPlace(const QString& extension) {
    // The comparisons are case-sensitive and expect a lower-case extension without its dot, which
    // saveInPlace prepares; "JPG" passed as it stands would fall through to no format.
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) return ImageExportFormat::jpeg;
    if (extension == QLatin1String("png")) return ImageExportFormat::png;
    if (extension == QLatin1String("heic") || extension == QLatin1String("heif")) return ImageExportFormat::heic;
    if (extension == QLatin1String("avif")) return ImageExportFormat::avif;
    if (extension == QLatin1String("tif") || extension == QLatin1String("tiff")) return ImageExportFormat::tiff;
    if (extension == QLatin1String("webp")) return ImageExportFormat::webp;
    if (extension == QLatin1String("jxl")) return ImageExportFormat::jxl;
    return std::nullopt;
}

// Tells estimateSize which formats it may search quality for. For the others, such as PNG and
// TIFF, the budget stays in the options and the exporter's own estimate deals with it.
bool searchesQualityForBudget(ImageExportFormat format) {
    switch (format) {
        case ImageExportFormat::jpeg:
        case ImageExportFormat::heic:
        case ImageExportFormat::avif:
        case ImageExportFormat::webp:
        case ImageExportFormat::jxl:
            return true;
        default:
            return false;
    }
}

// The request is built from constants and the chosen format, so nothing typed into the export
// sheet leaks into a save. The colour profile is preserved.
ImageExportOptions saveRequest(ImageExportFormat format) {
    return ImageExportOptions(format, kSaveQuality, false, 1920, 1080, true, false, ExportColorProfile::preserve,
                              std::nullopt, std::nullopt);
}

// Thrown out of the encode callback, the one way for estimateSize to leave the quality search
// midway. Being its own type, it lets the caller tell a replaced request, which shows nothing,
// from a failed one, which shows a dash.
struct Superseded {};

// The estimate's encode. With a budget the quality search runs here pass by pass, so a request that
// a newer one replaced stops between two passes instead of finishing all eight.
std::optional<qint64> estimateSize(const ImageExportService& exporter, const QImage& image, ImageExportOptions options,
                                   const std::optional<ImageRawProperties>& metadata,
                                   const std::function<bool()>& superseded) {
    // A budget below 8 KB counts as none here: 7 goes to the plain estimate, 8 starts the search.
    // All three conditions must hold, which also makes the later dereference of the budget valid.
    const bool budget =
        options.targetMaxFileSizeKB && *options.targetMaxFileSizeKB >= 8 && searchesQualityForBudget(options.format);
    if (!budget) return exporter.estimateEncodedByteSize(image, options, metadata);
    try {
        // Resizing and colour conversion are done once, ahead of the search, so that the repeated
        // passes pay for encoding alone. The resize comes first, which leaves the conversion to
        // work on the resized pixels.
        QImage prepared = image;
        if (options.resizeEnabled) prepared = exporter.resize(prepared, options.targetWidth, options.targetHeight);
        prepared = exporter.convertColorProfile(prepared, options.colorProfile);
        ImageExportOptions single = options;
        // The prepared image already carries these steps. Left set, the resize and the conversion
        // would be asked for again at each pass, and the budget would reach encode from inside a
        // search for that same budget.
        single.resizeEnabled = false;
        single.colorProfile = ExportColorProfile::preserve;
        single.targetMaxFileSizeKB = std::nullopt;
        const ImageExportEncoding encoding = ImageExportService::searchQualityForBudget(
            options.quality, *options.targetMaxFileSizeKB * kExportBytesPerKB, [&](double quality) {
                // Asked before the pass encodes: a pass already under way runs to its end, and the
                // next one does not start.
                if (superseded()) throw Superseded{};
                single.quality = quality;
                return exporter.encode(prepared, single, metadata).bytes;
            });
        return encoding.bytes.size();
    } catch (const Superseded&) {
        // This handler must stand before the catch-all, which would otherwise turn a replaced
        // request into an empty size and have the caller treat it as a failure.
        throw;
    } catch (...) {
        // An encoder failure is no error for the user at this point; the empty size becomes a dash
        // in the sheet.
        return std::nullopt;
    }
}

}  // namespace

// Made on first use and without a lock, so call it before leaving the main thread. Workers take a
// copy of the shared pointer, which keeps the services alive should the view model go while a file
// is being written.
const std::shared_ptr<EditorOutputServices>& EditorViewModel::outputs() {
    if (!outputServices_) outputServices_ = std::make_shared<EditorOutputServices>();
    return outputServices_;
}

// Identifies what a kept render was made from: the edits, the source pixels and the full-size
// subject mask. The cache keys of the two images make a replaced source or a newly computed mask
// count as a change even when the edits are equal. The trimmed source wins over the original when
// there is one.
EditorViewModel::FullRenderKey EditorViewModel::fullRenderKey() const {
    const QImage& source = !trimmedSourceCG_.isNull() ? trimmedSourceCG_ : originalSourceCG_;
    return FullRenderKey{currentSnapshot(), source.cacheKey(), fullSubjectMaskCG_.cacheKey()};
}

// The blocking counterpart of withFullResolutionOutput: on a miss the render runs on the calling
// thread. Both fill the same cache, so a render made by one serves the other for as long as the
// key matches.
std::optional<QImage> EditorViewModel::cachedFullResolutionOutput() {
    // While the full-size image is still pending the kept render is passed over, even if its key
    // matches.
    if (!fullImagePending_ && fullRenderCacheKey_ && *fullRenderCacheKey_ == fullRenderKey() &&
        !fullRenderCache_.isNull())
        return fullRenderCache_;
    std::optional<QImage> rendered = renderFullResolutionOutput();
    ++fullRenderCount_;
    // A failed render empties the cache as well, so key and image stay a pair: either both are set
    // or neither is.
    if (!rendered || rendered->isNull()) {
        fullRenderCacheKey_.reset();
        fullRenderCache_ = QImage();
        return std::nullopt;
    }
    // Taken after the render, which may have computed the full-size mask on its way.
    fullRenderCacheKey_ = fullRenderKey();
    fullRenderCache_ = *rendered;
    return rendered;
}

// Turns the sheet's raw state into a request fit for encoding, on a copy; exportOptions_ keeps
// what was typed. A quality of 1.3, for example, goes out as 1.0 while the field still holds 1.3.
ImageExportOptions EditorViewModel::exportRequest() const {
    ImageExportOptions request = exportOptions_;
    request.quality = std::clamp(request.quality, 0.0, 1.0);
    request.targetWidth =
        std::clamp<qint64>(request.targetWidth, ExportSheetPresenter::kMinimumSide, ExportSheetPresenter::kMaximumSide);
    request.targetHeight = std::clamp<qint64>(request.targetHeight, ExportSheetPresenter::kMinimumSide,
                                              ExportSheetPresenter::kMaximumSide);
    // The budget lives in two fields of its own, a switch and a number, so whatever the copied
    // options held is overwritten here, with nothing when the switch is off.
    request.targetMaxFileSizeKB = exportTargetMaxKBEnabled_
                                      ? std::optional<qint64>(ExportSheetPresenter::clampedBudgetKB(exportTargetMaxKB_))
                                      : std::nullopt;
    return request;
}

std::optional<ImageRawProperties> EditorViewModel::exportSourceMetadata(bool strip) const {
    if (strip) return std::nullopt;
    const std::optional<QString> url = currentURL();
    if (!url) return std::nullopt;
    return metadataService_->readRawProperties(*url);
}

// Hands the full-size render of the current edits to then. On a cache hit then runs before this
// method returns, otherwise after a worker job, so callers must have their state ready before the
// call. An empty image means there is none to use. If the image in view changed meanwhile, dropped
// runs instead; if the view model is gone, neither runs.
void EditorViewModel::withFullResolutionOutput(std::function<void(std::optional<QImage>)> then,
                                               std::function<void()> dropped) {
    if (!fullImagePending_ && fullRenderCacheKey_ && *fullRenderCacheKey_ == fullRenderKey() &&
        !fullRenderCache_.isNull()) {
        // The flag describes the latest request, so a hit clears what an earlier failed render
        // left in it.
        lastFullRenderFailed_ = false;
        then(fullRenderCache_);
        return;
    }
    // What the render depends on, gathered before the worker starts. The worker reads this copy
    // and not the view model, so edits made during the render cannot mix into it; the landing
    // compares it with the state it then finds.
    struct Plan {
        ImageTicket ticket;
        EditSnapshot snapshot;
        FullResolutionInputs inputs;
        std::shared_ptr<PendingFullDecode> decode;
    };
    auto plan =
        std::make_shared<Plan>(Plan{currentTicket(), currentSnapshot(), fullResolutionInputs(), pendingFullDecode()});
    std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
    QPointer<EditorViewModel> weak(this);
    seams_.scheduler->runJob(TaskPriority::userInitiated, weak.data(),
                             [plan, rendering, weak, then = std::move(then),
                              dropped = std::move(dropped)](const TaskHandle&) -> Scheduler::Landing {
                                 // Waits for a full-size decode still on its way, which is why it
                                 // belongs in the worker part and not before runJob.
                                 const FullResolutionInputs inputs = withDecodedSource(plan->inputs, plan->decode);
                                 auto rendered =
                                     std::make_shared<FullResolutionRender>(renderFullResolution(*rendering, inputs));
                                 return [plan, rendered, weak, then, dropped] {
                                     if (!weak) return;
                                     EditorViewModel& self = *weak;
                                     // Checked before anything is stored: past this point the
                                     // decoded source and the mask go into the view model, and
                                     // those of another image must not.
                                     if (self.currentTicket() != plan->ticket) {
                                         if (dropped) dropped();
                                         return;
                                     }
                                     self.takeAwaitedFullDecode(plan->decode);
                                     // A mask computed on the way is kept to spare the next render
                                     // the work, but not over an existing one, nor when the
                                     // background settings changed since the request. It has to be
                                     // stored before the cache key is taken below, because the key
                                     // includes the mask; in the other order the fresh render
                                     // would miss at the next lookup.
                                     if (!rendered->generatedMask.isNull() && self.fullSubjectMaskCG_.isNull() &&
                                         self.bgSettings_ == plan->inputs.background)
                                         self.fullSubjectMaskCG_ = rendered->generatedMask;
                                     ++self.fullRenderCount_;
                                     // Kept apart from the missing image because callers show an
                                     // error toast when this flag is set and stay silent when
                                     // there was simply no picture.
                                     self.lastFullRenderFailed_ = rendered->failed;
                                     std::optional<QImage> image = rendered->image;
                                     if (!image || image->isNull()) {
                                         self.fullRenderCacheKey_.reset();
                                         self.fullRenderCache_ = QImage();
                                         then(std::nullopt);
                                         return;
                                     }
                                     // Kept for the edit state it was made of; taken after the mask it may have made.
                                     if (self.currentSnapshot() == plan->snapshot) {
                                         self.fullRenderCacheKey_ = self.fullRenderKey();
                                         self.fullRenderCache_ = *image;
                                     }
                                     // Reached even when the edits changed during the render: the
                                     // caller still gets the picture of the state it asked for,
                                     // which is then just not cached.
                                     then(std::move(image));
                                 };
                             });
}

// Runs write on a worker and reports on landing: landed gets no value on success, or the error
// text. When the image in view changed after the call, dropped runs in its place. Write must
// therefore capture what it needs and leave the view model alone.
void EditorViewModel::runOutputWrite(std::function<void()> write, std::function<void(std::optional<QString>)> landed,
                                     std::function<void()> dropped) {
    const ImageTicket ticket = currentTicket();
    QPointer<EditorViewModel> weak(this);
    seams_.scheduler->runJob(
        TaskPriority::userInitiated, weak.data(),
        [=, write = std::move(write)](const TaskHandle&) -> Scheduler::Landing {
            std::optional<QString> error;
            try {
                write();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            } catch (...) {
                // Catches what does not derive from std::exception. The summary's text is used
                // without its leading failure mark, since the text goes into a toast.
                error = JobSummary::failure(std::current_exception()).mid(JobSummary::failureMark.size());
            }
            return [=] {
                if (!weak) return;
                // By now the write has been carried out; a change of image suppresses the message
                // and the follow-up steps, not the file.
                if (weak->currentTicket() != ticket) {
                    if (dropped) dropped();
                    return;
                }
                landed(error);
            };
        });
}

// Renders, picks format and place, then encodes and writes on a worker. The busy flag is set first
// and blocks a second save, so every way out has to clear it: a missing render, the landed write,
// and the dropped callback of both stages.
void EditorViewModel::saveInPlace() {
    const std::optional<QString> url = currentURL();
    if (!url || isSavingImage_) return;
    setIsSavingImage(true);
    QPointer<EditorViewModel> weak(this);
    const auto clearBusy = [weak] {
        if (weak) weak->setIsSavingImage(false);
    };
    withFullResolutionOutput(
        [this, url = *url, clearBusy](std::optional<QImage> rendered) {
            if (!rendered) {
                clearBusy();
                if (lastFullResolutionRenderFailed()) showToast(OutputTexts::fullRenderFailed(), true);
                return;
            }
            const QFileInfo file(url);
            const QString extension = file.suffix().toLower();
            // The render is a single picture, so writing it over a file with several frames would
            // lose the rest; such a file gets a new one beside it.
            const bool multiFrame = isAnimatedImage_ || (documentInfo_ && documentInfo_->frameCount > 1);
            const std::optional<ImageExportFormat> own = formatWritableInPlace(extension);
            ImageExportFormat format = ImageExportFormat::jpeg;
            bool inPlace = false;
            // Transparency decides first, then the file's own format. A still heic without
            // transparency is written back as heic; with transparency it becomes a new png beside
            // the original. A gif, or a tiff with several pages, ends as a new jpeg, the starting
            // value.
            if (isShowingTransparency() || extension == QLatin1String("png")) {
                format = ImageExportFormat::png;
                inPlace = extension == QLatin1String("png") && !multiFrame;
            } else if (own && !multiFrame) {
                format = *own;
                inPlace = true;
            }
            const ImageExportOptions request = saveRequest(format);
            const QImage image = *rendered;
            std::shared_ptr<EditorOutputServices> services = outputs();
            // Carries the new file's path from the worker to the landing; it stays empty when the
            // original is replaced.
            auto written = std::make_shared<QString>();
            runOutputWrite(
                [=] {
                    // An edit is no request to lose the capture date: the source's metadata goes along,
                    // upright.
                    const std::optional<ImageRawProperties> metadata = services->metadata.readRawProperties(url);
                    // The encode finishes in memory before the disk is touched, so if it throws,
                    // the original is still as it was.
                    const QByteArray bytes = services->exporter.encode(image, request, metadata).bytes;
                    if (inPlace)
                        ExclusiveOutputFile::replaceAtomically(url, bytes);
                    else
                        *written = ExclusiveOutputFile::writeNew(file.absolutePath(), file.completeBaseName(),
                                                                 fileExtension(format), bytes);
                },
                [this, clearBusy, inPlace, written](std::optional<QString> error) {
                    clearBusy();
                    if (error) {
                        showToast(*error, true);
                        return;
                    }
                    if (inPlace) {
                        // The path is the same but its content is new, so picture and thumbnails
                        // are read again. A file written beside the original is opened instead.
                        loadCurrentImage();
                        preloadThumbnails();
                    } else {
                        openURLs({*written});
                    }
                    showToast(S::savedSuccessfully(), false);
                },
                clearBusy);
        },
        clearBusy);
}

// Opens the sheet once a render exists, because the size fields start from its pixel dimensions,
// crop included. No dropped callback is passed: nothing was marked busy, so there is nothing to
// undo if the user moves on.
void EditorViewModel::presentExportSheet() {
    withFullResolutionOutput([this](std::optional<QImage> rendered) {
        if (!rendered) {
            if (lastFullResolutionRenderFailed()) showToast(OutputTexts::fullRenderFailed(), true);
            return;
        }
        ImageExportOptions options = exportOptions_;
        options.targetWidth = rendered->width();
        options.targetHeight = rendered->height();
        // A picture showing transparency starts out as PNG, whatever format was chosen last.
        if (isShowingTransparency()) options.format = ImageExportFormat::png;
        setExportOptions(options);
        setShowExportSheet(true);
        recomputeExportEstimate();
    });
}

// Estimates the export size in three steps: the render, a pause, then the encode on a worker. The
// generation number taken here ties them together; each step compares it and gives up once a newer
// call has raised it.
void EditorViewModel::recomputeExportEstimate() {
    // Cancels the pause alone. An encode already running on a worker is not held by this handle
    // and stops through the generation number.
    estimateTask_.cancel();
    // Atomic because workers read it while the main thread raises it, and shared so that a worker
    // outliving the view model still has a counter to read.
    if (!estimateGeneration_) estimateGeneration_ = std::make_shared<std::atomic<quint64>>(0);
    // If request 4 is encoding when a digit is typed, the counter becomes 5; request 4 sees the
    // difference before its next pass and ends without writing a text.
    const quint64 request = ++*estimateGeneration_;
    std::shared_ptr<std::atomic<quint64>> generation = estimateGeneration_;
    withFullResolutionOutput([this, request, generation](std::optional<QImage> rendered) {
        if (generation->load() != request) return;
        if (!rendered) {
            setEstimatedExportSizeText(QStringLiteral("—"));
            return;
        }
        // Read after the render has arrived, so the estimate uses the options as they stand now
        // and not as they were at the call.
        const ImageExportOptions options = exportRequest();
        const bool strip = options.stripMetadata;
        const std::optional<QString> url = currentURL();
        setEstimatedExportSizeText(QStringLiteral("…"));

        const QImage image = *rendered;
        std::shared_ptr<EditorOutputServices> services = outputs();
        std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
        QPointer<EditorViewModel> weak(this);
        // The pause runs on the main clock; the metadata read and the encode leave the main thread.
        estimateTask_ = scheduler->postDelayed(this, kEstimatePauseMilliseconds, [=] {
            if (generation->load() != request) return;
            scheduler->runDetached(TaskPriority::utility, [=](const TaskHandle& handle) {
                // Capturing by reference holds because the check is used within this worker's own
                // run; it must not be handed on to the posted step below.
                const auto superseded = [&] { return handle.isCancelled() || generation->load() != request; };
                if (superseded()) return;
                const std::optional<ImageRawProperties> metadata =
                    strip || !url ? std::nullopt : services->metadata.readRawProperties(*url);
                std::optional<qint64> size;
                try {
                    size = estimateSize(services->exporter, image, options, metadata, superseded);
                } catch (const Superseded&) {
                    // No text is set here: a newer request brings its own, and a dash would
                    // overwrite it.
                    return;
                }
                const QString text = size ? ImageDocumentInfo::formatByteCount(*size) : QStringLiteral("—");
                scheduler->post(weak.data(), [=] {
                    // A superseded figure never replaces a newer one.
                    if (!weak || generation->load() != request) return;
                    weak->setEstimatedExportSizeText(text);
                });
            });
        });
    });
}

// The rendering's size for the aspect lock, from the rendering the sheet was opened with; empty
// without one (the other side then stays). Typing a size never renders.
QSize EditorViewModel::renderedExportSize() {
    if (!exportOptions_.lockAspectRatio) return QSize();
    // The kept render counts only while it matches the current edits. After a change its
    // proportions may be wrong, for instance with another crop, so no size is given rather than an
    // outdated one.
    if (fullImagePending_ || !fullRenderCacheKey_ || !(*fullRenderCacheKey_ == fullRenderKey())) return QSize();
    return fullRenderCache_.size();
}

// Both sides are written back, since under the aspect lock the other one follows. The options must
// be set before the estimate is asked for, as on a cache hit it reads them within that same call.
void EditorViewModel::updateExportWidth(int width) {
    ImageExportOptions options = exportOptions_;
    const QSize size = ExportSheetPresenter::sizeAfterTypedWidth(width, int(options.targetHeight),
                                                                 options.lockAspectRatio, renderedExportSize());
    options.targetWidth = size.width();
    options.targetHeight = size.height();
    setExportOptions(options);
    recomputeExportEstimate();
}

// Mirrors updateExportWidth with the height as the typed side and the width as the one that
// follows.
void EditorViewModel::updateExportHeight(int height) {
    ImageExportOptions options = exportOptions_;
    const QSize size = ExportSheetPresenter::sizeAfterTypedHeight(height, int(options.targetWidth),
                                                                  options.lockAspectRatio, renderedExportSize());
    options.targetWidth = size.width();
    options.targetHeight = size.height();
    setExportOptions(options);
    recomputeExportEstimate();
}

// Goes from the render to the save panel and then to the write. The busy flag is raised once a
// destination is known, so cancelling the panel leaves nothing to clear.
void EditorViewModel::performExportSavePanel() {
    if (isExportingImage_) return;
    withFullResolutionOutput([this](std::optional<QImage> rendered) {
        if (!rendered) {
            if (lastFullResolutionRenderFailed()) showToast(OutputTexts::fullRenderFailed(), true);
            return;
        }
        const QImage image = *rendered;
        // Image, options and source path are fixed before the panel opens; changes made while it
        // is up do not alter what gets exported.
        const ImageExportOptions options = exportRequest();
        const std::optional<QString> url = currentURL();
        const QString extension = fileExtension(options.format);
        const QString proposed = ExportSheetPresenter::proposedFileName(url.value_or(QString()), extension);
        std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
        std::shared_ptr<EditorOutputServices> services = outputs();
        QPointer<EditorViewModel> weak(this);
        seams_.savePanels->chooseSaveFile(proposed, {extension}, [=](std::optional<QString> chosen) {
            if (!chosen || chosen->isEmpty() || !weak) return;
            const QString destination = *chosen;
            scheduler->post(weak.data(), [=] {
                // Asked a second time because the check at the start came before the render and
                // the panel, and another export may have begun since.
                if (!weak || weak->isExportingImage_) return;
                weak->setIsExportingImage(true);
                // Brings the whole encoding back from the worker: the landing needs its size and
                // whether the budget was met.
                auto result = std::make_shared<ImageExportEncoding>();
                const auto clearBusy = [weak] {
                    if (weak) weak->setIsExportingImage(false);
                };
                // The file goes where it was asked to whatever image is in view by then.
                weak->runOutputWrite(
                    [=] {
                        const std::optional<ImageRawProperties> metadata =
                            options.stripMetadata || !url ? std::nullopt : services->metadata.readRawProperties(*url);
                        *result = services->exporter.encode(image, options, metadata);
                        ExclusiveOutputFile::replaceAtomically(destination, result->bytes);
                    },
                    [weak, result, destination, clearBusy](std::optional<QString> error) {
                        clearBusy();
                        if (!weak) return;
                        if (error) {
                            weak->showToast(*error, true);
                            return;
                        }
                        weak->setShowExportSheet(false);
                        const QString name = QFileInfo(destination).fileName();
                        // A missed budget is not an error: the file has been written, and the
                        // message gives its actual size instead of plain success.
                        if (!result->budgetMet())
                            weak->showToast(OutputTexts::exportedOverBudget(name, result->bytes.size()), false);
                        else
                            weak->showToast(S::exportedSuccessfully() + QStringLiteral(": ") + name, false);
                    },
                    clearBusy);
            });
        });
    });
}
