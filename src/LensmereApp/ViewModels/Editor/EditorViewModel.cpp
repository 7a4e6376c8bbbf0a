#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/EditorCompare.h"
#include "LensmereApp/ViewModels/Editor/EditorCulling.h"
#include "LensmereApp/ViewModels/Editor/EditorLibrary.h"
#include "LensmereApp/ViewModels/Editor/EditorMarkup.h"
#include "LensmereApp/ViewModels/Editor/EditorOutput.h"
#include "LensmereApp/ViewModels/Editor/EditorPlayback.h"
#include "LensmereApp/ViewModels/Editor/EditorPresets.h"
#include "LensmereApp/ViewModels/Editor/EditorSession.h"
#include "LensmereApp/ViewModels/Editor/FullResolutionOutput.h"
#include "LensmereApp/ViewModels/Editor/ReleaseOnWorker.h"

#include "KestKit/Scheduling/QtScheduler.h"
#include "LensmereCore/Services/Creative/BatchRenamer.h"
#include "LensmereCore/Services/Creative/CreativeOutputsService.h"
#include "LensmereCore/Services/Culling/FocusAndSimilarityService.h"
#include "LensmereCore/Services/Export/ImageExportService.h"
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"
#include "LensmereCore/Services/Library/FileMoveError.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Markup/AnnotationRenderer.h"
#include "LensmereCore/Services/Markup/RetouchAndBarcodeService.h"
#include "LensmereCore/Services/Markup/StudioEffectsService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "LensmereCore/Services/Render/AnimatedImageService.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"
#include "LensmereCore/Services/Strings/AppStrings.h"
#include "LensmereCore/Services/Vision/VisionAIService.h"

#include "KestKit/Utilities/KestParallel.h"

#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

ImageExportOptions EditorViewModel::initialExportOptions() {
    return ImageExportOptions(ImageExportFormat::jpeg, 0.88, false, 1920, 1080, true, false,
                              ExportColorProfile::preserve, std::nullopt, std::nullopt);
}

BatchRenameRule EditorViewModel::initialRenameRule() {
    return BatchRenameRule(QStringLiteral("{name}_{index:03}"), 1, QString(), QString(), RenameCaseTransform::keep);
}

EditorViewModel::EditorViewModel(EditorSeams seams, QObject* parent)
    : QObject(parent),
      browser_(std::make_unique<FolderBrowserService>()),
      renderEngine_(std::make_unique<ImageRenderEngine>()),
      annotationRenderer_(std::make_unique<AnnotationRenderer>()),
      visionAI_(std::make_unique<VisionAIService>()),
      studioEffects_(std::make_unique<StudioEffectsService>()),
      metadataService_(std::make_unique<ImageMetadataService>()),
      animatedService_(std::make_unique<AnimatedImageService>()),
      retouchBarcodeService_(std::make_unique<RetouchAndBarcodeService>()),
      focusSimilarityService_(std::make_unique<FocusAndSimilarityService>()),
      libraryStore_(std::make_unique<FavoritesAndPresetsStore>()),
      exportService_(std::make_unique<ImageExportService>()),
      seams_(std::move(seams)) {
    if (!seams_.scheduler) seams_.scheduler = std::make_shared<QtScheduler>();
    if (!seams_.imageLoading) seams_.imageLoading = std::make_shared<ServiceImageLoading>();
    if (!seams_.previewRendering) seams_.previewRendering = std::make_shared<ServicePreviewRendering>();
    if (!seams_.trash) seams_.trash = std::make_shared<FreedesktopTrash>();
    if (!seams_.fileManagerReveal) seams_.fileManagerReveal = std::make_shared<DesktopFileManagerReveal>();
    if (!seams_.clipboard) seams_.clipboard = std::make_shared<SystemClipboard>();
    if (!seams_.filePanels) seams_.filePanels = std::make_shared<WindowFilePanels>();
    if (!seams_.workspaceOpener) seams_.workspaceOpener = std::make_shared<DesktopWorkspaceOpener>();
    if (!seams_.savePanels) seams_.savePanels = std::make_shared<WindowSavePanels>();
    if (!seams_.printer) seams_.printer = std::make_shared<DialogImagePrinter>();
    if (!seams_.screenCapture) seams_.screenCapture = std::make_shared<DesktopScreenCapture>();
    if (!seams_.pasteboardFiles) seams_.pasteboardFiles = std::make_shared<SystemPasteboardFiles>();

    library_ = std::make_unique<EditorLibrary>(
        *this, EditorLibrary::Seams{seams_.scheduler, seams_.imageLoading, seams_.trash, seams_.filePanels});
    compare_ = std::make_unique<EditorCompare>(*this, seams_.scheduler, seams_.imageLoading);
    markup_ = std::make_unique<EditorMarkup>(*this);
    playback_ = std::make_unique<EditorPlayback>(*this, seams_.scheduler, seams_.previewRendering);
    culling_ = std::make_unique<EditorCulling>(
        *this, EditorCulling::Seams{seams_.scheduler, seams_.imageLoading, seams_.trash, seams_.faceDetector},
        *libraryStore_);
    presets_ = std::make_unique<EditorPresets>(*this, *libraryStore_);
    session_ = std::make_unique<EditorSession>(*this, seams_.scheduler, seams_.previewRendering, seams_.filePanels);
    output_ = std::make_unique<EditorOutput>(
        *this, EditorOutput::Seams{seams_.scheduler, seams_.imageLoading, seams_.previewRendering, seams_.savePanels,
                                   seams_.printer, seams_.screenCapture, seams_.pasteboardFiles, seams_.clipboard});

    language_ = AppLanguage::current();
    isFollowingSystemLanguage_ = AppLanguage::isFollowingSystem();
    // Every other property took its initial value from the property list, in declaration order.
    favoritePaths_ = libraryStore_->allFavoritePaths();
    customPresets_ = libraryStore_->customPresets();
    photoRatings_ = libraryStore_->allRatings();
    photoColorLabels_ = libraryStore_->allColorLabels();
    // A sharp view belongs to the picture it was rendered for; any other picture (an edit, another
    // image) shows its own preview until its own sharp view lands.
    connect(this, &EditorViewModel::renderedDisplayImageChanged, this, [this] {
        if (detail_.pictureKey != renderedDisplayImage_.cacheKey()) clearDetailView();
    });
}

