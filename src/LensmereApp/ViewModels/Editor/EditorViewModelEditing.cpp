// The edit history and the commands that change the edit state of the image in view as a whole:
// undo and redo, reset, crop mode and ratio presets, the stage's zoom, copying and pasting edits,
// the presets' entry points (EditorPresets holds them), importing a lookup table and copying the rendered picture.
#include "LensmereApp/ViewModels/Editor/EditorPresets.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/FullResolutionOutput.h"

#include "LensmereApp/Presenters/Stage/StageGeometry.h"
#include "LensmereCore/Services/Render/CubeLUTService.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QFileInfo>
#include <cmath>

namespace {
// A crop preset covers this fraction of the image along its limiting side.
constexpr double kPresetCropCover = 0.9;
// Zooming out to within this of the fitted size lands on it exactly.
constexpr double kZoomSnapDistance = 0.06;

// Half away from zero, for the pixel counts of the crop text.
qint64 roundedAwayFromZero(double value) {
    if (!std::isfinite(value)) return 0;
    return qint64(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

// A zoom factor the controls may use: finite and above zero.
bool usableFactor(double factor) {
    return std::isfinite(factor) && factor > 0;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// History

void EditorViewModel::pushUndoSnapshot() {
    pushUndoSnapshot(currentSnapshot());
}

void EditorViewModel::restoreSnapshot(const EditSnapshot& snapshot) {
    // Leaving or re-entering a trim: the masks were made for the other picture and are made again
    // when needed.
    const bool sourcesChange = snapshot.trimmedSource.cacheKey() != trimmedSourceCG_.cacheKey() ||
                               snapshot.trimmedSource.isNull() != trimmedSourceCG_.isNull();
    setTrimmedSources(snapshot.trimmedSource, snapshot.trimmedPreview);
    if (sourcesChange) setSubjectMasks(QImage(), QImage());
    setAdjustments(snapshot.adjustments);
    setAnnotations(snapshot.annotations);
    setBgSettings(snapshot.bgSettings);
    setSelectedAnnotationID(std::nullopt);
    setCanUndo(!undoStack_.isEmpty());
    setCanRedo(!redoStack_.isEmpty());
    refreshPreview();
}

void EditorViewModel::undo() {
    if (undoStack_.isEmpty()) return;
    const EditSnapshot previous = undoStack_.takeLast();
    redoStack_.append(currentSnapshot());
    restoreSnapshot(previous);
}

void EditorViewModel::redo() {
    if (redoStack_.isEmpty()) return;
    const EditSnapshot next = redoStack_.takeLast();
    undoStack_.append(currentSnapshot());
    restoreSnapshot(next);
}

void EditorViewModel::resetAllEdits() {
    if (!hasUnsavedEdits()) return;
    pushUndoSnapshot();
    setAdjustments(EditAdjustments());
    setBgSettings(BackgroundStudioSettings());
    setAnnotations({});
    setDraftAnnotation(std::nullopt);
    setSelectedAnnotationID(std::nullopt);
    trimmedSourceCG_ = QImage();
    trimmedPreviewCG_ = QImage();
    setIsCropMode(false);
    setNextStepNumber(1);
    refreshPreview();
}

// ---------------------------------------------------------------------------------------------
// Crop

void EditorViewModel::toggleCropMode() {
    setIsCropMode(!isCropMode_);
    if (isCropMode_) {
        setIsEyedropperActive(false);
        setIsCompareMode(false);
        setSelectedTab(InspectorTab::adjust);
    }
    refreshPreview();
}

void EditorViewModel::applyAspectRatio(CropAspectRatio aspectRatio) {
    setSelectedAspectRatio(aspectRatio);
    if (aspectRatio == CropAspectRatio::free) return;
    const QSizeF source = activeSourceDimensions();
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
    pushUndoSnapshot();
    EditAdjustments next = adjustments_;
    // The limiting constructor centres nothing itself: the origin is computed first, then the sides
    // are held to what remains of the image.
    next.cropRect = NormalizedCropRect((1 - width) / 2, (1 - height) / 2, width, height);
    setAdjustments(next);
}

QString EditorViewModel::croppedPixelDimensionsText() const {
    const QSizeF source = activeSourceDimensions();
    const NormalizedCropRect& crop = adjustments_.cropRect;
    return QString::number(roundedAwayFromZero(source.width() * crop.width)) + QStringLiteral(" × ") +
           QString::number(roundedAwayFromZero(source.height() * crop.height)) + QStringLiteral(" px");
}

// ---------------------------------------------------------------------------------------------
// Zoom

void EditorViewModel::zoomFit() {
    setIsActualSizeMode(false);
    setZoomScale(1.0);
    setPanOffset(QSizeF(0, 0));
}

void EditorViewModel::toggleActualSize() {
    setIsActualSizeMode(!isActualSizeMode_);
    setPanOffset(QSizeF(0, 0));
    setZoomScale(1.0);
}

void EditorViewModel::zoomIn(double factor) {
    if (!usableFactor(factor)) return;
    setIsActualSizeMode(false);
    setZoomScale(std::clamp(zoomScale_ * factor, StageGeometry::kMinimumZoom, StageGeometry::kMaximumZoom));
}

void EditorViewModel::zoomOut(double factor) {
    if (!usableFactor(factor)) return;
    setIsActualSizeMode(false);
    setZoomScale(std::clamp(zoomScale_ / factor, StageGeometry::kMinimumZoom, StageGeometry::kMaximumZoom));
    if (std::abs(zoomScale_ - 1) < kZoomSnapDistance) {
        setZoomScale(1.0);
        setPanOffset(QSizeF(0, 0));
    }
}

// ---------------------------------------------------------------------------------------------
// Copy and paste of edits, presets

void EditorViewModel::copyCurrentEdits() {
    EditAdjustments copied = adjustments_;
    copied.cropRect = NormalizedCropRect::full;
    setCopiedAdjustments(copied);
    showToast(S::editsCopied());
}

void EditorViewModel::pasteCopiedEdits() {
    if (!copiedAdjustments_) {
        showToast(S::copyEditsFirst(), true);
        return;
    }
    pushUndoSnapshot();
    EditAdjustments next = *copiedAdjustments_;
    next.cropRect = adjustments_.cropRect;
    setAdjustments(next);
    refreshPreview();
    showToast(S::editsPasted());
}

void EditorViewModel::saveCurrentAsCustomPreset() {
    presets_->saveCurrent();
}

void EditorViewModel::applyCustomPreset(const CustomEditPreset& preset) {
    presets_->apply(preset);
}

// ---------------------------------------------------------------------------------------------
// Lookup table, clipboard

void EditorViewModel::promptLoadCubeLUT() {
    QPointer<EditorViewModel> weak(this);
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    seams_.filePanels->chooseFilesOrFolders([weak, scheduler](std::optional<QStringList> chosen) {
        if (!chosen || chosen->isEmpty() || !weak) return;
        const QString path = chosen->first();
        scheduler->post(weak.data(), [weak, path] {
            if (weak) weak->applyCubeLUTFile(path);
        });
    });
}

void EditorViewModel::applyCubeLUTFile(const QString& path) {
    ParsedCubeLUT table;
    try {
        // A service of its own: a rejected file must not touch the render engine's cache.
        const CubeLUTService service;
        table = service.loadCubeLUT(path);
    } catch (const KestError& error) {
        showToast(error.description(), true);
        return;
    } catch (const std::exception& error) {
        showToast(QString::fromUtf8(error.what()), true);
        return;
    }
    pushUndoSnapshot();
    EditAdjustments next = adjustments_;
    next.customLUTPath = QFileInfo(path).absoluteFilePath();
    next.customLUTIntensity = 1;
    setAdjustments(next);
    refreshPreview();
    const QString tail = table.title + QStringLiteral(" (") + QString::number(table.dimension) + QStringLiteral("³)");
    showToast(S::lutApplied({tail}));
}

// The full-size render runs on a worker; only handing the picture to the clipboard happens here.
// A copy that lands after the user moved to another image is dropped, as other late results are.
void EditorViewModel::copyCurrentImageToClipboard() {
    const std::shared_ptr<PendingFullDecode> decode = pendingFullDecode();
    const FullResolutionInputs pending = fullResolutionInputs();
    if (pending.source.isNull() && !decode) return;
    const ImageTicket ticket = currentTicket();
    std::shared_ptr<PreviewRendering> rendering = seams_.previewRendering;
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        // A copy right after the key press waits here for the full-size decode, never on the GUI thread.
        const FullResolutionInputs inputs = withDecodedSource(pending, decode);
        FullResolutionRender rendered = renderFullResolution(*rendering, inputs);
        scheduler->post(weak.data(), [=]() mutable {
            if (!weak) return;
            if (weak->currentTicket() == ticket) weak->takeAwaitedFullDecode(decode);
            deliverToCurrentImage(weak->currentTicket(), TicketedResult<FullResolutionRender>{ticket, rendered},
                                  [&](FullResolutionRender done) {
                                      // Kept as the save road keeps it, unless what it was cut from changed.
                                      if (!done.generatedMask.isNull() && weak->fullSubjectMaskCG_.isNull() &&
                                          weak->bgSettings_ == inputs.background &&
                                          weak->fullResolutionInputs().source.cacheKey() == inputs.source.cacheKey())
                                          weak->fullSubjectMaskCG_ = done.generatedMask;
                                      if (!done.image || done.image->isNull()) return;
                                      weak->seams_.clipboard->setImage(*done.image);
                                      weak->showToast(S::copiedToClipboard());
                                  });
        });
    });
}
