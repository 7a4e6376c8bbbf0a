// The edit commands of the image in view: the stage's zoom and copying the rendered picture; the entry
// points of the edit session (EditorSession holds undo and redo, reset, crop, copying and pasting edits and
// the lookup tables) and of the presets (EditorPresets).
#include "LensmereApp/ViewModels/Editor/EditorPresets.h"
#include "LensmereApp/ViewModels/Editor/EditorSession.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Editor/FullResolutionOutput.h"

#include "LensmereApp/Presenters/Stage/StageGeometry.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <cmath>

namespace {
// Zooming out to within this of the fitted size lands on it exactly.
constexpr double kZoomSnapDistance = 0.06;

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

void EditorViewModel::undo() {
    session_->undo();
}

void EditorViewModel::redo() {
    session_->redo();
}

void EditorViewModel::resetAllEdits() {
    session_->resetAllEdits();
}

// ---------------------------------------------------------------------------------------------
// Crop

void EditorViewModel::toggleCropMode() {
    session_->toggleCropMode();
}

void EditorViewModel::applyAspectRatio(CropAspectRatio aspectRatio) {
    session_->applyAspectRatio(aspectRatio);
}

QString EditorViewModel::croppedPixelDimensionsText() const {
    return session_->croppedPixelDimensionsText();
}

// ---------------------------------------------------------------------------------------------
// Zoom

void EditorViewModel::zoomFit() {
    setIsActualSizeMode(false);
    setZoomScale(1.0);
    setPanOffset(QSizeF(0, 0));
}

void EditorViewModel::toggleActualSize() {
    // Actual size shows the file's own pixels, never the preview enlarged.
    if (!isActualSizeMode_) needFullPixels();
    setIsActualSizeMode(!isActualSizeMode_);
    setPanOffset(QSizeF(0, 0));
    setZoomScale(1.0);
}

void EditorViewModel::zoomIn(double factor) {
    if (!usableFactor(factor)) return;
    needFullPixels();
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
    session_->copyCurrentEdits();
}

void EditorViewModel::pasteCopiedEdits() {
    session_->pasteCopiedEdits();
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
    session_->promptLoadCubeLUT();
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