// Background work that outlives the view model finds the guard gone and touches nothing; it keeps
// the loader it uses alive through the shared seam. A scheduler the view model made for itself goes
// with it, here on the main thread, after the work already started has finished.
EditorViewModel::~EditorViewModel() {
    // A preview still rendering stops at its next tile.
    session_->cancelPreviews();
}

// ---------------------------------------------------------------------------------------------
// State

std::optional<QString> EditorViewModel::currentURL() const {
    if (currentIndex_ < 0 || currentIndex_ >= folderImages_.size()) return std::nullopt;
    return folderImages_.at(currentIndex_);
}

bool EditorViewModel::hasImage() const {
    return !renderedDisplayImage_.isNull() && currentURL().has_value();
}

bool EditorViewModel::hasUnsavedEdits() const {
    if (!adjustments_.isColorAndTransformIdentity()) return true;
    if (adjustments_.beautify.enabled) return true;
    if (adjustments_.watermark.enabled) return true;
    if (!annotations_.isEmpty()) return true;
    if (bgSettings_.enabled) return true;
    return !trimmedSourceCG_.isNull();
}

void EditorViewModel::showToast(const QString& message, bool isError) {
    toastTask_.cancel();
    setToastMessage(message);
    setToastIsError(isError);
    // Only the message clears: the banner fades with its colour intact.
    toastTask_ = seams_.scheduler->postDelayed(this, kToastMilliseconds, [this] { setToastMessage(std::nullopt); });
}

void EditorViewModel::setSubjectMasks(const QImage& full, const QImage& preview) {
    fullSubjectMaskCG_ = full;
    previewSubjectMaskCG_ = preview;
    preparedComposite_ = {};
}

void EditorViewModel::setTrimmedSources(const QImage& source, const QImage& preview) {
    trimmedSourceCG_ = source;
    trimmedPreviewCG_ = preview;
}

void EditorViewModel::pushUndoSnapshot(const EditSnapshot& snapshot) {
    // An edit is on its way to a save or an export of the file's own pixels.
    needFullPixels();
    session_->pushUndoSnapshot(snapshot);
}

const QList<EditSnapshot>& EditorViewModel::undoStack() const {
    return session_->undoStack();
}

const QList<EditSnapshot>& EditorViewModel::redoStack() const {
    return session_->redoStack();
}

const EditorViewModel::CallCounts& EditorViewModel::callCounts() const {
    return session_->callCounts();
}

void EditorViewModel::resetCallCounts() {
    session_->resetCallCounts();
}

// ---------------------------------------------------------------------------------------------
// Loading

