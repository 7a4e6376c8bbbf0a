#include "KestImageCore/Render/DrawingSupport.h"

#include "KestImageCore/Render/DetailKernels.h"
#include "KestImageCore/Render/RenderPipeline.h"
#include "KestKit/Utilities/KestParallel.h"

#include <QColorSpace>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// Output tiles of a blur: large enough that the margin read around each stays a modest overhead.
constexpr int kBlurTileSide = 256;
// Rectangles beyond this many pixels from the origin are no rectangle of any image.
constexpr double kLargestCoordinate = double(1 << 28);
// Blurs wider than this run on a shrunk copy, shrunk so that this sigma remains: a blur this wide
// holds no detail finer than the shrink, and it costs a fraction of the full-resolution work.
constexpr double kLargestDirectSigma = 8;
constexpr double kShrinkTargetSigma = 4;
// Shadows are drawn coarse enough that this sigma remains: they hold no detail finer than that.
constexpr double kShadowLayerSigma = 1.5;

// The two layouts of 8-bit premultiplied RGBA the drawing code works in; blurs keep either as it is
// (channels are blurred alike, and alpha is the fourth byte in both).
bool isPremultiplied32(QImage::Format format) {
    return format == QImage::Format_RGBA8888_Premultiplied || format == QImage::Format_ARGB32_Premultiplied;
}

inline float unit(uchar value) {
    return float(value) * (1.0f / 255.0f);
}

inline uchar quantised(float value) {
    const float scaled = value * 255.0f + 0.5f;
    if (!(scaled > 0.0f)) return 0;  // NaN too
    if (scaled >= 255.0f) return 255;
    return uchar(scaled);
}

}  // namespace

