/*
 * Cuts subjects out of photos, sets them on new backgrounds, trims borders and reads text.
 * removeBackground runs the main path: generateSubjectMask picks an engine or the colour key and
 * returns a grey mask of the source's size, then compositeWithBackground builds the fill and
 * blends the two pixel by pixel. Input images pass through DrawingSupport::canvasFormat before
 * their bytes are read, because the loops assume four bytes per pixel with alpha last. The only
 * members are the two shared engines, so calls need no particular order.
 */
#include "LensmereCore/Services/Vision/VisionAIService.h"

#include "KestImageCore/Render/DrawingSupport.h"
#include "LensmereCore/Services/Render/ColorSamplerService.h"
#include "LensmereCore/Services/Vision/GrabCutSubjectDetector.h"
#include "LensmereCore/Services/Vision/TesseractTextRecognizer.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The colour key's edge band is 0.35 of the tolerance radius, at least 12 levels wide.
constexpr double kColorKeyBandFactor = 0.35;
// Also keeps the ramp's divisor above zero: at tolerance 0 the factor alone would give a band of
// 0.
constexpr qint64 kColorKeyMinimumBand = 12;
// autoAI keys out the colour found near the top-left corner.
constexpr double kCornerSample = 0.01;
// Pixels with alpha above this count as visible when trimming.
constexpr int kVisibleAlpha = 12;
constexpr int kSmallestTrimmedSide = 5;

struct Rgb {
    double r, g, b;
};

// std::clamp lets NaN through, and rounding NaN to an integer has no defined value, so it must be
// replaced before clamping. Infinity takes the fallback too, not the nearest limit.
double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

Rgb clampedRgb(const RGBAColor& color) {
    return {std::clamp(finiteOr(color.r, 0), 0.0, 1.0), std::clamp(finiteOr(color.g, 0), 0.0, 1.0),
            std::clamp(finiteOr(color.b, 0), 0.0, 1.0)};
}

// A mask scaled to the source's size (the person mask comes at the engine's size).
QImage atSize(const QImage& mask, QSize size) {
    if (mask.size() == size) return mask;
    return mask.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The mask's weight at a pixel: its grey level (masks are grey, so any channel would do; luma
// keeps a coloured mask meaningful).
inline int maskWeight(const uchar* p) {
    // The weights add up to 1000 and the 500 rounds to nearest, so a grey pixel gives exactly its
    // own level: 200 becomes (200000 + 500) / 1000 = 200.
    return (p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000;
}

QImage gradient(QSize size, Rgb start, Rgb end) {
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return image;
    const double w = size.width(), h = size.height();
    const double norm = w * w + h * h;
    // From the top-left corner in the start colour to the bottom-right corner in the end colour.
    for (int y = 0; y < size.height(); ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x, p += 4) {
            // Projects the pixel's centre onto the diagonal. In a 2 by 2 image norm is 8, so the
            // top-left pixel gets (1 + 1) / 8 = 0.25 and the bottom-right one (3 + 3) / 8 = 0.75;
            // the pure end colours lie at the image's corners, half a pixel further out.
            const double t = std::clamp(((x + 0.5) * w + (y + 0.5) * h) / norm, 0.0, 1.0);
            p[0] = uchar(std::lround((start.r + (end.r - start.r) * t) * 255));
            p[1] = uchar(std::lround((start.g + (end.g - start.g) * t) * 255));
            p[2] = uchar(std::lround((start.b + (end.b - start.b) * t) * 255));
            p[3] = 255;
        }
    }
    return image;
}

QImage solid(QSize size, double r, double g, double b, double a) {
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return image;
    image.fill(QColor::fromRgbF(float(r), float(g), float(b), float(a)));
    return image;
}

}  // namespace

VisionAIService::VisionAIService()
    : VisionAIService(std::make_shared<GrabCutSubjectDetector>(), std::make_shared<TesseractTextRecognizer>()) {}

// The methods use both pointers without a check, so neither may be null.
VisionAIService::VisionAIService(std::shared_ptr<const SubjectMaskDetector> masks,
                                 std::shared_ptr<const TextLineRecognizer> text)
    : masks_(std::move(masks)), text_(std::move(text)) {}