void EditorViewModel::loadCurrentImage() {
    const std::optional<QString> url = currentURL();
    if (!url) return;
    const QString path = FolderBrowserService::standardizedPath(*url);
    library_->keepEditsOfLeavingImage(path);
    // The image left is a neighbour of the next one more often than not: keep its preview base.
    if (!loadedPath_.isEmpty() && loadedPath_ != path && !previewBaseCG_.isNull() && library_->inFolder(loadedPath_))
        library_->readAhead().insert(
            loadedPath_,
            EditorLibrary::ReadAhead{previewBaseCG_, EditorLibrary::stampOf(loadedPath_),
                                     fittedPictureKey_ == previewBaseCG_.cacheKey() ? fittedCopy_ : QImage()});
    stopFullDecodeForImageLeaving();
    releaseOnWorker(*seams_.scheduler, std::exchange(fullDecode_, nullptr), std::exchange(originalSourceCG_, QImage()),
                    std::exchange(fullSubjectMaskCG_, QImage()), std::exchange(trimmedSourceCG_, QImage()),
                    std::exchange(cachedAdjustedPreviewCG_, QImage()));
    session_->cancelPreviews();
    if (previewDecodePending_) {
        previewDecodePending_ = false;
        setIsLoadingImage(false);
    }
    ++loadCounter_;
    newestLoad_->store(loadCounter_);
    loadedPath_ = path;

    // Edit state.
    setAdjustments(EditAdjustments());
    setBgSettings(BackgroundStudioSettings());
    setAnnotations({});
    setDraftAnnotation(std::nullopt);
    setSelectedAnnotationID(std::nullopt);
    session_->clearHistory();
    // Per-image caches.
    fullSubjectMaskCG_ = QImage();
    previewSubjectMaskCG_ = QImage();
    trimmedSourceCG_ = QImage();
    trimmedPreviewCG_ = QImage();
    cachedAdjustedPreviewCG_ = QImage();
    // Modes.
    setIsCropMode(false);
    setIsCompareMode(false);
    setIsEyedropperActive(false);
    // Tool results.
    setExtractedOCRText(QString());
    setExtractedOCRLineCount(0);
    setDetectedBarcodes({});
    // Animation.
    playback_->clear();
    setIsAnimatedImage(false);
    setCurrentFrameIndex(0);
    setTotalFrameCount(1);
    setNextStepNumber(1);
    // View.
    setZoomScale(1.0);
    setPanOffset(QSizeF(0, 0));
    setIsActualSizeMode(false);

    setMetadataDateShiftHours(0);
    setMetadataActionSummary(std::nullopt);
    setExifStripSummary(std::nullopt);
    setOcrActionSummary(std::nullopt);
    setQrActionSummary(std::nullopt);
    setCurrentFocusResult(std::nullopt);
    setFocusStatusText(std::nullopt);

    // Reads, all on workers. The facts and the metadata report come first; then the preview (read
    // ahead, or decoded now for the stage's room) and, once the user has stayed on the image or
    // something needs the file's own pixels, the full-size decode on the foreground pool.
    const ImageTicket ticket = currentTicket();
    std::shared_ptr<ImageLoading> loading = seams_.imageLoading;
    QPointer<EditorViewModel> weak(this);
    const QString file = *url;
    // The facts of the image left are not shown under the new one's name meanwhile.
    setDocumentInfo(std::nullopt);
    setMetadata(ExifMetadataReport::empty);
    seams_.scheduler->runJob(TaskPriority::userInitiated, weak.data(), [=](const TaskHandle&) -> Scheduler::Landing {
        auto info = std::make_shared<std::optional<ImageDocumentInfo>>(loading->readDocumentInfo(file));
        auto report = std::make_shared<ExifMetadataReport>(loading->inspect(file));
        return [=] {
            if (!weak || weak->currentTicket() != ticket) return;
            weak->setDocumentInfo(*info);
            weak->setMetadata(*report);
            weak->setEditableMetadata(report->editableSnapshot());
            weak->setMetadataKeywordsInput(report->keywords.join(QStringLiteral(", ")));
        };
    });

    originalSourceCG_ = QImage();
    previewBaseCG_ = QImage();
    setImageLoadFailure(KestDecodeFailure::none);
    const auto ahead = library_->readAhead().constFind(path);
    if (ahead != library_->readAhead().constEnd() && ahead->stamp == EditorLibrary::stampOf(path)) {
        // Before the picture, so the stage's first frame of it finds its copy.
        if (!ahead->fitted.isNull()) setFittedCopy(ahead->fitted, ahead->preview.cacheKey());
        takeLoadedPicture(ahead->preview, QImage());
    } else {
        // Not read ahead: its thumbnail, when held, stands in until the preview is decoded. The copy for the
        // stage is made with the decode, so the first frame of the picture is drawn from it and uploaded once.
        const QSizeF room = fittedRoom_;
        const double ratio = fittedRatio_;
        const int bound = previewBound(room, ratio);
        // Only a thumbnail already decoded stands in: decoding one here would be decode work on the GUI thread. The
        // strip's cells around the image in view have just been decoded, so the stand-in is nearly always at hand.
        const QImage placeholder = thumbnails_.value(*url).decodedAtHand();
        setOriginalDisplayImage(placeholder);
        setRenderedDisplayImage(placeholder);
        cachedAdjustedPreviewCG_ = QImage();
        setHistogram(ImageHistogram::empty());
        previewDecodePending_ = true;
        setIsLoadingImage(true);
        // The full-size picture is pending from now on: output asked for meanwhile waits for it on its worker.
        std::shared_ptr<PendingFullDecode> decode = prepareFullDecode(file);
        std::shared_ptr<std::atomic<quint64>> newest = newestLoad_;
        std::shared_ptr<SharedRoom> sharedRoom = sharedRoom_;
        seams_.scheduler->runJob(
            TaskPriority::userInitiated, weak.data(), [=](const TaskHandle& handle) -> Scheduler::Landing {
                // A held arrow has moved on before this decode began: its picture would
                // be dropped on landing, so it is never made.
                if (handle.isCancelled() || newest->load() != ticket.loadCounter) return {};
                QImage preview = loading->loadOrientedImage(file, bound);
                QImage full;
                if (preview.isNull()) full = decode->get();
                // A file that gives no picture says why on the stage.
                const KestDecodeFailure failure =
                    preview.isNull() && full.isNull() ? loading->decodeFailure(file, bound) : KestDecodeFailure::none;
                const QImage& shown = preview.isNull() ? full : preview;
                QImage fitted;
                if (newest->load() == ticket.loadCounter) {
                    QSizeF roomNow;
                    double ratioNow = 1;
                    {
                        std::lock_guard hold(sharedRoom->lock);
                        roomNow = sharedRoom->room;
                        ratioNow = sharedRoom->ratio;
                    }
                    fitted = reducedForStage(shown, fittedSize(shown.size(), roomNow, ratioNow));
                }
                return [=] {
                    if (!weak || weak->currentTicket() != ticket) return;
                    weak->previewDecodePending_ = false;
                    weak->setIsLoadingImage(false);
                    weak->setImageLoadFailure(failure);
                    // Before the picture, as for a read-ahead.
                    if (!fitted.isNull()) weak->setFittedCopy(fitted, (preview.isNull() ? full : preview).cacheKey());
                    weak->takeLoadedPicture(preview, full);
                    // Edits kept for this file were restored before the picture came.
                    if (weak->hasUnsavedEdits()) weak->refreshPreview();
                };
            });
    }
    library_->restoreKeptEdits(path);
    library_->readNeighboursAhead();
}

