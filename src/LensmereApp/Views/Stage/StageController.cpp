/*
 * Turns the view model's state into the values the stage draws, and the stage's gestures into
 * calls on the view model. Signals from the view model and new measurements from the view meet in
 * relayChange(), which announces what differs and then asks for image copies that suit the new
 * geometry. Drawn shapes and gesture positions both rest on displaySize(), so they agree at any
 * zoom. A gesture's result is stored in the view model and comes back through its signals; kept
 * here are the view's measurements, the offset a pan began from and the values last announced.
 */
#include "LensmereApp/Views/Stage/StageController.h"

#include "LensmereApp/Presenters/Stage/CropMath.h"
#include "LensmereApp/Presenters/Stage/StageGeometry.h"
#include "LensmereApp/Presenters/Stage/StageHud.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Common/NotifiedValues.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QFileInfo>
#include <cmath>

using Tab = EditorViewModel::InspectorTab;
using Backdrop = EditorViewModel::CanvasBackdrop;

StageController::StageController(EditorViewModel* viewModel, QObject* parent) : QObject(parent), vm_(viewModel) {
    // Everything the stage draws follows these; one signal is enough for QML to re-read its bindings.
    const auto relay = [this] { relayChange(); };
    using VM = EditorViewModel;
    // A getter announced through relayChange() stays stale in QML unless the signal of the state
    // it reads is connected here or below. The loop needs all the signals in the list to have one
    // type.
    for (auto signal : {&VM::renderedDisplayImageChanged,
                        &VM::originalDisplayImageChanged,
                        &VM::backdropChanged,
                        &VM::isActualSizeModeChanged,
                        &VM::zoomScaleChanged,
                        &VM::panOffsetChanged,
                        &VM::isCropModeChanged,
                        &VM::isEyedropperActiveChanged,
                        &VM::eyedropperPurposeChanged,
                        &VM::isCompareModeChanged,
                        &VM::selectedTabChanged,
                        &VM::folderImagesChanged,
                        &VM::isProcessingAIChanged,
                        &VM::compareSplitChanged,
                        &VM::adjustmentsChanged,
                        &VM::showFaceFocusOverlayChanged,
                        &VM::currentFocusResultChanged,
                        &VM::isAnimatedImageChanged,
                        &VM::isPlayingAnimationChanged,
                        &VM::currentFrameIndexChanged,
                        &VM::totalFrameCountChanged,
                        &VM::languageChanged,
                        &VM::documentInfoChanged,
                        &VM::bgSettingsChanged})
        connect(vm_, signal, this, relay);
    // undecodableText() words its line from the failure, so a change of failure has to be relayed
    // even when the picture stays null.
    connect(vm_, &VM::imageLoadFailureChanged, this, relay);
    // The language is connected twice: the relay above serves the hint and failure lines, this one
    // the map from texts().
    connect(vm_, &VM::languageChanged, this, &StageController::textsChanged);
    connect(vm_, &VM::detailViewChanged, this, &StageController::detailChanged);
    connect(vm_, &VM::fittedDisplayImageChanged, this, &StageController::fittedImageChanged);
    connect(vm_, &VM::renderedDisplayImageChanged, this, &StageController::fittedImageChanged);
    // Its own signal: a drag starts and ends a render per tick, and nothing else on the stage depends on it.
    for (auto signal : {&VM::isRenderingPreviewChanged, &VM::isLoadingImageChanged, &VM::isSavingImageChanged,
                        &VM::isExportingImageChanged, &VM::isPrintingImageChanged, &VM::isTrimmingImageChanged})
        connect(vm_, signal, this, &StageController::workingChanged);
}

// A size equal to the last one stops here, so a repeated layout neither compares all the values
// nor requests the images again.
void StageController::setContainer(QSizeF size) {
    if (size == container_) return;
    container_ = size;
    relayChange();
}

void StageController::setDevicePixelRatio(double ratio) {
    // NaN is unequal to itself, so without the finite test it would be stored and pass as a change
    // each time. A ratio of zero would ask for a detail view zero pixels wide.
    if (!std::isfinite(ratio) || ratio <= 0 || ratio == devicePixelRatio_) return;
    devicePixelRatio_ = ratio;
    relayChange();
}

void StageController::setCropToolbarBottom(double bottom) {
    if (!std::isfinite(bottom) || bottom == cropToolbarBottom_) return;
    cropToolbarBottom_ = bottom;
    relayChange();
}