QImage VisionAIService::generateSubjectMask(const QImage& from, const BackgroundStudioSettings& settings) const {
    if (from.isNull()) throw VisionAIError::maskGenerationFailed();
    QImage mask;
    switch (settings.engine) {
        case BackgroundCutoutEngine::autoAI:
            try {
                // Any standard exception moves on to the next method, not just a missing subject,
                // so engine failures stay hidden in this mode. The portrait engine below lets them
                // reach the caller.
                mask = masks_->foregroundInstanceMask(from);
            } catch (const std::exception&) {
                try {
                    mask = masks_->personMask(from);
                } catch (const std::exception&) {
                    // Works on a copy: the tolerance stays as the user set it, while the target
                    // colour and the contiguous flag are replaced.
                    BackgroundStudioSettings keyed = settings;
                    const std::optional<SampledColor> corner =
                        ColorSamplerService().sampleColor(from, kCornerSample, kCornerSample);
                    // Samples run from 0 to 255 and the target from 0 to 1. White stands in when
                    // no colour could be sampled.
                    keyed.colorKeyTarget = corner
                                               ? RGBAColor{corner->r / 255.0, corner->g / 255.0, corner->b / 255.0, 1}
                                               : RGBAColor{1, 1, 1, 1};
                    keyed.colorKeyContiguous = true;
                    return generateColorKeyMask(from, keyed);
                }
            }
            break;
        case BackgroundCutoutEngine::portraitAI:
            mask = masks_->personMask(from);
            break;
        case BackgroundCutoutEngine::colorKeyMagic:
            // The colour key returns directly, here and in the fallback above: its mask already
            // has the source's size and its own soft edge, so scaling and feathering do not apply.
            return generateColorKeyMask(from, settings);
    }

    // Conversion follows scaling because smooth scaling may change the pixel format. The check
    // comes after both, so an empty engine mask or a failed conversion ends as an error.
    mask = DrawingSupport::canvasFormat(atSize(mask, from.size()));
    if (mask.isNull() || mask.size() != from.size()) throw VisionAIError::maskGenerationFailed();
    if (settings.edgeFeather > kBackgroundHardEdgeFeather) {
        const QImage feathered = DrawingSupport::blurredRegion(mask, mask.rect(), settings.edgeFeather);
        // A blur that yields nothing leaves the unfeathered mask in use.
        if (!feathered.isNull()) mask = feathered;
    }
    return mask;
}

