#pragma once
// The drop shadow under the framed image, drawn straight into the frame's canvas. It is the same
// shadow as DrawingSupport::drawShadow gives (the shape's coverage drawn coarse, blurred and
// enlarged, in black), but the enlargement and the blend are one pass over the canvas, and the
// pixels the opaque box will cover anyway are skipped: on a 2000-px canvas the general road spends
// most of its time scaling and blending a layer as large as the canvas.
//
// Threading: works on the caller's canvas only; rows are shared out over the foreground pool.
// Failure: when the layer cannot be made nothing is drawn.
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

namespace FrameShadow {

// Draws into `canvas` (RGBA8888 or ARGB32 premultiplied; no painter may be active on it) the shadow
// of `path`, the box `box` with corners of `cornerRadius`: blurred by `blur` (sigma = blur / 2),
// moved by `offset` and of `alpha`. The caller fills the box opaquely afterwards, so the pixels it
// covers fully are left as they are.
void draw(QImage& canvas, const QPainterPath& path, const QRectF& box, double cornerRadius, QPointF offset, double blur,
          double alpha);

}  // namespace FrameShadow