namespace DrawingSupport {

double markupScale(int width, int height) {
    return std::max(double(std::max(width, height)) / 1000.0, 0.5);
}

QImage canvasFormat(const QImage& image) {
    if (image.isNull()) return {};
    QImage result = image;
    const QColorSpace colorSpace = result.colorSpace();
    if (colorSpace.isValid() && colorSpace != QColorSpace(QColorSpace::SRgb) &&
        result.format() != QImage::Format_Indexed8 && result.format() != QImage::Format_Grayscale8 &&
        result.format() != QImage::Format_Grayscale16)
        result = result.convertedToColorSpace(QColorSpace::SRgb);
    if (result.format() != QImage::Format_RGBA8888_Premultiplied)
        result = result.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    return result;
}

std::optional<QRect> outwardRect(double x, double y, double width, double height) {
    const double left = std::floor(x);
    const double top = std::floor(y);
    const double right = std::ceil(x + width);
    const double bottom = std::ceil(y + height);
    for (const double v : {left, top, right, bottom}) {
        if (!std::isfinite(v) || std::abs(v) > kLargestCoordinate) return std::nullopt;
    }
    return QRect(int(left), int(top), int(std::max(right - left, 0.0)), int(std::max(bottom - top, 0.0)));
}

// Wide blurs run on a copy shrunk so that the remaining sigma is modest, and are enlarged again:
// the result of a blur this wide holds no detail finer than the shrink, and the margin read
// around the region (three sigmas) stays small whatever the radius.
static QImage blurredThroughShrink(const QImage& source, const QRect& region, double sigma, QPoint offset) {
    const int factor = int(std::ceil(sigma / kShrinkTargetSigma));
    const int reach = int(std::ceil(std::min(3 * sigma, kLargestCoordinate)));
    QRect wanted = region.translated(-offset).adjusted(-reach, -reach, reach, reach).intersected(source.rect());
    if (wanted.isEmpty()) wanted = source.rect();
    const QImage area =
        source.copy(wanted).scaled((wanted.width() + factor - 1) / factor, (wanted.height() + factor - 1) / factor,
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (area.isNull()) return {};
    const double f = factor;
    const std::optional<QRect> small =
        outwardRect((region.x() - offset.x() - wanted.x()) / f, (region.y() - offset.y() - wanted.y()) / f,
                    region.width() / f, region.height() / f);
    if (!small || small->isEmpty()) return {};
    const QImage blurred = blurredRegion(area, *small, sigma / f);
    if (blurred.isNull()) return {};
    const QImage enlarged = blurred.scaled(small->width() * factor, small->height() * factor, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
    if (enlarged.isNull()) return {};
    return enlarged
        .copy(region.x() - offset.x() - wanted.x() - small->x() * factor,
              region.y() - offset.y() - wanted.y() - small->y() * factor, region.width(), region.height())
        .convertToFormat(source.format());
}

QImage blurredRegion(const QImage& sourceImage, const QRect& region, double sigma, QPoint sampleOffset) {
    if (region.isEmpty() || sourceImage.isNull()) return {};
    const QImage source = isPremultiplied32(sourceImage.format()) ? sourceImage : canvasFormat(sourceImage);
    if (std::isfinite(sigma) && sigma > kLargestDirectSigma)
        return blurredThroughShrink(source, region, sigma, sampleOffset);
    QImage result(region.size(), source.format());
    if (result.isNull()) return {};
    const float s = std::isfinite(sigma) ? float(std::max(sigma, 0.0)) : 0.0f;
    const int margin = s > 0 ? DetailKernels::blurMargin(s) : 0;
    const int tileSide = std::max(kBlurTileSide, 2 * margin);
    const int columns = (region.width() + tileSide - 1) / tileSide;
    const int rows = (region.height() + tileSide - 1) / tileSide;
    const int w = source.width();
    const int h = source.height();
    // Tiles write disjoint parts of the result through one pointer taken here (scanLine() would
    // check for sharing on every call, from every thread).
    uchar* const resultBits = result.bits();
    const qsizetype resultStride = result.bytesPerLine();

    const auto body = [&](int index, RenderScratch& scratch) {
        const int left = region.x() + (index % columns) * tileSide;
        const int top = region.y() + (index / columns) * tileSide;
        const PixelRect outRect{left, top, std::min(tileSide, region.right() + 1 - left),
                                std::min(tileSide, region.bottom() + 1 - top)};
        const PixelRect inRect = outRect.adjusted(margin, margin, margin, margin);
        const RenderScratch::Buffer inBuffer =
            scratch.acquire(std::size_t(inRect.width) * std::size_t(inRect.height) * 4);
        const TileView input = scratch.tile(inBuffer, inRect);
        for (int y = inRect.y; y < inRect.bottom(); ++y) {
            const int sy = std::clamp(y - sampleOffset.y(), 0, h - 1);
            const uchar* src = source.constScanLine(sy);
            float* dst = input.row(y);
            for (int x = inRect.x; x < inRect.right(); ++x) {
                const uchar* p = src + 4 * std::clamp(x - sampleOffset.x(), 0, w - 1);
                dst[0] = unit(p[0]);
                dst[1] = unit(p[1]);
                dst[2] = unit(p[2]);
                dst[3] = unit(p[3]);
                dst += 4;
            }
        }
        TileView output = input;
        RenderScratch::Buffer outBuffer;
        if (s > 0) {
            outBuffer = scratch.acquire(std::size_t(outRect.width) * std::size_t(outRect.height) * 4);
            output = scratch.tile(outBuffer, outRect);
            DetailKernels::gaussianBlur(input, output, s, scratch);
        }
        for (int y = outRect.y; y < outRect.bottom(); ++y) {
            const float* src = output.at(outRect.x, y);
            uchar* dst = resultBits + qsizetype(y - region.y()) * resultStride + 4 * (outRect.x - region.x());
            for (int x = 0; x < outRect.width; ++x, src += 4, dst += 4) {
                const uchar a = quantised(src[3]);
                dst[0] = std::min(quantised(src[0]), a);
                dst[1] = std::min(quantised(src[1]), a);
                dst[2] = std::min(quantised(src[2]), a);
                dst[3] = a;
            }
        }
    };
    if (columns * rows == 1) {
        // One tile is not worth waking the pool for; its buffers are kept per thread.
        thread_local RenderScratch scratch;
        try {
            body(0, scratch);
        } catch (const std::bad_alloc&) {
            return {};
        }
        return result;
    }
    return KestParallel::forEachWithState<RenderScratch>(KestParallel::Pool::foreground, columns * rows, body) ==
                   KestParallel::Status::completed
               ? result
               : QImage();
}

void drawShadow(QPainter& painter, const QRectF& deviceBounds, QPointF deviceOffset, double blur, double alpha,
                const std::function<void(QPainter&)>& drawShape) {
    if (!(alpha > 0) || !deviceBounds.isValid()) return;
    const double sigma = std::isfinite(blur) ? std::max(blur, 0.0) / 2.0 : 0.0;
    const int margin = int(std::ceil(3 * sigma)) + 2;
    const std::optional<QRect> bounds =
        outwardRect(deviceBounds.x() - margin, deviceBounds.y() - margin, deviceBounds.width() + 2 * margin,
                    deviceBounds.height() + 2 * margin);
    if (!bounds || bounds->isEmpty()) return;
    // Only the part that can land on the canvas is drawn: a shape far larger than the canvas
    // (a huge label) must not allocate a layer of its own size.
    const QRect device(QPoint(0, 0),
                       painter.device() ? QSize(painter.device()->width(), painter.device()->height()) : QSize());
    const QRect needed = device.translated(-deviceOffset.toPoint()).adjusted(-margin, -margin, margin, margin);
    const QRect layerRect = bounds->intersected(needed);
    if (layerRect.isEmpty()) return;

    // A blurred shadow has no detail finer than its sigma, so it is drawn coarse and enlarged.
    const int factor = std::max(1, int(std::ceil(sigma / kShadowLayerSigma)));
    const QSize layerSize((layerRect.width() + factor - 1) / factor, (layerRect.height() + factor - 1) / factor);
    QImage layer(layerSize, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter shape(&layer);
        shape.setRenderHints(painter.renderHints() | QPainter::Antialiasing);
        shape.setTransform(painter.worldTransform() * QTransform::fromTranslate(-layerRect.x(), -layerRect.y()) *
                           QTransform::fromScale(1.0 / factor, 1.0 / factor));
        drawShape(shape);
    }
    const QImage blurred = blurredRegion(layer, layer.rect(), sigma / factor);
    if (blurred.isNull()) return;
    // Only the coverage counts: the shadow is black, however the shape is coloured.
    QImage shadow(blurred.size(), QImage::Format_ARGB32_Premultiplied);
    if (shadow.isNull()) return;
    for (int y = 0; y < shadow.height(); ++y) {
        const uchar* src = blurred.constScanLine(y);
        quint32* dst = reinterpret_cast<quint32*>(shadow.scanLine(y));
        for (int x = 0; x < shadow.width(); ++x)
            dst[x] = quint32(src[4 * x + 3]) << 24;
    }
    // Enlarged by Qt's smooth scaler and drawn untransformed: cheaper than a transformed draw.
    const QImage enlarged = factor == 1 ? shadow
                                        : shadow.scaled(layerSize.width() * factor, layerSize.height() * factor,
                                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (enlarged.isNull()) return;
    painter.save();
    painter.resetTransform();
    painter.setOpacity(std::min(alpha, 1.0));
    painter.drawImage(QPointF(layerRect.topLeft()) + deviceOffset, enlarged);
    painter.restore();
}

void strokeCircle(QPainter& painter, QPointF centre, double radius, double width, const QColor& color) {
    if (!(width > 0) || !(radius > 0)) return;
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    const double outer = radius + width / 2;
    ring.addEllipse(centre, outer, outer);
    const double inner = radius - width / 2;
    if (inner > 0) ring.addEllipse(centre, inner, inner);
    painter.fillPath(ring, color);
}

void drawDiscShadow(QPainter& painter, QPointF centre, double radius, QPointF deviceOffset, double blur, double alpha) {
    if (!(alpha > 0) || !(radius > 0) || !std::isfinite(radius)) return;
    const double sigma = std::isfinite(blur) ? std::max(blur, 0.0) / 2.0 : 0.0;
    const double reach = radius + 3 * sigma + 1;
    // A Gaussian-blurred edge: coverage 0.5 erfc(d / (σ√2)) at distance d outside the disc's rim
    // (a hard edge when there is no blur). Sampled into gradient stops from the centre outwards.
    constexpr int kStops = 24;
    QRadialGradient gradient(centre + deviceOffset, reach);
    const QColor black(0, 0, 0);
    for (int i = 0; i <= kStops; ++i) {
        const double r = reach * i / kStops;
        const double d = r - radius;
        const double coverage = sigma > 0 ? 0.5 * std::erfc(d / (sigma * std::sqrt(2.0))) : (d <= 0 ? 1.0 : 0.0);
        QColor c = black;
        c.setAlphaF(float(std::clamp(coverage * std::min(alpha, 1.0), 0.0, 1.0)));
        gradient.setColorAt(double(i) / kStops, c);
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre + deviceOffset, reach, reach);
    painter.restore();
}

void addRoundedRect(QPainterPath& path, const QRectF& rect, double radius) {
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const double r = std::isfinite(radius) ? std::clamp(radius, 0.0, std::max(limit, 0.0)) : 0.0;
    if (r <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, r, r);
}

}  // namespace DrawingSupport
