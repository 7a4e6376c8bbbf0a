#pragma once
// The crop overlay's geometry and drags, apart from any window: the dimmed bands around the crop, the eight
// handle anchors, and the rectangles that a move or a resize drag writes. Positions are in the stage's image
// space (origin at the displayed image's top-left corner, y down, logical pixels); rectangles are fractions.
//
// The overlay shows the clamped rectangle; a resize drag starts from the stored one, so a rectangle stored
// outside the rendered limits snaps into them only once it is dragged. Neither drag holds an aspect ratio.
// Pure functions; safe from any thread. A pointer position that is not finite counts as 0.
#include "LensmereCore/Models/NormalizedCropRect.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>

namespace CropMath {

enum class CropHandleKind { topLeft, topRight, bottomLeft, bottomRight, topEdge, bottomEdge, leftEdge, rightEdge };
inline constexpr std::array<CropHandleKind, 8> kAllHandles{
    CropHandleKind::topLeft, CropHandleKind::topRight,   CropHandleKind::bottomLeft, CropHandleKind::bottomRight,
    CropHandleKind::topEdge, CropHandleKind::bottomEdge, CropHandleKind::leftEdge,   CropHandleKind::rightEdge};

// An edge never comes closer than this to the opposite edge during a resize.
inline constexpr double kMinimumDraggedSide = 0.05;
inline constexpr double kCornerHandleDiameter = 16;
inline constexpr double kEdgeHandleDiameter = 12;
inline constexpr double kBandOpacity = 0.54;
inline constexpr double kThirdsOpacity = 0.45;

inline bool isCorner(CropHandleKind kind) {
    return int(kind) < 4;
}
inline double handleDiameter(CropHandleKind kind) {
    return isCorner(kind) ? kCornerHandleDiameter : kEdgeHandleDiameter;
}

struct OverlayLayout {
    QRectF crop;                     // the frame, in points
    std::array<QRectF, 4> bands;     // top, bottom, left, right; empty where nothing is dimmed
    std::array<QPointF, 8> anchors;  // in the order of CropHandleKind
};

// The overlay for a stored rectangle on a W × H display (the rectangle is shown clamped).
OverlayLayout layout(const NormalizedCropRect& stored, QSizeF displaySize);

// The rectangle a move drag writes: the shown rectangle's size, its centre under the pointer, kept inside.
NormalizedCropRect moved(const NormalizedCropRect& stored, QPointF pointer, QSizeF displaySize);

// The rectangle a resize drag of `handle` writes, from the stored rectangle: the opposite corner or edge stays.
NormalizedCropRect resized(const NormalizedCropRect& stored, CropHandleKind handle, QPointF pointer,
                           QSizeF displaySize);

}  // namespace CropMath
