/*
 * Works out where and how large the stage draws one image and which of its layers and gestures
 * apply, from plain numbers and mode flags. Size comes first: computeDisplaySize fits the image,
 * displaySize scales that by the clamped zoom, and the result is what imageOrigin and
 * visibleFraction take, the latter together with the origin. Nothing is remembered between calls,
 * so the caller holds the zoom, pan offset and split and passes them in each time.
 */
#include "LensmereApp/Presenters/Stage/StageGeometry.h"

#include <algorithm>
#include <cmath>

namespace StageGeometry {
namespace {

double atLeastOne(double side) {
    return std::isfinite(side) ? std::max(side, 1.0) : 1.0;
}
double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

double clampedZoom(double zoom) {
    // NaN needs its own test: std::min and std::max return their first argument when a comparison
    // fails, so it would pass through both. Infinity needs none and ends at a limit.
    if (std::isnan(zoom)) return 1;
    return std::max(std::min(zoom, kMaximumZoom), kMinimumZoom);
}

double normalizedAxis(double position, double side) {
    double value = side >= 1 ? position / side : position;
    // A NaN also survives this std::min, which is why the next test is written as a negation.
    value = std::min(value, 1.0);
    if (!(value >= 0)) value = 0;  // below 0, or NaN
    return value;
}

}  // namespace

QSizeF computeDisplaySize(QSizeF imageSize, QSizeF container, bool actualSizeMode) {
    const double w = atLeastOne(imageSize.width());
    const double h = atLeastOne(imageSize.height());
    if (actualSizeMode) return {w, h};
    const double cw = finiteOr(container.width(), 0);
    const double ch = finiteOr(container.height(), 0);
    // The smaller factor wins, so both sides fit and the proportions hold. For a 4000 × 3000 image
    // in a 1044 × 844 container the room is 1000 × 800, the factors are 0.267 and 0.25, and the
    // result is 1000 × 750.
    const double s = std::min(std::max(ch - 2 * kFitMargin, kMinimumFitRoom) / h,
                              std::max(cw - 2 * kFitMargin, kMinimumFitRoom) / w);
    return {w * s, h * s};
}

QSizeF displaySize(QSizeF imageSize, QSizeF container, bool actualSizeMode, double zoomScale) {
    return computeDisplaySize(imageSize, container, actualSizeMode) * clampedZoom(zoomScale);
}

double cropInset(double toolbarBottom) {
    if (!std::isfinite(toolbarBottom)) return 0;
    // The fit margin already gives 22 of the space, so only the shortfall is returned: a toolbar
    // ending at 50 gives 50 + 10 - 22 = 38.
    return std::max(0.0, toolbarBottom + kCropHandleClearance - kFitMargin);
}

QPointF imageOrigin(QSizeF displaySize, QSizeF container, QSizeF panOffset) {
    const double panX = std::isfinite(panOffset.width()) ? panOffset.width() : 0;
    const double panY = std::isfinite(panOffset.height()) ? panOffset.height() : 0;
    return QPointF((container.width() - displaySize.width()) / 2 + panX,
                   (container.height() - displaySize.height()) / 2 + panY);
}

QRectF visibleFraction(QSizeF displaySize, QSizeF container, QPointF origin) {
    const double width = displaySize.width();
    const double height = displaySize.height();
    // The negated comparison rejects NaN as well as small sides, and both sides are divisors
    // below.
    if (!(width >= 1 && height >= 1) || !std::isfinite(width) || !std::isfinite(height)) return {};
    const QRectF image(origin, displaySize);
    const QRectF shown = image.intersected(QRectF(QPointF(0, 0), container));
    if (shown.isEmpty()) return {};
    return QRectF((shown.x() - image.x()) / width, (shown.y() - image.y()) / height, shown.width() / width,
                  shown.height() / height);
}

NormalizedPoint normalizedPoint(QPointF location, QSizeF size) {
    return {normalizedAxis(location.x(), size.width()), normalizedAxis(location.y(), size.height())};
}

double magnifiedZoom(double gestureMagnification, double currentZoom) {
    // Tested before clamping, because clampedZoom would turn NaN into 1 and make the zoom jump.
    if (std::isnan(gestureMagnification)) return currentZoom;
    return clampedZoom(gestureMagnification);
}

bool panAllowed(const StageModes& modes, double zoomScale, bool actualSizeMode) {
    if (modes.cropMode || modes.eyedropperActive || modes.compareMode || modes.markupTab) return false;
    return zoomScale > kPanZoomThreshold || actualSizeMode;
}

QSizeF pannedOffset(QSizeF startOffset, QSizeF translation) {
    // The translation must be the total since the drag began, not the step since the last event.
    return {finiteOr(startOffset.width(), 0) + finiteOr(translation.width(), 0),
            finiteOr(startOffset.height(), 0) + finiteOr(translation.height(), 0)};
}

bool doubleClickTogglesActualSize(const StageModes& modes) {
    // Compare mode is not tested, so a double click still toggles there.
    return !modes.cropMode && !modes.eyedropperActive && !modes.markupTab;
}

bool chevronsShown(int folderImageCount, bool cropMode, bool markupTab) {
    return folderImageCount >= 2 && !cropMode && !markupTab;
}

bool markupLayerShown(const StageModes& modes) {
    return modes.markupTab && !modes.cropMode && !modes.eyedropperActive && !modes.compareMode;
}

bool checkerboardUnderImage(bool showingTransparency, bool checkerboardBackdrop) {
    return showingTransparency || checkerboardBackdrop;
}

double drawnSplit(double compareSplit) {
    // A NaN fails the "below the maximum" test and is drawn at the maximum.
    return compareSplit < kMaximumSplit ? std::max(compareSplit, kMinimumSplit) : kMaximumSplit;
}

double splitForDrag(double locationX, double displayWidth) {
    const double fraction = displayWidth >= 1 ? locationX / displayWidth : locationX;
    if (std::isnan(fraction)) return kMinimumSplit;
    return std::max(std::min(fraction, kMaximumSplit), kMinimumSplit);
}

double splitLineLeft(double compareSplit, double displayWidth) {
    // Half the width is taken off so that line and grip share a centre: at split 0.5 of 1000 they
    // start at 499 and 485, both centred on 500.
    return displayWidth * drawnSplit(compareSplit) - kSplitLineWidth / 2;
}

double splitGripLeft(double compareSplit, double displayWidth) {
    return displayWidth * drawnSplit(compareSplit) - kSplitGripDiameter / 2;
}

int checkerCellCount(double side) {
    // Also catches NaN. Other sides round up so that a partial cell covers the rest: 100 / 12
    // gives 9 cells.
    if (!(side > 0)) return 0;
    // Bounded so that a huge canvas cannot ask for billions of cells.
    return int(std::min(std::ceil(side / kCheckerCell), 1.0e6));
}

}  // namespace StageGeometry
