/*
 * Makes grey masks that separate a subject from its background, and applies them to cut the
 * subject out. A mask comes from saliency, from detected faces or from a colour key, as the
 * settings' mode decides; the first two pass through finishedMask, which brings them to the
 * source's size and softens the edge, while a colour-key mask is built at full size and returned
 * as it is. extractForegroundCutout then scales the source's pixels by the mask. Pixel access
 * relies on premultiplied RGBA8888, so images are converted to it before their bytes are read.
 */
#include "KestImageCore/Engines/KestSubjectSegmentationEngine.h"

#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "KestImageCore/Engines/KestSubjectMask.h"
#include "KestImageCore/Render/KestFilterChain.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <vector>

namespace {

// The source's pixels as RGBA8888 premultiplied (shared when already so); null when it cannot be.
QImage premultipliedPixels(const QImage& image) {
    if (image.isNull() || image.format() == QImage::Format_RGBA8888_Premultiplied) return image;
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// A grey mask brought to exactly width × height by OpenCV's bilinear resize.
QImage maskAtSize(const QImage& mask, int width, int height) {
    if (mask.width() == width && mask.height() == height) return mask;
    // One byte per pixel is enough for a grey mask, so the resize handles a single channel.
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) return {};
    // The matrix borrows grey's memory without copying, so grey must outlive it. The const_cast
    // only satisfies the constructor; the resize reads from this matrix and writes to another.
    const cv::Mat in(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                     size_t(grey.bytesPerLine()));
    cv::Mat out;
    cv::resize(in, out, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    QImage result(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (result.isNull()) return {};
    for (int y = 0; y < height; ++y) {
        const uchar* src = out.ptr<uchar>(y);
        uchar* dst = result.scanLine(y);
        for (int x = 0; x < width; ++x, dst += 4) {
            dst[0] = dst[1] = dst[2] = src[x];
            dst[3] = 255;
        }
    }
    return result;
}

}  // namespace

KestSubjectSegmentationEngine::KestSubjectSegmentationEngine() = default;

// portraitAI lets its errors reach the caller. autoAI tries saliency, then faces, then a colour
// key taken from a corner, and only an error of that last attempt gets out. Colour-key masks skip
// finishedMask, so edgeFeather has no effect on them.
QImage KestSubjectSegmentationEngine::generateSubjectMask(const QImage& source,
                                                          const KestSegmentationSettings& settings) const {
    switch (settings.mode) {
        case KestSegmentationMode::colorKeyMagic:
            return generateColorKeyMask(source, settings);
        case KestSegmentationMode::portraitAI:
            return finishedMask(generatePersonMask(source), source, settings);
        case KestSegmentationMode::autoAI:
            break;
    }
    // finishedMask runs inside the try as well, so a mask that cannot be resized also leads to the
    // next attempt. Only exceptions derived from std::exception are absorbed.
    try {
        return finishedMask(generateForegroundInstanceMask(source), source, settings);
    } catch (const std::exception&) {
    }
    try {
        return finishedMask(generatePersonMask(source), source, settings);
    } catch (const std::exception&) {
    }
    // A copy, so the caller's tolerance is kept while the target is replaced. The contiguous fill
    // keeps areas of the background's colour that the subject encloses.
    KestSegmentationSettings keyed = settings;
    keyed.colorKeyTarget = sampleCornerColor(source);
    keyed.colorKeyContiguous = true;
    return generateColorKeyMask(source, keyed);
}

QImage KestSubjectSegmentationEngine::finishedMask(const QImage& made, const QImage& source,
                                                   const KestSegmentationSettings& settings) const {
    try {
        // Resizing comes before the blur so that the feather acts at the source's resolution. A
        // 4000×2000 source has a 320×160 person mask; blurring that first would widen the feather
        // 12.5 times.
        QImage mask = maskAtSize(made, source.width(), source.height());
        if (mask.isNull()) throw KestImageCoreError::maskGenerationFailed();
        if (settings.edgeFeather > kKestHardEdgeFeather) {
            // Edge pixels repeat beyond the image, so the border does not darken; a blur that fails
            // keeps the hard mask.
            if (std::optional<KestFilterChain> chain = KestFilterChain::fromImage(mask)) {
                chain->gaussianBlur(settings.edgeFeather);
                const QImage feathered = chain->render();
                if (!feathered.isNull()) mask = feathered;
            }
        }
        return mask;
    } catch (const std::bad_alloc&) {
        throw KestImageCoreError::maskGenerationFailed();
    }
}

QImage KestSubjectSegmentationEngine::generateForegroundInstanceMask(const QImage& source) const {
    return KestSubjectMask::salientSubject(source);
}

// The rectangles are passed on unchanged, so detectFaces has to deliver them as fractions of the
// source's size with the origin at the top left, which is how personAroundFaces reads them.
QImage KestSubjectSegmentationEngine::generatePersonMask(const QImage& source) const {
    const QList<QRectF> faces = faces_.detectFaces(source);
    if (faces.isEmpty()) throw KestImageCoreError::noForegroundSubject();
    return KestSubjectMask::personAroundFaces(source, faces);
}

KestRGBAColor KestSubjectSegmentationEngine::sampleCornerColor(const QImage& source) const {
    const QImage pixels = premultipliedPixels(source);
    if (pixels.isNull() || pixels.width() < 1 || pixels.height() < 1) return KestRGBAColor::white();
    // The bottom-left pixel, composited (premultiplied) over opaque white.
    const uchar* p = pixels.constScanLine(pixels.height() - 1);
    // Over white, a premultiplied channel gains the share its alpha leaves uncovered: value 60
    // with alpha 155 has cover 100 and gives 160 / 255, about 0.63. The min holds the result at 1
    // if a channel exceeds its alpha.
    const int cover = 255 - p[3];
    const auto channel = [cover](int value) { return std::min(value + cover, 255) / 255.0; };
    return KestRGBAColor(channel(p[0]), channel(p[1]), channel(p[2]), 1);
}

// Pixels near the key colour become black and the rest white. Without colorKeyContiguous this
// applies across the image; with it, only to matching pixels connected to the border.
QImage KestSubjectSegmentationEngine::generateColorKeyMask(const QImage& source,
                                                           const KestSegmentationSettings& settings) const {
    const QImage pixels = premultipliedPixels(source);
    if (pixels.isNull() || pixels.width() < 1 || pixels.height() < 1) throw KestImageCoreError::maskGenerationFailed();
    const int W = pixels.width();
    const int H = pixels.height();
    const size_t n = size_t(W) * size_t(H);

    const double keyRed = settings.colorKeyTarget.r * 255;
    const double keyGreen = settings.colorKeyTarget.g * 255;
    const double keyBlue = settings.colorKeyTarget.b * 255;
    // The argument order matters: std::max returns its first argument when the comparison fails,
    // so a not-a-number tolerance survives to the test below. Swapped, it would turn into the
    // smallest tolerance.
    const double radius =
        std::max(settings.colorKeyTolerance, kKestSmallestColorKeyTolerance) * kKestColorKeyDistanceScale;
    // A not-a-number tolerance matches nothing rather than everything.
    const double radius2 = std::isnan(radius) ? -1.0 : radius * radius;
    // Indexes run row by row: with W = 100, index 250 is row 2, column 50. Going through
    // constScanLine respects any padding at the end of a row. Squared distances are compared,
    // which spares a square root per pixel.
    const auto matches = [&](size_t index) {
        const uchar* p = pixels.constScanLine(int(index / size_t(W))) + 4 * (index % size_t(W));
        const double dr = p[0] - keyRed, dg = p[1] - keyGreen, db = p[2] - keyBlue;
        return dr * dr + dg * dg + db * db <= radius2;
    };

    QImage mask;
    try {
        // Serves as the result and, during the flood fill, as the record of pixels already queued.
        std::vector<uint8_t> removed(n, 0);
        if (!settings.colorKeyContiguous) {
            for (size_t m = 0; m < n; ++m)
                removed[m] = matches(m);
        } else {
            // Flood fill from the borders; each pixel enters the work list at most once, so time and
            // memory stay linear in the pixel count.
            std::vector<uint32_t> work;
            work.reserve(2 * size_t(W) + 2 * size_t(H));
            // The flag is set before the index is queued; setting it later would let several
            // neighbours queue the same pixel.
            const auto visit = [&](size_t m) {
                if (!removed[m] && matches(m)) {
                    removed[m] = 1;
                    work.push_back(uint32_t(m));
                }
            };
            // Corners are visited twice, by this loop and the next, and so is the whole row when H
            // is 1; the flag makes the second visit harmless.
            for (int i = 0; i < W; ++i) {
                visit(size_t(i));
                visit(size_t(H - 1) * size_t(W) + size_t(i));
            }
            for (int j = 0; j < H; ++j) {
                visit(size_t(j) * size_t(W));
                visit(size_t(j) * size_t(W) + size_t(W) - 1);
            }
            // Walks by position because visit appends to the same vector and may reallocate it,
            // which would invalidate iterators. The loop ends when no new pixel was added.
            for (size_t head = 0; head < work.size(); ++head) {
                const size_t m = work[head];
                const size_t x = m % size_t(W);
                const size_t y = m / size_t(W);
                // The column tests stop the fill from wrapping between rows: with W = 100, index
                // 200 starts row 2, and 199 is the far end of row 1. Diagonal neighbours are not
                // followed, so even a thin slanted line of unmatched pixels holds the fill back.
                if (x >= 1) visit(m - 1);
                if (x + 1 < size_t(W)) visit(m + 1);
                if (y >= 1) visit(m - size_t(W));
                if (y + 1 < size_t(H)) visit(m + size_t(W));
            }
        }
        mask = QImage(W, H, QImage::Format_RGBA8888_Premultiplied);
        if (mask.isNull()) throw KestImageCoreError::maskGenerationFailed();
        for (int y = 0; y < H; ++y) {
            uchar* dst = mask.scanLine(y);
            const uint8_t* flags = removed.data() + size_t(y) * size_t(W);
            for (int x = 0; x < W; ++x, dst += 4) {
                const uchar value = flags[x] ? 0 : 255;
                dst[0] = dst[1] = dst[2] = value;
                dst[3] = 255;
            }
        }
    } catch (const std::bad_alloc&) {
        throw KestImageCoreError::maskGenerationFailed();
    } catch (const std::length_error&) {
        // vector throws length_error, not bad_alloc, when asked for more elements than it can ever
        // hold.
        throw KestImageCoreError::maskGenerationFailed();
    }
    return mask;
}

QImage KestSubjectSegmentationEngine::extractForegroundCutout(const QImage& source,
                                                              const KestSegmentationSettings& settings) const {
    const QImage mask = generateSubjectMask(source, settings);
    const QImage pixels = premultipliedPixels(source);
    // The loops below use one pair of coordinates for both images, so differing sizes would read
    // outside the mask.
    if (pixels.isNull() || mask.size() != pixels.size()) throw KestImageCoreError::maskGenerationFailed();
    const QImage maskPixels = premultipliedPixels(mask);
    QImage cutout(pixels.size(), QImage::Format_RGBA8888_Premultiplied);
    if (cutout.isNull() || maskPixels.isNull()) throw KestImageCoreError::maskGenerationFailed();
    // White shows the source, black leaves transparency, grey blends: premultiplied × mask level.
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* src = pixels.constScanLine(y);
        const uchar* level = maskPixels.constScanLine(y);
        uchar* dst = cutout.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x, src += 4, level += 4, dst += 4) {
            const unsigned m = level[0];
            // Alpha is scaled along with the colours, which keeps the pixel premultiplied. Adding
            // 127 rounds to the nearest level: 200 under mask level 128 gives 25727 / 255 = 100,
            // and level 255 returns 200 exactly.
            for (int c = 0; c < 4; ++c)
                dst[c] = uchar((src[c] * m + 127) / 255);
        }
    }
    return cutout;
}

// The smallest rectangle holding the pixels whose alpha reaches the threshold. When none does, the
// whole image is returned rather than an empty rectangle, so a caller can crop with the result
// directly.
QRect KestSubjectSegmentationEngine::tightAlphaBounds(const QImage& image, quint8 alphaThreshold) const {
    const QRect whole(0, 0, image.width(), image.height());
    const QImage pixels = premultipliedPixels(image);
    if (pixels.isNull() || pixels.height() < 1 || pixels.width() < 1) return whole;
    // The limits start inverted, so the first pixel found sets all four, and a maxX still at -1
    // means that none was found.
    int minX = pixels.width(), minY = pixels.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* p = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x, p += 4) {
            if (p[3] < alphaThreshold) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return whole;
    // Both limits are inclusive, hence the + 1: columns 10 to 19 make a width of 10.
    return QRect(minX, minY, maxX - minX + 1, maxY - minY + 1);
}
