#pragma once
// Small drawing helpers shared by the markup renderer, the retouch operations and the studio effects:
// the markup scale factor, the canvas format, outward rounding of pixel rectangles, blurred copies
// of image regions (the render kernels' Gaussian, run tile by tile over all cores) and drop shadows
// for QPainter, which has none of its own.
//
// Images are RGBA8888 premultiplied sRGB (the system's decoded-image type); other formats are
// converted first. Threading: no state; every function is safe from any thread. Failure: nothing
// throws; a region that cannot be blurred gives a null QImage, a shadow that cannot be drawn is
// left out.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <functional>
#include <optional>

namespace DrawingSupport {

// Sizes drawn onto an image are given for a 1000-pixel reference image: s = max(max(W, H) / 1000, 0.5).
double markupScale(int width, int height);

// The image as RGBA8888 premultiplied sRGB: the image itself when it already is, else a converted
// copy (greyscale and indexed images included); null for a null image.
QImage canvasFormat(const QImage& image);

// floor/ceil of a rectangle given by its origin and size; none when a value is not finite or lies
// far outside any image (beyond ±2^28 pixels).
std::optional<QRect> outwardRect(double x, double y, double width, double height);

// `region` of the source blurred by a Gaussian of standard deviation `sigma` (0 copies), pixels
// beyond the source's edges repeating the edge pixels. With `sampleOffset` the source is read
// shifted: the result at p is the blur of source(p − sampleOffset). The result covers `region`
// (which may reach outside the source) and has its size, in the source's layout when that is
// RGBA8888 or ARGB32 premultiplied (else RGBA8888 premultiplied); null when the region is empty
// or memory runs out. Wide blurs (sigma above 8) run on a shrunk copy and are enlarged again.
QImage blurredRegion(const QImage& source, const QRect& region, double sigma, QPoint sampleOffset = {});

// Draws the drop shadow of a shape before the shape itself is drawn: `drawShape` paints the shape
// (in its own colour and alpha) through a painter that has the same transformation as `painter`;
// its coverage, blurred by `blur` (a shadow blur in pixels: the Gaussian's sigma is half of it),
// is drawn in black with `alpha`, moved by `deviceOffset` pixels (x right, y down, unaffected by
// the painter's transformation). `deviceBounds` bounds the shape in device pixels.
void drawShadow(QPainter& painter, const QRectF& deviceBounds, QPointF deviceOffset, double blur, double alpha,
                const std::function<void(QPainter&)>& drawShape);

// The stroke of a circle of `radius` around `centre` with `width`, as a filled ring: the same pixels
// as stroking the circle, without the stroker's cost.
void strokeCircle(QPainter& painter, QPointF centre, double radius, double width, const QColor& color);

// The drop shadow of an opaque disc, as `drawShadow` would draw it, painted directly as a radial
// gradient that follows the blurred edge's profile (no layer, no blur).
void drawDiscShadow(QPainter& painter, QPointF centre, double radius, QPointF deviceOffset, double blur, double alpha);

// A rounded rectangle whose radius is limited to half of the shorter side, so small boxes still draw.
void addRoundedRect(QPainterPath& path, const QRectF& rect, double radius);

}  // namespace DrawingSupport
