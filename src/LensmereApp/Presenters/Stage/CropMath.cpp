/*
 * Converts between a crop rectangle in fractions of the image and the overlay in display units.
 * layout goes from the stored fractions to the drawn rectangle, bands and handles; moved and
 * resized go back, from a pointer position to a new rectangle to store. Both of those finish in
 * written, which applies the final size limits. The functions keep no drag state, so each pointer
 * position is applied to the rectangle passed in.
 */
#include "LensmereApp/Presenters/Stage/CropMath.h"

#include <algorithm>
#include <cmath>

namespace CropMath {
namespace {

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}
// The argument order matters for NaN: both comparisons fail and the result is 0.
double unit(double value) {
    return std::max(0.0, std::min(value, 1.0));
}

// Written rectangles keep each side between the constructor's minimum and what remains of the image.
NormalizedCropRect written(double x, double y, double width, double height) {
    NormalizedCropRect rect;
    rect.x = x;
    rect.y = y;
    // The minimum is applied last and therefore wins: at x = 1 nothing remains of the image, yet
    // the side is still the minimum and not zero.
    rect.width = std::max(std::min(width, 1 - x), kCropMinimumConstructedSide);
    rect.height = std::max(std::min(height, 1 - y), kCropMinimumConstructedSide);
    return rect;
}

}  // namespace

OverlayLayout layout(const NormalizedCropRect& stored, QSizeF displaySize) {
    const NormalizedCropRect shown = stored.clamped();
    const double W = displaySize.width(), H = displaySize.height();
    const double left = W * shown.x, top = H * shown.y;
    const double cropW = W * shown.width, cropH = H * shown.height;
    const double right = left + cropW, bottom = top + cropH;
    OverlayLayout result;
    result.crop = QRectF(left, top, cropW, cropH);
    // The top and bottom bands take the full width and the side bands only the crop's height, so
    // no area is shaded twice. On a 200 by 100 display, a crop at 50, 20 sized 100 by 50 gives
    // bands of 200 by 20, 200 by 30 and two of 50 by 50.
    result.bands = {QRectF(0, 0, W, std::max(top, 0.0)), QRectF(0, bottom, W, std::max(H - bottom, 0.0)),
                    QRectF(0, top, std::max(left, 0.0), cropH), QRectF(right, top, std::max(W - right, 0.0), cropH)};
    const double midX = left + cropW / 2, midY = top + cropH / 2;
    // Corners first, then edge midpoints, in the same order as the cases in resized.
    result.anchors = {QPointF(left, top), QPointF(right, top),   QPointF(left, bottom), QPointF(right, bottom),
                      QPointF(midX, top), QPointF(midX, bottom), QPointF(left, midY),   QPointF(right, midY)};
    return result;
}

// Centres the crop on the pointer and keeps its size, stopping at the image's edges. With a width
// of 0.5 and the pointer at 0.9, the left edge would be 0.65 and is held at 0.5.
NormalizedCropRect moved(const NormalizedCropRect& stored, QPointF pointer, QSizeF displaySize) {
    const NormalizedCropRect shown = stored.clamped();
    // The divisor is at least 1, so a display without size cannot cause a division by zero.
    const double px = finiteOrZero(pointer.x()) / std::max(displaySize.width(), 1.0);
    const double py = finiteOrZero(pointer.y()) / std::max(displaySize.height(), 1.0);
    const double x = std::min(std::max(std::min(px - shown.width / 2, 1 - shown.width), 0.0), 1.0);
    const double y = std::min(std::max(std::min(py - shown.height / 2, 1 - shown.height), 0.0), 1.0);
    return written(x, y, shown.width, shown.height);
}

NormalizedCropRect resized(const NormalizedCropRect& stored, CropHandleKind handle, QPointF pointer,
                           QSizeF displaySize) {
    const double W = displaySize.width(), H = displaySize.height();
    const double lx = finiteOrZero(pointer.x()), ly = finiteOrZero(pointer.y());
    const double px = unit(W >= 1 ? lx / W : lx);
    const double py = unit(H >= 1 ? ly / H : ly);
    const double x = stored.x, y = stored.y, w = stored.width, h = stored.height;
    const double R = x + w, B = y + h;
    // Each dragged edge is limited against the opposite one, which stays fixed, so the sides
    // cannot cross or come closer than the minimum. From x = 0.2 and w = 0.5, R is 0.7; dragging
    // the left edge to 0.3 gives a width of 0.4, provided the minimum is no larger.
    const double newLeft = std::min(px, R - kMinimumDraggedSide);
    const double newRight = std::max(px, x + kMinimumDraggedSide);
    const double newTop = std::min(py, B - kMinimumDraggedSide);
    const double newBottom = std::max(py, y + kMinimumDraggedSide);
    double X = x, Y = y, Wd = w, Ht = h;
    switch (handle) {
        case CropHandleKind::topLeft:
            X = newLeft, Y = newTop, Wd = R - newLeft, Ht = B - newTop;
            break;
        case CropHandleKind::topRight:
            Y = newTop, Wd = newRight - x, Ht = B - newTop;
            break;
        case CropHandleKind::bottomLeft:
            X = newLeft, Wd = R - newLeft, Ht = newBottom - y;
            break;
        case CropHandleKind::bottomRight:
            Wd = newRight - x, Ht = newBottom - y;
            break;
        case CropHandleKind::topEdge:
            Y = newTop, Ht = B - newTop;
            break;
        case CropHandleKind::bottomEdge:
            Ht = newBottom - y;
            break;
        case CropHandleKind::leftEdge:
            X = newLeft, Wd = R - newLeft;
            break;
        case CropHandleKind::rightEdge:
            Wd = newRight - x;
            break;
    }
    // newLeft and newTop can fall below 0 when the fixed edge lies nearer to 0 than the minimum
    // side. The position is then raised to 0 while the side keeps its computed length.
    const double xClamped = unit(X), yClamped = unit(Y);
    return written(xClamped, yClamped, Wd, Ht);
}

}  // namespace CropMath