// The request goes out even when nothing was announced, so a new picture with the same geometry
// still gets its detail and fitted copies.
void StageController::relayChange() {
    announceChanges();
    requestDetail();
}

void StageController::announceChanges() {
    // Signals are looked up by their signature as text, once. Renaming either signal without
    // changing its string here gives -1 instead of an index.
    static const int changedSignal = staticMetaObject.indexOfSignal("changed()");
    static const int cropSignal = staticMetaObject.indexOfSignal("cropChanged()");
    QVariantList values = valuesNotifiedBy(*this, changedSignal);
    // The new values are stored before the signal goes out, so a slot that leads back here
    // compares against them and does not announce the same change again.
    if (values != announced_) {
        announced_ = std::move(values);
        Q_EMIT changed();
    }
    // Hidden, the overlay's shapes are not worked out: they are when it shows.
    QVariantList crop = cropShown() ? valuesNotifiedBy(*this, cropSignal) : QVariantList();
    // Outside crop mode the list is empty: leaving the mode differs once from the filled list, and
    // after that empty equals empty and nothing is announced.
    if (crop != announcedCrop_) {
        announcedCrop_ = std::move(crop);
        Q_EMIT cropChanged();
    }
}

// The crop toolbar takes room from the picture only while cropping, so entering or leaving crop
// mode changes fitRoom() and with it the displayed size.
double StageController::cropInset() const {
    return vm_->isCropMode() ? StageGeometry::cropInset(cropToolbarBottom_) : 0;
}

QPointF StageController::imageOrigin() const {
    return StageGeometry::imageOrigin(displaySize(), container_, QSizeF(panX(), panY()));
}

// The detail is asked for by the part of the image in view and the whole image's width in device
// pixels: an image drawn 1500 wide at a ratio of 2 asks for 3000, however little of it is visible.
void StageController::requestDetail() {
    const QSizeF size = displaySize();
    vm_->requestDetailView(StageGeometry::visibleFraction(size, container_, imageOrigin()),
                           size.width() * devicePixelRatio_);
    // The fitted copy follows the same changes: the room, the ratio, the picture and whether it is at fit.
    vm_->requestFittedDisplay(fitRoom(), devicePixelRatio_, !vm_->isActualSizeMode() && vm_->zoomScale() == 1.0);
}

QImage StageController::fittedImage() const {
    return vm_->fittedDisplayImage();
}

// The inset is taken off twice, at top and bottom alike. With an inset of 60, a container 800 high
// leaves 680, and one 100 high leaves 0 instead of -20.
QSizeF StageController::fitRoom() const {
    return QSizeF(container_.width(), std::max(0.0, container_.height() - 2 * cropInset()));
}

QImage StageController::detailImage() const {
    return vm_->detailImage();
}

// The view model gives the detail's place as fractions of the whole image. On an image shown at
// 800 by 600, the fractions 0.25, 0.5, 0.5, 0.25 become x 200, y 300, width 400, height 150.
// Without a detail image the frame is empty.
QRectF StageController::detailFrame() const {
    if (vm_->detailImage().isNull()) return {};
    const QSizeF size = displaySize();
    const QRectF f = vm_->detailRect();
    return QRectF(f.x() * size.width(), f.y() * size.height(), f.width() * size.width(), f.height() * size.height());
}

// The values are given by position, so their order here must stay that of StageModes.
StageGeometry::StageModes StageController::modes() const {
    return StageGeometry::StageModes{vm_->isCropMode(), vm_->isEyedropperActive(), vm_->isCompareMode(),
                                     vm_->selectedTab() == Tab::annotate};
}

bool StageController::hasDisplayImage() const {
    return !vm_->renderedDisplayImage().isNull();
}

// Without a picture the size is zero by zero, so frames scaled from it collapse. Gestures that
// turn a point into a fraction of the image check hasDisplayImage() first.
QSizeF StageController::displaySize() const {
    if (!hasDisplayImage()) return QSizeF(0, 0);
    // Actual size is the file's pixels: the preview, a reduced copy, is scaled back up to them.
    QSizeF image(vm_->renderedDisplayImage().size());
    // With a preview of 1000 by 750 and a scale of 4, actual size starts from 4000 by 3000.
    if (vm_->isActualSizeMode()) image *= vm_->previewToSourceScale();
    return StageGeometry::displaySize(image, fitRoom(), vm_->isActualSizeMode(), vm_->zoomScale());
}