QImage VisionAIService::generateColorKeyMask(const QImage& from, const BackgroundStudioSettings& settings) const {
    const QImage pixels = DrawingSupport::canvasFormat(from);
    if (pixels.isNull()) throw VisionAIError::maskGenerationFailed();
    const int W = pixels.width();
    const int H = pixels.height();

    const Rgb target = clampedRgb(settings.colorKeyTarget);
    const qint64 tr = std::lround(target.r * 255), tg = std::lround(target.g * 255), tb = std::lround(target.b * 255);
    // Beyond 1 the radius already covers every colour; NaN keys nothing.
    const double tolerance = std::clamp(finiteOr(settings.colorKeyTolerance, 0.0), 0.0, 1.0);
    const qint64 T = std::lround(tolerance * kBackgroundColorKeyDistanceScale);
    // Up to distance T a pixel is background, beyond O it is subject, and between them it is
    // ramped. With T = 100, B is 35 and O is 135, so a pixel at distance 110 gets 10 / 35 * 255 =
    // 72. With T = 20 the factor gives 7, which is raised to 12.
    const qint64 B = std::max(qint64(kColorKeyBandFactor * double(T)), kColorKeyMinimumBand);
    const qint64 O = T + B;
    const qint64 T2 = T * T;
    const qint64 O2 = O * O;

    // Squared distances are compared with T2 and O2, so a root is taken only for pixels in the
    // edge band. Alpha plays no part in the match.
    const auto distance2 = [&](int x, int y) {
        const uchar* p = pixels.constScanLine(y) + 4 * x;
        const qint64 dr = p[0] - tr, dg = p[1] - tg, db = p[2] - tb;
        return dr * dr + dg * dg + db * db;
    };
    const auto ramp = [&](qint64 d2) {
        const double value = (std::sqrt(double(d2)) - double(T)) / double(B) * 255.0;
        return uchar(std::clamp(qint64(value), qint64(0), qint64(255)));
    };

    std::vector<uchar> mask;
    try {
        // Starts as all subject. Both branches below write only background and edge values, so a
        // pixel they skip stays opaque.
        mask.assign(size_t(W) * size_t(H), 255);
    } catch (const std::bad_alloc&) {
        throw VisionAIError::maskGenerationFailed();
    }
    // Without contiguity each pixel is judged by colour alone, so matching areas enclosed by the
    // subject are cut out too.
    if (!settings.colorKeyContiguous) {
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const qint64 d2 = distance2(x, y);
                if (d2 <= T2)
                    mask[size_t(y) * W + x] = 0;
                else if (d2 <= O2)
                    mask[size_t(y) * W + x] = ramp(d2);
            }
        }
    } else {
        // A flood fill from the border: background pixels spread it, edge pixels take their ramp
        // value and stop it, so background-coloured holes inside the subject stay opaque.
        std::vector<bool> visited(size_t(W) * size_t(H), false);
        std::vector<qint64> queue;
        queue.reserve(size_t(2 * W + 2 * H));
        const auto visit = [&](int x, int y) {
            const size_t index = size_t(y) * size_t(W) + size_t(x);
            if (visited[index]) return;
            const qint64 d2 = distance2(x, y);
            if (d2 > O2) return;
            // Marked before it is queued, so a pixel enters the queue at most once and the fill
            // ends, even though corners and shared neighbours are visited repeatedly. Pixels
            // beyond O2 stay unmarked and are simply rejected again.
            visited[index] = true;
            if (d2 <= T2) {
                mask[index] = 0;
                queue.push_back(qint64(index));
            } else {
                mask[index] = ramp(d2);
            }
        };
        for (int x = 0; x < W; ++x) {
            visit(x, 0);
            visit(x, H - 1);
        }
        for (int y = 0; y < H; ++y) {
            visit(0, y);
            visit(W - 1, y);
        }
        // Indexed rather than iterated: visit appends to the queue during the loop, and a
        // reallocation would invalidate iterators. Each entry unpacks to a position; with W = 10,
        // entry 23 is x = 3, y = 2.
        for (size_t head = 0; head < queue.size(); ++head) {
            const int x = int(queue[head] % W);
            const int y = int(queue[head] / W);
            if (x > 0) visit(x - 1, y);
            if (x + 1 < W) visit(x + 1, y);
            if (y > 0) visit(x, y - 1);
            if (y + 1 < H) visit(x, y + 1);
        }
    }

    QImage result(W, H, QImage::Format_RGBA8888_Premultiplied);
    if (result.isNull()) throw VisionAIError::maskGenerationFailed();
    for (int y = 0; y < H; ++y) {
        uchar* p = result.scanLine(y);
        const uchar* m = mask.data() + size_t(y) * size_t(W);
        for (int x = 0; x < W; ++x, p += 4) {
            p[0] = p[1] = p[2] = m[x];
            p[3] = 255;
        }
    }
    return result;
}

