/*
 * Writes the edited image to disk, either back to its own file or through the export sheet, and
 * keeps the sheet's estimate of the file size up to date. Each path first asks the view model for
 * the full-resolution rendering and stops if there is none. Metadata read and encoding then run as
 * background work on captured copies, and the result comes back to the view model as a toast, a
 * reload or a text. Saves and exports are held to one at a time by a busy flag each, while
 * estimates overtake one another by ticket.
 */
#include "LensmereApp/ViewModels/Editor/EditorOutput.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Output/EditorOutputServices.h"
#include "LensmereApp/ViewModels/Output/ExclusiveOutputFile.h"
#include "LensmereApp/ViewModels/Output/OutputTexts.h"

#include "LensmereApp/Presenters/Sheets/ExportSheetPresenter.h"
#include "LensmereCore/Models/ImageDocumentInfo.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace {

constexpr double kSaveQuality = 0.92;

// The format a file is written back in when its own format can be written as it stands; none for
// the rest (camera raw, GIF, BMP, PSD …), which get a new file beside them.
std::optional<ImageExportFormat> formatWritableInPlace(const QString& extension) {
    // The comparisons are case-sensitive and expect lower case, so the caller lowers the suffix
    // first: "IMG.JPG" arrives as "jpg". Both spellings of a format keep the file's own name,
    // since only the bytes are replaced.
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) return ImageExportFormat::jpeg;
    if (extension == QLatin1String("png")) return ImageExportFormat::png;
    if (extension == QLatin1String("heic") || extension == QLatin1String("heif")) return ImageExportFormat::heic;
    if (extension == QLatin1String("avif")) return ImageExportFormat::avif;
    if (extension == QLatin1String("tif") || extension == QLatin1String("tiff")) return ImageExportFormat::tiff;
    if (extension == QLatin1String("webp")) return ImageExportFormat::webp;
    if (extension == QLatin1String("jxl")) return ImageExportFormat::jxl;
    return std::nullopt;
}

// A save has fixed options of its own and reads nothing from the export sheet, so a size, format
// or budget chosen there does not reach the saved file.
ImageExportOptions saveRequest(ImageExportFormat format) {
    return ImageExportOptions(format, kSaveQuality, false, 1920, 1080, true, false, ExportColorProfile::preserve,
                              std::nullopt, std::nullopt);
}

// Thrown out of the quality search to abandon it. It signals a request no longer wanted, not a
// failed encode.
struct Superseded {};