void EditorViewModel::clearImageInView() {
    stopFullDecodeForImageLeaving();
    ++loadCounter_;  // whatever is still on its way belongs to no image now
    newestLoad_->store(loadCounter_);
    if (previewDecodePending_) {
        previewDecodePending_ = false;
        setIsLoadingImage(false);
    }
    loadedPath_.clear();
    originalSourceCG_ = QImage();
    previewBaseCG_ = QImage();
    setOriginalDisplayImage(QImage());
    setRenderedDisplayImage(QImage());
    setImageLoadFailure(KestDecodeFailure::none);
    setDocumentInfo(std::nullopt);
    setMetadata(ExifMetadataReport::empty);
    setHistogram(ImageHistogram::empty());
}

// The decoded preview of the image in view (or, when it has none, its full-size picture) on the stage.
void EditorViewModel::takeLoadedPicture(const QImage& preview, const QImage& full) {
    const QImage previewBase = preview.isNull() ? full : preview;
    originalSourceCG_ = full;
    previewBaseCG_ = previewBase;
    if (!previewBase.isNull()) {
        setOriginalDisplayImage(previewBase);
        // The picture at once; its histogram and clipping overlay follow from the preview job.
        setRenderedDisplayImage(previewBase);
        cachedAdjustedPreviewCG_ = previewBase;
        session_->requestPreview(EditorSession::PreviewWork{false, true, false});
    } else {
        setOriginalDisplayImage(QImage());
        setRenderedDisplayImage(QImage());
        setHistogram(ImageHistogram::empty());
    }
    // The compare panes follow the image in view as soon as its picture is there.
    if (viewMode_ == WorkspaceViewMode::sideBySide) syncComparePanesFromCurrent();
    if (preview.isNull()) {
        fullImagePending_ = true;
        completeFullImage(full);
    } else if (fullDecode_) {
        startFullDecodeWhenStill();
    } else if (const std::optional<QString> url = currentURL()) {
        prepareFullDecode(*url);
        startFullDecodeWhenStill();
    }
}

