/*
 * Removes blemishes by blending in a blurred patch from beside them, draws magnifier loupes, and
 * passes images to a barcode reader. Heals run one after another on a single image, each reading
 * what the earlier ones left, so their order can change the result. A loupe takes two steps:
 * loupeSourceRect picks the pixels to magnify, and drawLoupe paints a crop of them as a disc. A
 * caller that paints on the image it magnifies must cut its crops before painting, or a loupe
 * would show earlier drawing.
 */
#include "LensmereCore/Services/Markup/RetouchAndBarcodeService.h"

#include "KestImageCore/Render/DrawingSupport.h"
#include "LensmereCore/Services/Vision/ZXingBarcodeReader.h"

#include <QPainterPath>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Spot heal: the healed disc is 0.55 of the blemish's larger side (at least 10 pixels) in radius;
// the patch reaches 1.4 radii out; the sample comes from 1.35 radii to the side and is blurred by
// 0.22 radii (at least 2 pixels); the blend is full inside 0.55 radii and fades out by 1.15 radii.
constexpr double kHealRadiusFactor = 0.55;
constexpr double kHealMinimumRadius = 10;
constexpr double kHealPatchHalfSide = 1.4;
constexpr double kHealSampleShift = 1.35;
constexpr double kHealRightRoom = 2.1;
constexpr double kHealBlurFactor = 0.22;
constexpr double kHealMinimumBlur = 2;
constexpr double kHealInnerRadius = 0.55;
constexpr double kHealOuterRadius = 1.15;
// Shared lower limit for both sides of a heal's patch and of a loupe's crop, after clipping to the
// image; anything smaller is skipped.
constexpr int kSmallestPatch = 4;

// Loupe: at most 0.35 of the shorter side, at least 28 s; it magnifies 2.2 times.
constexpr double kLoupeLargestFraction = 0.35;
constexpr double kLoupeSmallestRadius = 28;
constexpr double kLoupeMagnification = 2.2;

bool isFiniteValue(double v) {
    return std::isfinite(v);
}

}  // namespace

RetouchAndBarcodeService::RetouchAndBarcodeService()
    : RetouchAndBarcodeService(std::make_shared<ZXingBarcodeReader>()) {}

// A null reader is accepted; detectBarcodes then returns an empty list.
RetouchAndBarcodeService::RetouchAndBarcodeService(std::shared_ptr<const BarcodeReader> reader)
    : reader_(std::move(reader)) {}

QImage RetouchAndBarcodeService::applySpotHeals(const QList<AnnotationItem>& items, const QImage& to) const {
    if (items.isEmpty() || to.isNull()) return to;
    QImage running = DrawingSupport::canvasFormat(to);
    if (running.isNull()) return to;
    // Equal cache keys mean the conversion returned the input's own pixel data. Copying here,
    // before the heals write, lets a failed allocation still fall back to the input.
    if (running.cacheKey() == to.cacheKey()) running = running.copy();
    if (running.isNull()) return to;
    healInPlace(items, running);
    return running;
}

