#pragma once
// The rules of the single-image stage that do not need a window: how large the image is shown, where a pointer
// lands on it, when a drag pans, what a pinch does to the zoom, where the before/after line sits, and which layers
// are present. The QML stage binds to these through its view model; every number here is in logical pixels
// (one point of the design is one logical pixel).
//
// Pure functions of their arguments; safe from any thread. Non-finite inputs never propagate: they fall back to
// the nearest sensible value named at each function.
#include "LensmereCore/Models/NormalizedPoint.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace StageGeometry {

// The fitted image keeps this margin on every side, and never assumes less room than the minimum per axis.
inline constexpr double kFitMargin = 22;
inline constexpr double kMinimumFitRoom = 80;
// Pinch and the other zoom controls keep the zoom factor within these limits.
inline constexpr double kMinimumZoom = 0.15;
inline constexpr double kMaximumZoom = 12;
// A drag pans only once the image is larger than the fitted view (or at actual size).
inline constexpr double kPanZoomThreshold = 1.01;
// A press becomes a pan drag (on the stage and in the compare panes) once it has moved this far.
inline constexpr double kPanMinimumDistance = 10;
// The before/after line never reaches closer than 3 % to either edge.
inline constexpr double kMinimumSplit = 0.03;
inline constexpr double kMaximumSplit = 0.97;
inline constexpr double kSplitLineWidth = 2;
inline constexpr double kSplitGripDiameter = 30;
// The checkerboard under transparent images.
inline constexpr double kCheckerCell = 12;

// The size the image is shown at before the zoom factor: its own size in actual-size mode, else fitted into the
// container with the margin (small images are enlarged, large ones reduced). Sides below 1 (or not finite)
// count as 1; a container side that is not finite counts as 0.
QSizeF computeDisplaySize(QSizeF imageSize, QSizeF container, bool actualSizeMode);

// computeDisplaySize multiplied by the zoom factor (clamped to the zoom limits; NaN counts as 1).
QSizeF displaySize(QSizeF imageSize, QSizeF container, bool actualSizeMode, double zoomScale);

// In crop mode the image keeps clear of the crop toolbar at the top and of the zoom display at the bottom, so that
// every handle can be reached: the room it is fitted and centred in leaves this much of the stage free at the top
// and at the bottom (0 when the fit margin already clears the toolbar, whose lower edge is `toolbarBottom`; the
// bottom row is no taller than the toolbar's band).
inline constexpr double kCropHandleClearance = 10;
double cropInset(double toolbarBottom);

// The displayed image's top-left corner in the stage: centred in the container, then moved by the pan offset
// (parts that are not finite count as 0).
QPointF imageOrigin(QSizeF displaySize, QSizeF container, QSizeF panOffset);

// The part of the displayed image inside the stage, as fractions of the image (0…1 on each axis), for the image
// `displaySize` large with its top-left corner at `origin`. Empty when none of it is in view.
QRectF visibleFraction(QSizeF displaySize, QSizeF container, QPointF origin);

// A position on the displayed image (origin at its top-left corner) as fractions of the image, limited to 0…1;
// a display side below 1 leaves the coordinate undivided. NaN becomes 0.
NormalizedPoint normalizedPoint(QPointF location, QSizeF displaySize);

// The zoom factor a pinch sets: the gesture's magnification replaces the zoom, limited to the zoom limits.
// NaN keeps the current zoom.
double magnifiedZoom(double gestureMagnification, double currentZoom);

struct StageModes {
    bool cropMode = false;
    bool eyedropperActive = false;
    bool compareMode = false;
    bool markupTab = false;  // the inspector shows the Markup tab
};

// Whether a drag on the image pans it: never while another tool owns drags, and only when the image is larger
// than the fitted view or shown at actual size.
bool panAllowed(const StageModes& modes, double zoomScale, bool actualSizeMode);

// The pan offset during a drag: the offset at the drag's start plus its translation. Non-finite parts of the
// translation count as 0, so a bad event never throws the image to infinity.
QSizeF pannedOffset(QSizeF startOffset, QSizeF translation);

// Whether a double click toggles actual size (not in crop mode, with the eyedropper, or on the Markup tab).
bool doubleClickTogglesActualSize(const StageModes& modes);

// Which layers the stage shows.
bool chevronsShown(int folderImageCount, bool cropMode, bool markupTab);
bool markupLayerShown(const StageModes& modes);
bool checkerboardUnderImage(bool showingTransparency, bool checkerboardBackdrop);

// The before/after split: the fraction drawn (0.03…0.97; NaN is drawn at 0.97), the fraction a drag at x sets
// (x itself when the width is below 1), and the line's and grip's left edges for a display width.
double drawnSplit(double compareSplit);
double splitForDrag(double locationX, double displayWidth);
double splitLineLeft(double compareSplit, double displayWidth);
double splitGripLeft(double compareSplit, double displayWidth);

// The checkerboard's cell count per axis for a canvas side, and whether a cell is of the first colour.
int checkerCellCount(double side);
inline bool checkerFirstColour(int row, int column) {
    return (row + column) % 2 == 0;
}

}  // namespace StageGeometry