// The image in view is leaving: its full-size decode, the wait for stillness and what waited for its pixels go.
void EditorViewModel::stopFullDecodeForImageLeaving() {
    fullDecodeTask_.cancel();
    fullDecodeStill_.cancel();
    fullImagePending_ = false;
    fullDecodeWanted_ = false;
    fullDecodeStarted_ = false;
    afterFullPixels_.clear();
}

void EditorViewModel::startFullDecodeWhenStill() {
    fullDecodeStill_.cancel();
    if (fullDecodeWanted_) {
        if (fullDecode_) startFullDecode(fullDecode_->url);
        return;
    }
    fullDecodeStill_ = seams_.scheduler->postDelayed(this, kFullDecodeStillMilliseconds, [this] {
        fullDecodeWanted_ = true;
        if (fullImagePending_ && fullDecode_) startFullDecode(fullDecode_->url);
    });
}

void EditorViewModel::afterFullPixels(std::function<void()> then) {
    if (!fullImagePending_) {
        if (!originalSourceCG_.isNull()) then();
        return;
    }
    afterFullPixels_.push_back(std::move(then));
    needFullPixels();
}

void EditorViewModel::needFullPixels() {
    if (!fullImagePending_ || !fullDecode_) return;
    fullDecodeStill_.cancel();
    fullDecodeWanted_ = true;
    startFullDecode(fullDecode_->url);
}

std::shared_ptr<EditorViewModel::PendingFullDecode> EditorViewModel::pendingFullDecode() const {
    return fullImagePending_ ? fullDecode_ : nullptr;
}

void EditorViewModel::takeAwaitedFullDecode(const std::shared_ptr<PendingFullDecode>& decode) {
    // The decode a job waited for completes the load, as its own task would have.
    if (!decode || !fullImagePending_ || fullDecode_ != decode) return;
    fullDecodeTask_.cancel();
    completeFullImage(decode->get());
}

FullResolutionInputs EditorViewModel::withDecodedSource(FullResolutionInputs inputs,
                                                        const std::shared_ptr<PendingFullDecode>& decode) {
    if (inputs.source.isNull() && decode) inputs.source = decode->get();
    return inputs;
}

std::shared_ptr<EditorViewModel::PendingFullDecode> EditorViewModel::prepareFullDecode(const QString& url) {
    fullImagePending_ = true;
    if (!fullDecode_ || fullDecode_->url != url) {
        fullDecode_ = std::make_shared<PendingFullDecode>();
        fullDecode_->url = url;
        fullDecode_->loading = seams_.imageLoading;
    }
    return fullDecode_;
}

void EditorViewModel::startFullDecode(const QString& url) {
    // The decode prepared while the preview was decoded (a job may already have made it), else a new one.
    std::shared_ptr<PendingFullDecode> decode = prepareFullDecode(url);
    if (fullDecodeStarted_) return;
    // One full-size decode at a time: a held arrow passes images faster than they decode, and each decode would
    // take a core and a full-size buffer. A decode already running hands over to the image then in view.
    if (fullDecodeRunning_->load()) {
        fullDecodeDeferred_ = true;
        return;
    }
    fullDecodeStarted_ = true;
    const ImageTicket ticket = currentTicket();
    Scheduler* scheduler = seams_.scheduler.get();
    std::shared_ptr<std::atomic<bool>> running = fullDecodeRunning_;
    QPointer<QObject> guard(this);
    fullDecodeTask_ = scheduler->runDetached(
        TaskPriority::userInitiated, [ticket, decode, scheduler, running, guard](const TaskHandle& handle) {
            running->store(true);
            TicketedResult<QImage> result{ticket, decode->get()};
            running->store(false);
            const bool cancelled = handle.isCancelled();
            scheduler->post(guard, [guard, cancelled, result = std::move(result)]() mutable {
                auto* self = static_cast<EditorViewModel*>(guard.data());
                if (!self) return;
                if (self->fullDecodeDeferred_) {
                    self->fullDecodeDeferred_ = false;
                    const std::optional<QString> now = self->currentURL();
                    if (self->fullImagePending_ && now && result.ticket != self->currentTicket()) {
                        // Only for an image the user has stayed on: one a held arrow is passing waits.
                        if (self->fullDecodeWanted_) self->startFullDecode(*now);
                        return;
                    }
                }
                if (cancelled || !self->fullImagePending_) return;
                deliverToCurrentImage(self->currentTicket(), std::move(result),
                                      [&](QImage full) { self->completeFullImage(full); });
            });
        });
}