// The offset has no bounds by design, but a value that is not finite would move the image nowhere sensible.
double StageController::panX() const {
    const double x = vm_->panOffset().width();
    return std::isfinite(x) ? x : 0;
}
// Each axis is checked by itself, so a bad height leaves a valid width in force.
double StageController::panY() const {
    const double y = vm_->panOffset().height();
    return std::isfinite(y) ? y : 0;
}

int StageController::backdrop() const {
    return int(vm_->backdrop());
}

QColor StageController::backdropColor() const {
    switch (vm_->backdrop()) {
        case Backdrop::light:
            return QColor::fromRgbF(0.92f, 0.93f, 0.95f);
        case Backdrop::checkerboard:  // drawn by the checkerboard; the colour sits behind it
        case Backdrop::dark:
            break;
    }
    // Serves the dark and checkerboard cases. It stands after the switch, which has no default, so
    // the compiler can still warn when a new backdrop is not handled.
    return QColor::fromRgbF(0.085f, 0.09f, 0.105f);
}

bool StageController::checkerUnderImage() const {
    return StageGeometry::checkerboardUnderImage(vm_->isShowingTransparency(),
                                                 vm_->backdrop() == Backdrop::checkerboard);
}

bool StageController::chevronsShown() const {
    return StageGeometry::chevronsShown(int(vm_->folderImages().size()), vm_->isCropMode(),
                                        vm_->selectedTab() == Tab::annotate);
}
// Compare mode alone is not enough: without the original there is nothing to set beside the
// result. splitDragged() obeys the same test.
bool StageController::compareShown() const {
    return vm_->isCompareMode() && !vm_->originalDisplayImage().isNull();
}
bool StageController::cropShown() const {
    return vm_->isCropMode();
}
bool StageController::markupLayerShown() const {
    return StageGeometry::markupLayerShown(modes());
}
bool StageController::eyedropperLayerShown() const {
    return vm_->isEyedropperActive();
}
// The result is optional and is tested before its boxes are read. faceBoxes() relies on this check
// when it dereferences the result.
bool StageController::faceBoxesShown() const {
    const auto& focus = vm_->currentFocusResult();
    return vm_->showFaceFocusOverlay() && focus && !focus->faceBoxes.isEmpty();
}

int StageController::topHint() const {
    return int(StageHud::topHint(vm_->isCropMode(), vm_->isEyedropperActive()));
}

QString StageController::cropDimensionsText() const {
    return vm_->croppedPixelDimensionsText();
}

QString StageController::eyedropperHintText() const {
    if (vm_->eyedropperPurpose() == EditorViewModel::EyedropperPurpose::pickBackgroundKeyColor)
        return S::colorKeyPickHint(vm_->language());
    return S::eyedropperActiveHint(vm_->language());
}

bool StageController::zoomHudShown() const {
    return vm_->hasImage();
}
QString StageController::zoomReadout() const {
    return StageHud::zoomReadout(vm_->zoomScale(), vm_->isActualSizeMode());
}
bool StageController::actualSizeMode() const {
    return vm_->isActualSizeMode();
}
bool StageController::animationHudShown() const {
    return vm_->isAnimatedImage();
}
bool StageController::playingAnimation() const {
    return vm_->isPlayingAnimation();
}
QString StageController::frameCounter() const {
    return StageHud::frameCounter(vm_->currentFrameIndex(), vm_->totalFrameCount());
}
bool StageController::busyShown() const {
    return vm_->isProcessingAI();
}
// These are the six flags whose signals the constructor ties to workingChanged; a flag added here
// needs its signal there too.
bool StageController::workingShown() const {
    return vm_->isRenderingPreview() || vm_->isLoadingImage() || vm_->isSavingImage() || vm_->isExportingImage() ||
           vm_->isPrintingImage() || vm_->isTrimmingImage();
}

// Empty unless a file is current and no picture is shown for it. The current URL is used as a
// path, and only its last part appears in the line.
QString StageController::undecodableText() const {
    const std::optional<QString> url = vm_->currentURL();
    if (!url || hasDisplayImage()) return {};
    return StageHud::undecodableLine(QFileInfo(*url).fileName(), vm_->imageLoadFailure(), vm_->language());
}