QImage VisionAIService::compositeWithBackground(const QImage& sourceImage, const QImage& maskImage,
                                                const BackgroundStudioSettings& settings) const {
    const QImage source = DrawingSupport::canvasFormat(sourceImage);
    const QImage mask = DrawingSupport::canvasFormat(maskImage);
    if (source.isNull() || mask.isNull()) throw VisionAIError::maskGenerationFailed();
    const QSize size = source.size();

    QImage background;
    switch (settings.fillStyle) {
        case BackgroundFillStyle::transparent:
            background = solid(size, 0, 0, 0, 0);
            break;
        case BackgroundFillStyle::portraitBlur: {
            const double radius = std::max(finiteOr(settings.blurRadius, 0.0), kBackgroundMinimumBlurRadius);
            background = DrawingSupport::blurredRegion(source, source.rect(), radius);
            // With the source as its own background, the blend gives back the source unchanged.
            if (background.isNull()) background = source;
            break;
        }
        case BackgroundFillStyle::studioWhite:
            background = solid(size, 1, 1, 1, 1);
            break;
        case BackgroundFillStyle::studioBlack:
            background = solid(size, 0.05, 0.055, 0.07, 1);
            break;
        case BackgroundFillStyle::sunsetGradient:
            background = gradient(size, {0.99, 0.44, 0.24}, {0.56, 0.14, 0.44});
            break;
        case BackgroundFillStyle::oceanGradient:
            background = gradient(size, {0.08, 0.68, 0.92}, {0.07, 0.18, 0.48});
            break;
        case BackgroundFillStyle::auroraGradient:
            background = gradient(size, {0.14, 0.78, 0.60}, {0.36, 0.22, 0.86});
            break;
        case BackgroundFillStyle::customColor: {
            // The custom colour's alpha is ignored; the fill is opaque.
            const Rgb c = clampedRgb(settings.customFillColor);
            background = solid(size, c.r, c.g, c.b, 1);
            break;
        }
    }
    if (background.isNull()) throw VisionAIError::maskGenerationFailed();

    QImage result(size, QImage::Format_RGBA8888_Premultiplied);
    if (result.isNull()) throw VisionAIError::maskGenerationFailed();
    for (int y = 0; y < size.height(); ++y) {
        const uchar* s = source.constScanLine(y);
        const uchar* b = background.constScanLine(y);
        // Null below a shorter mask, so the weight falls to 0 there without reading past its last
        // row.
        const uchar* m = y < mask.height() ? mask.constScanLine(y) : nullptr;
        uchar* out = result.scanLine(y);
        for (int x = 0; x < size.width(); ++x, s += 4, b += 4, out += 4) {
            const int weight = (m && x < mask.width()) ? maskWeight(m + 4 * x) : 0;
            // Alpha is blended like the colours, as premultiplied pixels require. Over the
            // transparent fill, opaque red at weight 128 becomes (128, 0, 0, 128). Adding 127
            // rounds to nearest.
            for (int c = 0; c < 4; ++c)
                out[c] = uchar((s[c] * weight + b[c] * (255 - weight) + 127) / 255);
        }
    }
    return result;
}

QImage VisionAIService::removeBackground(const QImage& from, const BackgroundStudioSettings& settings) const {
    return compositeWithBackground(from, generateSubjectMask(from, settings), settings);
}

QImage VisionAIService::trimTransparentBorders(const QImage& from, int marginPixels) const {
    if (from.width() < kSmallestTrimmedSide || from.height() < kSmallestTrimmedSide) return from;
    const QImage pixels = DrawingSupport::canvasFormat(from);
    if (pixels.isNull()) return from;
    const int W = pixels.width();
    const int H = pixels.height();
    // Starts inside out, so the first visible pixel sets all four limits, and a maxX still at -1
    // means none was found.
    int minX = W, minY = H, maxX = -1, maxY = -1;
    for (int y = 0; y < H; ++y) {
        const uchar* p = pixels.constScanLine(y);
        for (int x = 0; x < W; ++x) {
            if (p[4 * x + 3] <= kVisibleAlpha) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return from;
    // Widened to 64 bits so that an extreme margin cannot overflow the sums below.
    const qint64 m = marginPixels;
    const qint64 left = std::max<qint64>(minX - m, 0);
    const qint64 top = std::max<qint64>(minY - m, 0);
    const qint64 right = std::min<qint64>(maxX + m, W - 1);
    const qint64 bottom = std::min<qint64>(maxY + m, H - 1);
    // Both ends are inclusive, hence the + 1: columns 10 to 20 with margin 5 give 5 to 25, a width
    // of 21. With margin -8 the ends cross at 18 and 12, and the width is raised to 1.
    const qint64 width = std::max<qint64>(right - left + 1, 1);
    const qint64 height = std::max<qint64>(bottom - top + 1, 1);
    // A negative margin can push the rectangle off the image: that cut cannot be made.
    if (left >= W || top >= H || left + width > W || top + height > H) return from;
    // Cut from the input, not from the converted copy, so the result keeps the input's pixel
    // format.
    const QImage cropped = from.copy(int(left), int(top), int(width), int(height));
    return cropped.isNull() ? from : cropped;
}

void VisionAIService::prepareTextRecognition() const {
    text_->prepare();
}

OCRResult VisionAIService::recognizeText(const QImage& in) const {
    // A null image skips the engine and ends in the same error as an image without text.
    const QStringList lines = in.isNull() ? QStringList() : text_->recognizeLines(in);
    if (lines.isEmpty()) throw VisionAIError::noTextDetected();
    return OCRResult{lines.join(u'\n'), lines.size()};
}
