#include "LensmereApp/ViewModels/Editor/EditorSession.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

#include "KestKit/Utilities/KestParallel.h"
#include "LensmereCore/Services/Render/CubeLUTService.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <cmath>
#include <utility>

namespace {
// The clipping warning's 8-bit cut-offs.
constexpr quint8 kShadowCutoff = EditorViewModel::kClippingShadowCutoff;
constexpr quint8 kHighlightCutoff = EditorViewModel::kClippingHighlightCutoff;

// A crop preset covers this fraction of the image along its limiting side.
constexpr double kPresetCropCover = 0.9;

// Half away from zero, for the pixel counts of the crop text.
qint64 roundedAwayFromZero(double value) {
    if (!std::isfinite(value)) return 0;
    return qint64(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}
}  // namespace

EditorSession::EditorSession(EditorViewModel& vm, std::shared_ptr<Scheduler> scheduler,
                             std::shared_ptr<PreviewRendering> rendering, std::shared_ptr<FilePanels> filePanels)
    : vm_(vm), scheduler_(std::move(scheduler)), rendering_(std::move(rendering)), filePanels_(std::move(filePanels)) {}

// ---------------------------------------------------------------------------------------------
// History

void EditorSession::publishHistory() {
    vm_.setCanUndo(!undoStack_.isEmpty());
    vm_.setCanRedo(!redoStack_.isEmpty());
}

void EditorSession::pushUndoSnapshot(const EditSnapshot& snapshot) {
    ++callCounts_.undoPushes;
    // A control that records without having changed anything must neither fill the history nor
    // throw redo away.
    if (!undoStack_.isEmpty() && undoStack_.constLast() == snapshot) return;
    constexpr int limit = EditorViewModel::kUndoLimit;
    if (undoStack_.size() >= limit) undoStack_.remove(0, undoStack_.size() - limit + 1);
    undoStack_.append(snapshot);
    redoStack_.clear();
    publishHistory();
}

void EditorSession::clearHistory() {
    undoStack_.clear();
    redoStack_.clear();
    publishHistory();
}

void EditorSession::restoreSnapshot(const EditSnapshot& snapshot) {
    // Leaving or re-entering a trim: the masks were made for the other picture and are made again
    // when needed.
    const bool sourcesChange = snapshot.trimmedSource.cacheKey() != vm_.trimmedSourceCG().cacheKey() ||
                               snapshot.trimmedSource.isNull() != vm_.trimmedSourceCG().isNull();
    vm_.setTrimmedSources(snapshot.trimmedSource, snapshot.trimmedPreview);
    if (sourcesChange) vm_.setSubjectMasks(QImage(), QImage());
    vm_.setAdjustments(snapshot.adjustments);
    vm_.setAnnotations(snapshot.annotations);
    vm_.setBgSettings(snapshot.bgSettings);
    vm_.setSelectedAnnotationID(std::nullopt);
    publishHistory();
    vm_.refreshPreview();
}

void EditorSession::undo() {
    if (undoStack_.isEmpty()) return;
    const EditSnapshot previous = undoStack_.takeLast();
    redoStack_.append(vm_.currentSnapshot());
    restoreSnapshot(previous);
}

void EditorSession::redo() {
    if (redoStack_.isEmpty()) return;
    const EditSnapshot next = redoStack_.takeLast();
    undoStack_.append(vm_.currentSnapshot());
    restoreSnapshot(next);
}

void EditorSession::resetAllEdits() {
    if (!vm_.hasUnsavedEdits()) return;
    vm_.pushUndoSnapshot();
    vm_.setAdjustments(EditAdjustments());
    vm_.setBgSettings(BackgroundStudioSettings());
    vm_.setAnnotations({});
    vm_.setDraftAnnotation(std::nullopt);
    vm_.setSelectedAnnotationID(std::nullopt);
    vm_.setTrimmedSources(QImage(), QImage());
    vm_.setIsCropMode(false);
    vm_.setNextStepNumber(1);
    vm_.refreshPreview();
}

// ---------------------------------------------------------------------------------------------
// Crop

void EditorSession::toggleCropMode() {
    vm_.setIsCropMode(!vm_.isCropMode());
    if (vm_.isCropMode()) {
        vm_.setIsEyedropperActive(false);
        vm_.setIsCompareMode(false);
        vm_.setSelectedTab(EditorViewModel::InspectorTab::adjust);
    }
    vm_.refreshPreview();
}

void EditorSession::applyAspectRatio(CropAspectRatio aspectRatio) {
    vm_.setSelectedAspectRatio(aspectRatio);
    if (aspectRatio == CropAspectRatio::free) return;
    const QSizeF source = vm_.activeSourceDimensions();
    const double sourceWidth = source.width();
    const double sourceHeight = source.height();
    const double target = aspectRatio == CropAspectRatio::original ? sourceWidth / std::max(sourceHeight, 1.0)
                                                                   : ratio(aspectRatio).value_or(1.0);
    const double imageAspect = sourceHeight >= 1 ? sourceWidth / sourceHeight : sourceWidth;
    double width = kPresetCropCover;
    double height = kPresetCropCover;
    if (target > imageAspect)
        height = kPresetCropCover * imageAspect / target;
    else
        width = kPresetCropCover * target / imageAspect;
    vm_.pushUndoSnapshot();
    EditAdjustments next = vm_.adjustments();
    // The limiting constructor centres nothing itself: the origin is computed first, then the sides
    // are held to what remains of the image.
    next.cropRect = NormalizedCropRect((1 - width) / 2, (1 - height) / 2, width, height);
    vm_.setAdjustments(next);
}

QString EditorSession::croppedPixelDimensionsText() const {
    const QSizeF source = vm_.activeSourceDimensions();
    const NormalizedCropRect& crop = vm_.adjustments().cropRect;
    return QString::number(roundedAwayFromZero(source.width() * crop.width)) + QStringLiteral(" × ") +
           QString::number(roundedAwayFromZero(source.height() * crop.height)) + QStringLiteral(" px");
}

// ---------------------------------------------------------------------------------------------
// Copy and paste of edits

void EditorSession::copyCurrentEdits() {
    EditAdjustments copied = vm_.adjustments();
    copied.cropRect = NormalizedCropRect::full;
    vm_.setCopiedAdjustments(copied);
    vm_.showToast(S::editsCopied());
}

void EditorSession::pasteCopiedEdits() {
    if (!vm_.copiedAdjustments()) {
        vm_.showToast(S::copyEditsFirst(), true);
        return;
    }
    vm_.pushUndoSnapshot();
    EditAdjustments next = *vm_.copiedAdjustments();
    next.cropRect = vm_.adjustments().cropRect;
    vm_.setAdjustments(next);
    vm_.refreshPreview();
    vm_.showToast(S::editsPasted());
}

// ---------------------------------------------------------------------------------------------
// Lookup table

void EditorSession::promptLoadCubeLUT() {
    QPointer<EditorViewModel> weak(&vm_);
    EditorSession* self = this;
    std::shared_ptr<Scheduler> scheduler = scheduler_;
    filePanels_->chooseFilesOrFolders([weak, self, scheduler](std::optional<QStringList> chosen) {
        if (!chosen || chosen->isEmpty() || !weak) return;
        const QString path = chosen->first();
        scheduler->post(weak.data(), [weak, self, path] {
            if (weak) self->applyCubeLUTFile(path);
        });
    });
}

void EditorSession::applyCubeLUTFile(const QString& path) {
    ParsedCubeLUT table;
    try {
        // A service of its own: a rejected file must not touch the render engine's cache.
        const CubeLUTService service;
        table = service.loadCubeLUT(path);
    } catch (const KestError& error) {
        vm_.showToast(error.description(), true);
        return;
    } catch (const std::exception& error) {
        vm_.showToast(QString::fromUtf8(error.what()), true);
        return;
    }
    vm_.pushUndoSnapshot();
    EditAdjustments next = vm_.adjustments();
    next.customLUTPath = QFileInfo(path).absoluteFilePath();
    next.customLUTIntensity = 1;
    vm_.setAdjustments(next);
    vm_.refreshPreview();
    const QString tail = table.title + QStringLiteral(" (") + QString::number(table.dimension) + QStringLiteral("³)");
    vm_.showToast(S::lutApplied({tail}));
}

// ---------------------------------------------------------------------------------------------
// Preview chain

// One preview job: what it renders, copied out of the state on the main thread, so the worker reads
// nothing the GUI thread may change meanwhile.
struct EditorSession::PreviewRequest {
    PreviewWork work;
    JobTicket ticket;
    QImage source;
    // The cached adjusted picture, for work without the chain.
    QImage adjusted;
    // The studio: the masks as held, the scaled copy of a full-size mask and the prepared composite.
    BackgroundStudioSettings background;
    QImage previewMask;
    QImage fullMask;
    QImage scaledFullMask;
    EditorViewModel::PreparedComposite prepared;
    EditAdjustments adjustments;
    bool cropMode = false;
    QList<AnnotationItem> annotations;
    std::optional<QUuid> selection;
    bool showClipping = false;
};

struct EditorSession::PreviewResult {
    bool failed = false;
    bool cancelled = false;
    QImage adjusted;        // with the chain: the new cached picture
    QImage scaledFullMask;  // a full-size mask newly brought to the source's size
    std::optional<ImageHistogram> histogram;
    QImage display;
};

// The preview work on a worker, step by step in the editor's order: background, chain, watermark,
// frame, histogram (of the picture without markup or overlay), markup, clipping overlay.
EditorSession::PreviewResult EditorSession::renderPreviewJob(const PreviewRendering& rendering,
                                                             const PreviewRequest& request,
                                                             const KestCancelToken& token) {
    PreviewResult out;
    QImage adjusted = request.adjusted;
    if (request.work.chain) {
        const QImage& source = request.source;
        QImage working = source;
        if (request.background.enabled) {
            QImage mask = request.previewMask;
            if (mask.isNull() && !request.fullMask.isNull()) {
                if (request.fullMask.size() == source.size()) {
                    mask = request.fullMask;
                } else if (!request.scaledFullMask.isNull()) {
                    mask = request.scaledFullMask;
                } else {
                    // The composite reads the mask at its own pixel size: a full-size mask must be brought
                    // to the preview's size first, or only its top-left corner would cover the preview.
                    mask = rendering.resize(request.fullMask, source.width(), source.height());
                    out.scaledFullMask = mask;
                }
            }
            const EditorViewModel::PreparedComposite& prepared = request.prepared;
            if (!mask.isNull() && !prepared.image.isNull() && prepared.sourceKey == source.cacheKey() &&
                prepared.maskKey == mask.cacheKey() && prepared.settings == request.background) {
                working = prepared.image;
            } else if (!mask.isNull()) {
                try {
                    working = rendering.compositeWithBackground(source, mask, request.background);
                } catch (...) {
                    working = source;
                }
                if (working.isNull()) working = source;
            }
        }
        const ImageRenderResult rendered = rendering.render(working, request.adjustments, !request.cropMode, token);
        if (rendered.outcome == ImageRenderOutcome::cancelled) {
            out.cancelled = true;
            return out;
        }
        if (rendered.outcome == ImageRenderOutcome::failed) {
            out.failed = true;
            return out;
        }
        QImage result = rendering.applyWatermark(request.adjustments.watermark, rendered.image);
        // A render stopped for a newer one (or for a closed editor) skips the frame too.
        if (token.isCancelled()) {
            out.cancelled = true;
            return out;
        }
        if (!request.cropMode) result = rendering.applyBeautifyFrame(request.adjustments.beautify, result);
        if (result.isNull()) result = working;
        adjusted = result;
        out.adjusted = result;
    }
    if (token.isCancelled()) {
        out.cancelled = true;
        return out;
    }
    if (request.work.histogram) out.histogram = rendering.computeHistogram(adjusted, EditorViewModel::kHistogramBins);
    QImage picture = adjusted;
    if (request.work.markup) picture = rendering.renderAnnotations(request.annotations, adjusted, request.selection);
    if (request.showClipping) picture = rendering.renderClippingOverlay(picture, kShadowCutoff, kHighlightCutoff);
    out.display = picture;
    return out;
}

void EditorSession::refreshPreview() {
    ++callCounts_.previewRefreshes;
    if (previewSource().isNull()) return;
    ++callCounts_.annotationRefreshes;  // the full preview ends with the markup
    requestPreview(PreviewWork{true, true, true});
}

void EditorSession::refreshAnnotationsOnly() {
    ++callCounts_.annotationRefreshes;
    if (vm_.cachedAdjustedPreviewCG().isNull()) {
        refreshPreview();
        return;
    }
    requestPreview(PreviewWork{false, false, true});
}

QImage EditorSession::previewSource() const {
    return !vm_.trimmedPreviewCG().isNull() ? vm_.trimmedPreviewCG()
           : !vm_.previewBaseCG().isNull()  ? vm_.previewBaseCG()
                                            : vm_.originalSourceCG();
}

void EditorSession::cancelPreviews() {
    previews_.cancelCurrent();
    previewPending_.reset();
    scaledFullMask_ = QImage();
}

// One render in flight and the newest request waiting: a drag asks faster than a preview is made,
// and the requests in between would only delay the newest. The waiting work is the union of what was
// asked, and its inputs are copied when it starts, so it always renders the newest state.
void EditorSession::requestPreview(PreviewWork work) {
    previewPending_ = previewPending_ ? previewPending_->merged(work) : work;
    startPendingPreview();
    if (!previewRunning_ && vm_.isRenderingPreview()) vm_.setIsRenderingPreview(false);
    if (previewRunning_ && previewPending_ && previewPending_->chain) {
        // Waiting behind a render of an older state costs up to one render more once the drag
        // stops; every request within a drag moves the pause on.
        previewQuietTask_.cancel();
        previewQuietTask_ = scheduler_->postDelayed(&vm_, kPreviewQuietMs, [this] { stopPreviewForNewest(); });
    }
}

void EditorSession::stopPreviewForNewest() {
    if (!previewRunning_ || !previewPending_ || previewInFlightProtected_) return;
    previewStoppedForNewest_ = true;
    previews_.cancelCurrent();  // the render stops within a tile and lands as cancelled; the newest starts then
}

void EditorSession::startPendingPreview() {
    if (previewRunning_ || !previewPending_) return;
    const PreviewWork work = *previewPending_;
    previewPending_.reset();
    auto request = std::make_shared<PreviewRequest>();
    request->work = work;
    request->source = previewSource();
    request->adjusted = vm_.cachedAdjustedPreviewCG();
    if (request->source.isNull() || (!work.chain && request->adjusted.isNull())) return;
    request->background = vm_.bgSettings();
    request->previewMask = vm_.previewSubjectMaskCG();
    request->fullMask = vm_.fullSubjectMaskCG();
    if (!scaledFullMask_.isNull() && scaledFullMaskKey_ == vm_.fullSubjectMaskCG().cacheKey() &&
        scaledFullMaskSourceKey_ == request->source.cacheKey() && scaledFullMask_.size() == request->source.size())
        request->scaledFullMask = scaledFullMask_;
    request->prepared = vm_.preparedComposite();
    request->adjustments = vm_.adjustments();
    request->cropMode = vm_.isCropMode();
    request->annotations = vm_.annotations();
    if (vm_.draftAnnotation()) request->annotations.append(*vm_.draftAnnotation());
    const bool outlineSelection =
        vm_.selectedTab() == EditorViewModel::InspectorTab::annotate && vm_.activeTool() == AnnotationTool::select;
    request->selection = outlineSelection ? vm_.selectedAnnotationID() : std::nullopt;
    request->showClipping = vm_.showClippingWarning();

    previewRunning_ = true;
    previewInFlightProtected_ = std::exchange(previewStoppedForNewest_, false);
    if (!vm_.isRenderingPreview()) vm_.setIsRenderingPreview(true);
    // The render before this one has landed: only a stop for the newest, another image or a closed
    // editor cancels this token.
    request->ticket = nextJobTicket(previews_, vm_.currentTicket());
    const KestCancelToken token = request->ticket.token;
    std::shared_ptr<PreviewRendering> rendering = rendering_;
    QPointer<EditorViewModel> weak(&vm_);
    EditorSession* self = this;
    scheduler_->runJob(TaskPriority::userInitiated, weak.data(),
                       [request, rendering, token, weak, self](const TaskHandle&) -> Scheduler::Landing {
                           auto result = std::make_shared<PreviewResult>(renderPreviewJob(*rendering, *request, token));
                           return [request, result, weak, self] {
                               if (weak) self->landPreview(*request, std::move(*result));
                           };
                       });
}

namespace {
// Freeing a picture of megabytes unmaps its pages, and under load that costs the freeing thread
// milliseconds (every core running a thread of the program must drop the mapping): the pictures a
// landing replaces lose their last reference on a background thread, not on the GUI thread.
void releaseOffTheGuiThread(QList<QImage> pictures) {
    KestParallel::threadPool(KestParallel::Pool::background).start([pictures = std::move(pictures)]() mutable {
        pictures.clear();
    });
}
}  // namespace

void EditorSession::landPreview(PreviewRequest& request, PreviewResult&& result) {
    // What the landing replaces, and the job's own references, which would otherwise drop here.
    QList<QImage> replaced{vm_.cachedAdjustedPreviewCG(), vm_.renderedDisplayImage()};
    previewRunning_ = false;
    // A result for an image no longer in view, or one stopped on its way, is dropped; the newest
    // request still runs.
    if (request.ticket.isCurrent(vm_.currentTicket()) && !result.cancelled) {
        if (result.failed) {
            // The last finished picture stays on the stage.
            vm_.showToast(S::previewRenderFailed(), true);
        } else {
            if (!result.scaledFullMask.isNull()) {
                scaledFullMask_ = result.scaledFullMask;
                scaledFullMaskKey_ = request.fullMask.cacheKey();
                scaledFullMaskSourceKey_ = request.source.cacheKey();
            }
            if (request.work.chain) vm_.setCachedAdjustedPreview(result.adjusted);
            if (result.histogram) vm_.setHistogram(*result.histogram);
            // A loaded picture without an overlay is on the stage already.
            if (result.display.cacheKey() != vm_.renderedDisplayImage().cacheKey())
                vm_.setRenderedDisplayImage(result.display);
        }
    }
    for (QImage* held :
         {&request.source, &request.adjusted, &request.previewMask, &request.fullMask, &request.scaledFullMask,
          &request.prepared.image, &result.adjusted, &result.scaledFullMask, &result.display})
        replaced << std::exchange(*held, QImage());
    startPendingPreview();
    if (!previewRunning_ && vm_.isRenderingPreview()) vm_.setIsRenderingPreview(false);
    releaseOffTheGuiThread(std::move(replaced));
}