QVariantMap StageController::texts() const {
    const AppLanguage language = vm_->language();
    return {
        {QStringLiteral("applyCrop"), S::applyCrop(language)},
        {QStringLiteral("resetCrop"), S::resetCrop(language)},
        {QStringLiteral("fit"), S::fitWindow(language)},
        {QStringLiteral("extractFrame"), S::extractCurrentFrame(language)},
        {QStringLiteral("before"), S::beforeLabel(language)},
        {QStringLiteral("after"), S::afterLabel(language)},
        // The analysis runs on the processor here: the panel names no engine it does not use.
        {QStringLiteral("busy"), S::processingLocally(language)},
    };
}

double StageController::splitLineLeft() const {
    return StageGeometry::splitLineLeft(vm_->compareSplit(), displayWidth());
}
double StageController::splitGripLeft() const {
    return StageGeometry::splitGripLeft(vm_->compareSplit(), displayWidth());
}
// The drawn split is a fraction of the image's width, so 0.5 on an image 800 wide puts the
// boundary at 400.
double StageController::splitX() const {
    return StageGeometry::drawnSplit(vm_->compareSplit()) * displayWidth();
}

// The frame, the bands and the handles each work out the layout anew from the same crop and size,
// so they fit together without a stored copy.
QRectF StageController::cropFrame() const {
    return CropMath::layout(vm_->adjustments().cropRect, displaySize()).crop;
}

QVariantList StageController::cropBands() const {
    QVariantList out;
    for (const QRectF& band : CropMath::layout(vm_->adjustments().cropRect, displaySize()).bands)
        out << band;
    return out;
}

QVariantList StageController::cropHandles() const {
    const CropMath::OverlayLayout layout = CropMath::layout(vm_->adjustments().cropRect, displaySize());
    QVariantList out;
    for (CropMath::CropHandleKind kind : CropMath::kAllHandles) {
        // Anchors are found by the handle's enum number, so their order must follow
        // CropHandleKind. The same number goes out as "kind" and is what cropResized() takes back.
        const QPointF anchor = layout.anchors[size_t(kind)];
        out << QVariantMap{{QStringLiteral("x"), anchor.x()},
                           {QStringLiteral("y"), anchor.y()},
                           {QStringLiteral("diameter"), CropMath::handleDiameter(kind)},
                           {QStringLiteral("kind"), int(kind)}};
    }
    return out;
}

// Boxes are fractions of the image: x 0.1 and width 0.2 on an image 1000 wide give 100 and 200.
// The early return also covers a missing result, which the loop could not dereference.
QVariantList StageController::faceBoxes() const {
    QVariantList out;
    if (!faceBoxesShown()) return out;
    const QSizeF size = displaySize();
    for (const NormalizedCropRect& box : vm_->currentFocusResult()->faceBoxes)
        out << QRectF(box.x * size.width(), box.y * size.height(), box.width * size.width(),
                      box.height * size.height());
    return out;
}

namespace {
// One score feeds both the colour and the label, so the two cannot disagree. Without a result it
// is 0.
int faceScoreOf(const EditorViewModel& vm) {
    const auto& focus = vm.currentFocusResult();
    return focus ? StageHud::faceBoxScore(focus->overallScore, focus->faceScore) : 0;
}
}  // namespace

QColor StageController::faceColor() const {
    switch (StageHud::focusTone(faceScoreOf(*vm_))) {
        case StageHud::FocusTone::red:
            return QColor(255, 69, 58);
        case StageHud::FocusTone::orange:
            return QColor(255, 159, 10);
        case StageHud::FocusTone::green:
            break;
    }
    return QColor(48, 209, 88);
}

QString StageController::faceLabel() const {
    return StageHud::faceBoxLabel(faceScoreOf(*vm_));
}

void StageController::panMoved(double translationX, double translationY) {
    if (!StageGeometry::panAllowed(modes(), vm_->zoomScale(), vm_->isActualSizeMode())) return;
    // The first move of a drag keeps the offset it began from, and later moves apply the whole
    // translation to that. Starting from the current offset would count the earlier part of the
    // drag again.
    if (!panStartOffset_) panStartOffset_ = vm_->panOffset();
    vm_->setPanOffset(StageGeometry::pannedOffset(*panStartOffset_, QSizeF(translationX, translationY)));
}

// Has to run at the end of every drag, or the next one would start from the old offset and the
// image would jump.
void StageController::panFinished() {
    panStartOffset_.reset();
}

void StageController::pinchChanged(double magnification) {
    if (!hasDisplayImage()) return;
    // Worked out before the mode changes, so the pinch starts from the zoom in force when it
    // arrived.
    const double zoom = StageGeometry::magnifiedZoom(magnification, vm_->zoomScale());
    vm_->setIsActualSizeMode(false);
    vm_->setZoomScale(zoom);
}