void RetouchAndBarcodeService::healInPlace(const QList<AnnotationItem>& items, QImage& image) const {
    // The blend below works on four bytes per pixel and treats colour and alpha alike, which is
    // right only for premultiplied 8-bit layouts. An image in another format is left unchanged.
    if (image.format() != QImage::Format_RGBA8888_Premultiplied &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const int width = image.width();
    const int height = image.height();
    const QRect bounds = image.rect();

    for (const AnnotationItem& item : items) {
        const QRectF box = item.normalizedBoundingBox();
        const double cx = box.center().x() * width;
        const double cy = box.center().y() * height;
        // On a 2000 × 1000 image a box of 0.05 × 0.02 measures 100 × 20 pixels, so r is 55; a box
        // without size gets r = 10.
        const double r =
            std::max(std::max(box.width() * width, box.height() * height) * kHealRadiusFactor, kHealMinimumRadius);
        if (!isFiniteValue(cx) || !isFiniteValue(cy) || !isFiniteValue(r)) continue;
        const std::optional<QRect> square =
            DrawingSupport::outwardRect(cx - kHealPatchHalfSide * r, cy - kHealPatchHalfSide * r,
                                        2 * kHealPatchHalfSide * r, 2 * kHealPatchHalfSide * r);
        if (!square) continue;
        // Clipping shrinks the patch but does not move cx and cy, so a heal at the border keeps
        // its round mask and loses only the part outside.
        const QRect patch = square->intersected(bounds);
        if (patch.width() < kSmallestPatch || patch.height() < kSmallestPatch) continue;

        // The sample comes from the right of the blemish unless that side runs out of image.
        const double dx = cx + kHealRightRoom * r < width ? -kHealSampleShift * r : kHealSampleShift * r;
        // Whole pixels, limited to 2^28 either way so that the conversion to int below stays
        // defined. With r = 100 and width 1000, cx = 700 gives 910 < 1000 and a shift of -135; cx
        // = 800 gives 1010 and +135.
        const double shift = std::clamp(std::round(dx), -double(1 << 28), double(1 << 28));
        const double sigma = std::max(kHealBlurFactor * r, kHealMinimumBlur);
        // Made in full before the first write, so the blend never reads pixels this heal has
        // already changed.
        const QImage sample = DrawingSupport::blurredRegion(image, patch, sigma, QPoint(int(shift), 0));
        if (sample.isNull() || sample.format() != image.format()) continue;

        // The radial mask: full inside the inner radius, fading linearly to nothing at the outer.
        const double inner = kHealInnerRadius * r;
        const double outer = kHealOuterRadius * r;
        const double fade = outer - inner;
        for (int y = patch.top(); y <= patch.bottom(); ++y) {
            uchar* dst = image.scanLine(y) + 4 * patch.left();
            const uchar* src = sample.constScanLine(y - patch.top());
            const double ddy = y + 0.5 - cy;
            for (int x = patch.left(); x <= patch.right(); ++x, dst += 4, src += 4) {
                const double ddx = x + 0.5 - cx;
                const double d2 = ddx * ddx + ddy * ddy;
                // Squared distances settle the pixels outside and fully inside; only the fading
                // ring needs a square root.
                if (d2 >= outer * outer) continue;
                if (d2 <= inner * inner) {
                    std::memcpy(dst, src, 4);
                    continue;
                }
                // The weight runs from 0 to 256, so both shares add up to 256 and the result fits
                // a byte. With r = 100 the ring spans 55 to 115; at distance 85 the weight is 128,
                // and 200 over 100 gives 38528 >> 8 = 150.
                const int weight = int((1.0 - (std::sqrt(d2) - inner) / fade) * 256.0 + 0.5);
                for (int c = 0; c < 4; ++c)
                    dst[c] = uchar((src[c] * weight + dst[c] * (256 - weight) + 128) >> 8);
            }
        }
    }
}

std::optional<QRect> RetouchAndBarcodeService::loupeSourceRect(const AnnotationItem& item, int width, int height,
                                                               double scale) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const QPointF c(item.start.x * width, item.start.y * height);
    const double d = std::hypot(item.end.x * width - c.x(), item.end.y * height - c.y());
    const double s = isFiniteValue(scale) ? scale : 0.5;
    // The upper limit is applied last and wins on narrow images. At 2000 × 1000 and scale 2, R
    // lies between 56 and 350; at 2000 × 100 it is 35. drawLoupe repeats this formula, and the two
    // must agree or the magnification drifts from 2.2.
    const double R = std::min(std::min(width, height) * kLoupeLargestFraction,
                              std::max(isFiniteValue(d) ? d : 0.0, kLoupeSmallestRadius * s));
    if (!isFiniteValue(c.x()) || !isFiniteValue(c.y()) || !isFiniteValue(R) || R <= 0) return std::nullopt;
    const double half = R / kLoupeMagnification;
    const double side = 2 * half;
    // Near a border the window slides inward instead of shrinking, so the marked point is then off
    // the loupe's centre. With R = 200 it is about 182 pixels wide; at c.x = 50 it starts at 0,
    // not at -41.
    const std::optional<QRect> wanted = DrawingSupport::outwardRect(
        std::max(std::min(c.x() - half, width - side), 0.0), std::max(std::min(c.y() - half, height - side), 0.0),
        std::min(side, double(width)), std::min(side, double(height)));
    if (!wanted) return std::nullopt;
    const QRect crop = wanted->intersected(QRect(0, 0, width, height));
    if (crop.width() < kSmallestPatch || crop.height() < kSmallestPatch) return std::nullopt;
    return crop;
}