void EditorViewModel::setImageLoadFailure(KestDecodeFailure failure) {
    if (failure == imageLoadFailure_) return;
    imageLoadFailure_ = failure;
    Q_EMIT imageLoadFailureChanged();
}

// The rest of the load, once the full-size image is known (null when it could not be decoded).
void EditorViewModel::completeFullImage(const QImage& full) {
    if (!fullImagePending_) return;
    fullImagePending_ = false;
    fullDecodeTask_ = TaskHandle();
    fullDecode_.reset();
    originalSourceCG_ = full;
    if (!full.isNull()) {
        ImageExportOptions options = exportOptions_;
        options.targetWidth = full.width();
        setExportOptions(options);
        options.targetHeight = full.height();
        setExportOptions(options);
    }
    if (!loadedPath_.isEmpty()) playback_->loadIfPresent(loadedPath_);
    for (std::function<void()>& then : std::exchange(afterFullPixels_, {}))
        if (!full.isNull()) then();
    // The sharp view waited for the full-size pixels, and the view it asks for has had the decode's time to settle.
    if (detailAsked_) {
        requestDetailView(detailAsked_->first, detailAsked_->second);
        if (detailPending_) {
            detailSettle_.cancel();
            startDetailRender(*detailPending_);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Preview chain

void EditorViewModel::refreshPreview() {
    session_->refreshPreview();
}

void EditorViewModel::refreshAnnotationsOnly() {
    session_->refreshAnnotationsOnly();
}

FullResolutionInputs EditorViewModel::fullResolutionInputs() const {
    return FullResolutionInputs{!trimmedSourceCG_.isNull() ? trimmedSourceCG_ : originalSourceCG_, fullSubjectMaskCG_,
                                bgSettings_, adjustments_, annotations_};
}

void EditorViewModel::completePendingFullImage() {
    if (!fullImagePending_) return;
    // Saving or exporting right after the key press: finish the full-size decode here.
    fullDecodeTask_.cancel();
    completeFullImage(seams_.imageLoading->loadOrientedImage(loadedPath_, std::nullopt));
}

std::optional<QImage> EditorViewModel::renderFullResolutionOutput() {
    lastFullRenderFailed_ = false;
    completePendingFullImage();
    FullResolutionRender rendered = renderFullResolution(*seams_.previewRendering, fullResolutionInputs());
    if (!rendered.generatedMask.isNull()) fullSubjectMaskCG_ = rendered.generatedMask;
    lastFullRenderFailed_ = rendered.failed;
    return std::move(rendered.image);
}

bool EditorViewModel::isShowingTransparency() const {
    if (bgSettings_.enabled && bgSettings_.fillStyle == BackgroundFillStyle::transparent) return true;
    if (!documentInfo_) return false;
    if (!documentInfo_->hasAlpha) return false;
    return !adjustments_.beautify.enabled;
}

double EditorViewModel::previewToSourceScale() const {
    const QImage& preview = !trimmedPreviewCG_.isNull() ? trimmedPreviewCG_ : previewBaseCG_;
    if (preview.isNull()) return 1;
    const double scale = activeSourceDimensions().width() / double(preview.width());
    return std::isfinite(scale) && scale > 1 ? scale : 1;
}

QSizeF EditorViewModel::activeSourceDimensions() const {
    if (!trimmedSourceCG_.isNull()) return QSizeF(trimmedSourceCG_.size());
    if (!originalSourceCG_.isNull()) return QSizeF(originalSourceCG_.size());
    if (!documentInfo_) return QSizeF(1, 1);
    return QSizeF(double(documentInfo_->pixelWidth), double(documentInfo_->pixelHeight));
}