void StageController::doubleClicked() {
    if (!hasDisplayImage() || !StageGeometry::doubleClickTogglesActualSize(modes())) return;
    toggleActualSize();
}

// x is measured against the displayed width, so it has to be in the image's own coordinates, not
// the container's.
void StageController::splitDragged(double x) {
    if (!compareShown()) return;
    vm_->setCompareSplit(StageGeometry::splitForDrag(x, displayWidth()));
}

// The point is made relative to the displayed size before it leaves, so the view model needs to
// know nothing of zoom or window size.
void StageController::markupDragged(double x, double y) {
    if (markupLayerShown() && hasDisplayImage())
        vm_->handleMarkupDragChanged(StageGeometry::normalizedPoint(QPointF(x, y), displaySize()));
}

// Not tied to the markup layer being shown: a drag that outlives its mode still reports its end.
void StageController::markupFinished() {
    vm_->handleMarkupDragEnded();
}

void StageController::eyedropperSampled(double x, double y) {
    if (eyedropperLayerShown() && hasDisplayImage())
        vm_->sampleColorAt(StageGeometry::normalizedPoint(QPointF(x, y), displaySize()));
}

// Call this before the first cropMoved() or cropResized() of a drag; neither takes a snapshot, and
// one taken later would already hold the changed crop.
void StageController::cropDragStarted() {
    if (!vm_->isCropMode()) return;
    // One step for the whole drag, so the crop is undone on its own.
    vm_->pushUndoSnapshot(vm_->currentSnapshot());
}

// Each move starts from the crop as it stands now, with no start kept as in panMoved(). The
// adjustments are copied, changed in the crop alone and written back whole, so the other edits
// survive.
void StageController::cropMoved(double x, double y) {
    if (!vm_->isCropMode()) return;
    EditAdjustments adjustments = vm_->adjustments();
    adjustments.cropRect = CropMath::moved(adjustments.cropRect, QPointF(x, y), displaySize());
    vm_->setAdjustments(adjustments);
}

void StageController::cropResized(int handle, double x, double y) {
    // The handle arrives from QML as a plain number and is checked before the cast, because
    // resized() would otherwise get a kind that does not exist.
    if (!vm_->isCropMode() || handle < 0 || handle >= int(CropMath::kAllHandles.size())) return;
    EditAdjustments adjustments = vm_->adjustments();
    adjustments.cropRect =
        CropMath::resized(adjustments.cropRect, CropMath::CropHandleKind(handle), QPointF(x, y), displaySize());
    vm_->setAdjustments(adjustments);
}

void StageController::previous() {
    vm_->navigatePrevious();
}
void StageController::next() {
    vm_->navigateNext();
}
void StageController::zoomIn() {
    vm_->zoomIn(StageHud::kZoomButtonFactor);
}
void StageController::zoomOut() {
    vm_->zoomOut(StageHud::kZoomButtonFactor);
}
void StageController::zoomFit() {
    vm_->zoomFit();
}
void StageController::toggleActualSize() {
    vm_->toggleActualSize();
}
// Dragging has already written the rectangle into the adjustments, so applying it is only leaving
// crop mode. Called outside crop mode, this would enter it.
void StageController::applyCrop() {
    vm_->toggleCropMode();
}

// The snapshot comes before any change, so undo returns to the crop as it was. The aspect ratio
// goes back to free together with the full rectangle, and the preview is asked for here because
// the drag methods do not do so themselves.
void StageController::resetCrop() {
    vm_->pushUndoSnapshot(vm_->currentSnapshot());
    EditAdjustments adjustments = vm_->adjustments();
    adjustments.cropRect = NormalizedCropRect::full;
    vm_->setAdjustments(adjustments);
    vm_->setSelectedAspectRatio(CropAspectRatio::free);
    vm_->refreshPreview();
}

void StageController::stepFrame(int delta) {
    vm_->stepAnimationFrame(delta);
}
// The choice is made from the view model's own state, not from a flag kept here, so it stays right
// when playback stops for another reason.
void StageController::playPause() {
    if (vm_->isPlayingAnimation())
        vm_->stopAnimationPlayback();
    else
        vm_->startAnimationPlayback();
}
void StageController::extractFrame() {
    vm_->extractCurrentFrameAsPNG();
}