void RetouchAndBarcodeService::drawMagnifierLoupe(const AnnotationItem& item, const QImage& sourceImage, QPainter& in,
                                                  int width, int height, double scale) const {
    if (sourceImage.isNull()) return;
    const std::optional<QRect> rect = loupeSourceRect(item, width, height, scale);
    if (!rect) return;
    // The rectangle was computed for width × height, so it is clipped again in case the source
    // image is smaller.
    const QRect crop = rect->intersected(sourceImage.rect());
    if (crop.width() < kSmallestPatch || crop.height() < kSmallestPatch) return;
    drawLoupe(item, sourceImage.copy(crop), in, width, height, scale);
}

void RetouchAndBarcodeService::drawLoupe(const AnnotationItem& item, const QImage& crop, QPainter& in, int width,
                                         int height, double scale) const {
    if (crop.isNull() || width <= 0 || height <= 0) return;
    const QPointF c(item.start.x * width, item.start.y * height);
    const double d = std::hypot(item.end.x * width - c.x(), item.end.y * height - c.y());
    const double s = isFiniteValue(scale) ? scale : 0.5;
    const double R = std::min(std::min(width, height) * kLoupeLargestFraction,
                              std::max(isFiniteValue(d) ? d : 0.0, kLoupeSmallestRadius * s));
    if (!isFiniteValue(c.x()) || !isFiniteValue(c.y()) || !isFiniteValue(R) || R <= 0) return;
    const QImage magnified = crop.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (magnified.isNull()) return;

    const QRectF disc(c.x() - R, c.y() - R, 2 * R, 2 * R);
    QPainterPath circle;
    circle.addEllipse(disc);

    in.save();
    DrawingSupport::drawDiscShadow(in, c, R, QPointF(0, 6 * s), 16 * s, 0.55);
    // This dark disc stays visible where the crop is transparent, or if the enlargement fails.
    in.fillPath(circle, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 1.0f));
    in.restore();

    // The crop, enlarged smoothly to the disc's bounding square, fills the disc as an untransformed
    // brush: one filled circle, with no clip mask to build and no per-pixel transform.
    const QSize square(std::max(1, int(std::lround(disc.width()))), std::max(1, int(std::lround(disc.height()))));
    const QImage enlarged = magnified.scaled(square, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!enlarged.isNull()) {
        QBrush content(enlarged);
        // The enlarged image has whole-pixel sides while the disc may not: R = 200.6 gives a disc
        // of 401.2 and an image of 401. The slight scale closes that gap, and the translation puts
        // the image's corner on the disc's bounding square.
        content.setTransform(QTransform::fromTranslate(disc.x(), disc.y())
                                 .scale(disc.width() / enlarged.width(), disc.height() / enlarged.height()));
        in.save();
        in.setRenderHint(QPainter::SmoothPixmapTransform, false);
        in.fillPath(circle, content);
        in.restore();
    }

    DrawingSupport::strokeCircle(in, c, R, std::max(4.2 * s, 3.0), item.color.cgColor());
    // Drawn second and slightly further in, so white lies on top where the two rings meet.
    DrawingSupport::strokeCircle(in, c, R - 2.2 * s, std::max(1.6 * s, 1.2), QColor::fromRgbF(1, 1, 1, 0.92f));
}

QList<DetectedBarcode> RetouchAndBarcodeService::detectBarcodes(const QImage& in) const {
    if (in.isNull() || !reader_) return {};
    return distinctBarcodes(reader_->readBarcodes(in));
}