// The estimate's encode. With a budget the quality search runs here pass by pass, so a request that
// a newer one replaced stops between two passes instead of finishing all eight.
std::optional<qint64> estimateSize(const ImageExportService& exporter, const QImage& image, ImageExportOptions options,
                                   const std::optional<ImageRawProperties>& metadata,
                                   const std::function<bool()>& superseded) {
    // Without a usable budget, or for a format without a quality setting, there is nothing to
    // search and the exporter is asked once. A budget below 8 KB counts as none here.
    const bool budget =
        options.targetMaxFileSizeKB && *options.targetMaxFileSizeKB >= 8 && supportsQuality(options.format);
    if (!budget) return exporter.estimateEncodedByteSize(image, options, metadata);
    try {
        QImage prepared = image;
        // Resizing and colour conversion do not depend on the quality, so they are done once ahead
        // of the search. The options for the single passes then switch both off, or each pass
        // would repeat them on an image already prepared.
        if (options.resizeEnabled) prepared = exporter.resize(prepared, options.targetWidth, options.targetHeight);
        prepared = exporter.convertColorProfile(prepared, options.colorProfile);
        ImageExportOptions single = options;
        single.resizeEnabled = false;
        single.colorProfile = ExportColorProfile::preserve;
        // The budget is cleared too: the search around the encoder handles it, and each call
        // should be a single encode at the given quality.
        single.targetMaxFileSizeKB = std::nullopt;
        const ImageExportEncoding encoding = ImageExportService::searchQualityForBudget(
            options.quality, *options.targetMaxFileSizeKB * kExportBytesPerKB, [&](double quality) {
                // The only place where the search can be left early. A pass already running is
                // finished first.
                if (superseded()) throw Superseded{};
                single.quality = quality;
                return exporter.encode(prepared, single, metadata).bytes;
            });
        return encoding.bytes.size();
    } catch (const Superseded&) {
        // Passed on ahead of the general handler, which would otherwise turn an abandoned request
        // into a failed one and have a dash shown for it.
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

EditorOutput::EditorOutput(EditorViewModel& vm, Seams seams) : vm_(vm), seams_(std::move(seams)) {}

// An estimate still encoding finds its ticket overtaken and stops at its next pass.
EditorOutput::~EditorOutput() {
    // Stops an estimate that is still waiting out its pause and has not begun to encode.
    estimatePause_.cancel();
    estimates_.cancelCurrent();
}

void EditorOutput::showFullRenderFailure() {
    if (vm_.lastFullResolutionRenderFailed()) vm_.showToast(OutputTexts::fullRenderFailed(), true);
}

// The sheet's options made fit for the encoder. Only the copy is corrected, so what the sheet
// holds stays as typed: a quality of 1.4 is sent as 1.0 and still reads 1.4 there. Both the
// estimate and the export use this, which keeps the figure and the file on the same settings.
ImageExportOptions EditorOutput::exportRequest() const {
    ImageExportOptions request = vm_.exportOptions();
    request.quality = std::clamp(request.quality, 0.0, 1.0);
    request.targetWidth =
        std::clamp<qint64>(request.targetWidth, ExportSheetPresenter::kMinimumSide, ExportSheetPresenter::kMaximumSide);
    request.targetHeight = std::clamp<qint64>(request.targetHeight, ExportSheetPresenter::kMinimumSide,
                                              ExportSheetPresenter::kMaximumSide);
    // The budget is taken from the view model's switch and number, and replaces whatever the
    // options held.
    request.targetMaxFileSizeKB =
        vm_.exportTargetMaxKBEnabled()
            ? std::optional<qint64>(ExportSheetPresenter::clampedBudgetKB(vm_.exportTargetMaxKB()))
            : std::nullopt;
    return request;
}

// ---------------------------------------------------------------------------------------------
// Save in place

void EditorOutput::saveInPlace() {
    const std::optional<QString> url = vm_.currentURL();
    if (!url || vm_.isSavingImage()) return;
    // Set before the rendering is asked for, so a second save is refused during the whole run.
    // Every way out must therefore reach clearBusy, or no later save would start; it is also
    // handed to both calls below as their last argument.
    vm_.setIsSavingImage(true);
    QPointer<EditorViewModel> weak(&vm_);
    const auto clearBusy = [weak] {
        if (weak) weak->setIsSavingImage(false);
    };
    vm_.withFullResolutionOutput(
        [this, url = *url, clearBusy](std::optional<QImage> rendered) {
            // The url was captured at the start, so the file written is the one in view when the
            // save was asked for.
            if (!rendered) {
                clearBusy();
                showFullRenderFailure();
                return;
            }
            const QFileInfo file(url);
            const QString extension = file.suffix().toLower();
            // Only one frame is rendered, so a file with several must not be overwritten with it.
            const bool multiFrame = vm_.isAnimatedImage() || (vm_.documentInfo() && vm_.documentInfo()->frameCount > 1);
            const std::optional<ImageExportFormat> own = formatWritableInPlace(extension);
            ImageExportFormat format = ImageExportFormat::jpeg;
            bool inPlace = false;
            // Transparency calls for PNG whatever the source is, and replaces the file only if
            // that is a PNG with one frame. So a JPEG showing transparency gets a new PNG beside
            // it, a plain single-frame WebP is written back as WebP, and an animated GIF without
            // transparency falls through to a new JPEG.
            if (vm_.isShowingTransparency() || extension == QLatin1String("png")) {
                format = ImageExportFormat::png;
                inPlace = extension == QLatin1String("png") && !multiFrame;
            } else if (own && !multiFrame) {
                format = *own;
                inPlace = true;
            }
            const ImageExportOptions request = saveRequest(format);
            const QImage image = *rendered;
            std::shared_ptr<EditorOutputServices> services = vm_.outputs();
            // Shared by the two functions below: the work fills in the path of the new file and
            // the completion opens it. A plain string would be copied into each and the path lost.
            auto written = std::make_shared<QString>();
            vm_.runOutputWrite(
                [=] {
                    // An edit is no request to lose the capture date: the source's metadata goes along,
                    // upright.
                    const std::optional<ImageRawProperties> metadata = services->metadata.readRawProperties(url);
                    // The bytes are complete before the file is touched, so an encode that fails
                    // leaves the original as it was.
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
                        vm_.showToast(*error, true);
                        return;
                    }
                    if (inPlace) {
                        // The picture and its thumbnail were made from the old content of the
                        // file, so both are loaded again. A new file is opened instead, which puts
                        // it in view.
                        vm_.loadCurrentImage();
                        vm_.preloadThumbnails();
                    } else {
                        vm_.openURLs({*written});
                    }
                    vm_.showToast(S::savedSuccessfully(), false);
                },
                clearBusy);
        },
        clearBusy);
}

// ---------------------------------------------------------------------------------------------
// The export sheet

void EditorOutput::presentExportSheet() {
    vm_.withFullResolutionOutput([this](std::optional<QImage> rendered) {
        if (!rendered) {
            showFullRenderFailure();
            return;
        }
        ImageExportOptions options = vm_.exportOptions();
        // Each opening starts from the size of the rendering, replacing a size typed earlier. The
        // options must be set before the estimate, which reads them back.
        options.targetWidth = rendered->width();
        options.targetHeight = rendered->height();
        if (vm_.isShowingTransparency()) options.format = ImageExportFormat::png;
        vm_.setExportOptions(options);
        vm_.setShowExportSheet(true);
        recomputeExportEstimate();
    });
}

// Called after each change of the size fields. Typing "1920" asks four times; each call cancels
// the pause of the one before and overtakes its ticket, so if the digits follow faster than the
// pause only the last is encoded.
void EditorOutput::recomputeExportEstimate() {
    estimatePause_.cancel();
    const JobTicket ticket = nextJobTicket(estimates_, vm_.currentTicket());
    vm_.withFullResolutionOutput([this, ticket](std::optional<QImage> rendered) {
        // The rendering may arrive after a newer request or for an image no longer in view; going
        // on would replace the newer request's pause with this one.
        if (!ticket.isCurrent(vm_.currentTicket())) return;
        if (!rendered) {
            vm_.setEstimatedExportSizeText(QStringLiteral("—"));
            return;
        }
        const ImageExportOptions options = exportRequest();
        const bool strip = options.stripMetadata;
        const std::optional<QString> url = vm_.currentURL();
        // Shown from here until a figure lands. An overtaken run leaves it standing for its
        // successor to replace.
        vm_.setEstimatedExportSizeText(QStringLiteral("…"));

        const QImage image = *rendered;
        std::shared_ptr<EditorOutputServices> services = vm_.outputs();
        std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
        QPointer<EditorViewModel> weak(&vm_);
        // The pause runs on the main clock; the metadata read and the encode leave the main thread.
        estimatePause_ = scheduler->postDelayed(&vm_, kEstimatePauseMilliseconds, [=] {
            if (ticket.isOvertaken()) return;
            scheduler->runDetached(TaskPriority::utility, [=](const TaskHandle& handle) {
                const auto superseded = [&] { return handle.isCancelled() || ticket.isOvertaken(); };
                // Checked again on the background thread, since the work may have waited there
                // before it started; this spares the metadata read as well.
                if (superseded()) return;
                // Metadata is read under the same condition as in the export and passed to the
                // encoder, so that it counts in the estimated size.
                const std::optional<ImageRawProperties> metadata =
                    strip || !url ? std::nullopt : services->metadata.readRawProperties(*url);
                std::optional<qint64> size;
                try {
                    size = estimateSize(services->exporter, image, options, metadata, superseded);
                } catch (const Superseded&) {
                    return;
                }
                const QString text = size ? ImageDocumentInfo::formatByteCount(*size) : QStringLiteral("—");
                // The text belongs to the view model, so it is set back on the main thread, where
                // the ticket is compared with the image then in view.
                scheduler->post(weak.data(), [=] {
                    // An overtaken figure never replaces a newer one, nor lands on another image.
                    if (!weak || !ticket.isCurrent(weak->currentTicket())) return;
                    weak->setEstimatedExportSizeText(text);
                });
            });
        });
    });
}

// From the rendering the sheet was opened with: typing a size never renders.
QSize EditorOutput::renderedExportSize() const {
    // An invalid size stands for a free aspect ratio; the two functions below pass it on together
    // with the lock itself.
    if (!vm_.exportOptions().lockAspectRatio) return QSize();
    return vm_.cachedFullResolutionSize();
}

void EditorOutput::updateExportWidth(int width) {
    ImageExportOptions options = vm_.exportOptions();
    const QSize size = ExportSheetPresenter::sizeAfterTypedWidth(width, int(options.targetHeight),
                                                                 options.lockAspectRatio, renderedExportSize());
    // Both sides are written back, as a locked ratio lets the typed width change the height. The
    // estimate follows, since another size means another file size.
    options.targetWidth = size.width();
    options.targetHeight = size.height();
    vm_.setExportOptions(options);
    recomputeExportEstimate();
}

void EditorOutput::updateExportHeight(int height) {
    ImageExportOptions options = vm_.exportOptions();
    const QSize size = ExportSheetPresenter::sizeAfterTypedHeight(height, int(options.targetWidth),
                                                                  options.lockAspectRatio, renderedExportSize());
    options.targetWidth = size.width();
    options.targetHeight = size.height();
    vm_.setExportOptions(options);
    recomputeExportEstimate();
}

void EditorOutput::performExportSavePanel() {
    // The flag is only read here. It is set once a destination is chosen, so a cancelled panel
    // leaves nothing to clear.
    if (vm_.isExportingImage()) return;
    vm_.withFullResolutionOutput([this](std::optional<QImage> rendered) {
        if (!rendered) {
            showFullRenderFailure();
            return;
        }
        const QImage image = *rendered;
        // Options, source and image are fixed before the panel opens; what changes while it is
        // open does not affect this export.
        const ImageExportOptions options = exportRequest();
        const std::optional<QString> url = vm_.currentURL();
        const QString extension = fileExtension(options.format);
        const QString proposed = ExportSheetPresenter::proposedFileName(url.value_or(QString()), extension);
        std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
        std::shared_ptr<EditorOutputServices> services = vm_.outputs();
        QPointer<EditorViewModel> weak(&vm_);
        seams_.savePanels->chooseSaveFile(proposed, {extension}, [=](std::optional<QString> chosen) {
            // The view model may be gone by the time the panel answers, so from here on it is
            // reached only through the guarded pointer.
            if (!chosen || chosen->isEmpty() || !weak) return;
            const QString destination = *chosen;
            scheduler->post(weak.data(), [=] {
                // Another export may have started while the panel was open, so the flag is tested
                // a second time, right before it is set.
                if (!weak || weak->isExportingImage()) return;
                weak->setIsExportingImage(true);
                // Filled in by the work and read by the completion, for the size and for whether
                // the budget was met. After an error it may still be empty, so the completion
                // returns before looking at it.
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
                        // An existing file at the destination is replaced, unlike in a save beside
                        // the source, which writes a new one.
                        ExclusiveOutputFile::replaceAtomically(destination, result->bytes);
                    },
                    [weak, result, destination, clearBusy](std::optional<QString> error) {
                        clearBusy();
                        if (!weak) return;
                        if (error) {
                            weak->showToast(*error, true);
                            return;
                        }
                        // The sheet closes only on success; after an error it stays open with its
                        // settings for another try.
                        weak->setShowExportSheet(false);
                        const QString name = QFileInfo(destination).fileName();
                        // A budget that could not be met is no failure: the file has been written,
                        // and the toast gives its actual size.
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

// ---------------------------------------------------------------------------------------------
// The view model's operations of this area

void EditorViewModel::saveInPlace() {
    output_->saveInPlace();
}
void EditorViewModel::presentExportSheet() {
    output_->presentExportSheet();
}
void EditorViewModel::recomputeExportEstimate() {
    output_->recomputeExportEstimate();
}
void EditorViewModel::updateExportWidth(int width) {
    output_->updateExportWidth(width);
}
void EditorViewModel::updateExportHeight(int height) {
    output_->updateExportHeight(height);
}
void EditorViewModel::performExportSavePanel() {
    output_->performExportSavePanel();
}
