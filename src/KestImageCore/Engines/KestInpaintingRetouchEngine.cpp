#include "KestImageCore/Engines/KestInpaintingRetouchEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

// Centres further out than this lie off any image and are skipped, and radii are limited to it,
// before any integer arithmetic could overflow.
constexpr double kFarOutside = double(1 << 30);
constexpr int kSmallestBrushPixels = 2;

struct Box {
    int left = INT32_MAX;
    int top = INT32_MAX;
    int right = -1;  // inclusive
    int bottom = -1;
    bool isEmpty() const { return right < left || bottom < top; }
};

uchar byteOf(float value) {
    return uchar(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

QImage KestInpaintingRetouchEngine::eraseMaskedRegions(const QImage& image,
                                                       const std::vector<KestBrushStrokePoint>& strokes,
                                                       int iterations) const {
    if (strokes.empty() || image.isNull()) return image;
    try {
        QImage buffer = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        if (buffer.isNull()) return image;
        buffer.detach();
        const int W = buffer.width();
        const int H = buffer.height();
        const auto pixel = [&buffer](int c, int r) { return buffer.scanLine(r) + 4 * c; };

        // Mask: round brushes, never on the outermost rows and columns, so every brushed pixel has
        // four neighbours inside the image.
        std::vector<uint8_t> mask(size_t(W) * size_t(H), 0);
        Box box;
        for (const KestBrushStrokePoint& stroke : strokes) {
            const double cxd = std::round(stroke.x * W);
            const double cyd = std::round(stroke.y * H);
            // A radius beyond any image brushes the same pixels as one just beyond this image.
            const double rd = std::clamp(std::round(stroke.normalizedRadius * std::max(W, H)),
                                         double(kSmallestBrushPixels), kFarOutside);
            if (!std::isfinite(cxd) || !std::isfinite(cyd) || std::isnan(rd) || std::fabs(cxd) > kFarOutside ||
                std::fabs(cyd) > kFarOutside)
                continue;
            const qint64 cx = qint64(cxd), cy = qint64(cyd), radius = qint64(rd);
            const qint64 top = std::max<qint64>(cy - radius, 1), bottom = std::min<qint64>(cy + radius, H - 2);
            const qint64 left = std::max<qint64>(cx - radius, 1), right = std::min<qint64>(cx + radius, W - 2);
            for (qint64 r = top; r <= bottom; ++r) {
                for (qint64 c = left; c <= right; ++c) {
                    if ((c - cx) * (c - cx) + (r - cy) * (r - cy) > radius * radius) continue;
                    mask[size_t(r) * size_t(W) + size_t(c)] = 1;
                    box.left = std::min(box.left, int(c));
                    box.right = std::max(box.right, int(c));
                    box.top = std::min(box.top, int(r));
                    box.bottom = std::max(box.bottom, int(r));
                }
            }
        }
        if (box.isEmpty()) return image;
        const auto masked = [&](int c, int r) { return mask[size_t(r) * size_t(W) + size_t(c)] != 0; };

        // The box and its one-pixel margin hold every value the passes read (masked pixels are never
        // on the image's edge, so the margin stays inside).
        const int x0 = box.left - 1, y0 = box.top - 1;
        const int bw = box.right - box.left + 3, bh = box.bottom - box.top + 3;

        // Initial fill: the mean colour of the unbrushed pixels of that area.
        double sums[3] = {0, 0, 0};
        double count = 0;
        for (int r = y0; r < y0 + bh; ++r) {
            for (int c = x0; c < x0 + bw; ++c) {
                if (masked(c, r)) continue;
                const uchar* p = pixel(c, r);
                for (int k = 0; k < 3; ++k)
                    sums[k] += p[k];
                count += 1;
            }
        }
        if (count > 0) {
            uchar mean[3];
            for (int k = 0; k < 3; ++k)
                mean[k] = uchar(std::clamp(std::lround(sums[k] / count), 0L, 255L));
            for (int r = box.top; r <= box.bottom; ++r)
                for (int c = box.left; c <= box.right; ++c)
                    if (masked(c, r)) std::copy(mean, mean + 3, pixel(c, r));
        }

        // Relaxation in single precision, in place, so a pixel already sees this pass's new values
        // of its left and upper neighbours.
        const size_t planeSize = size_t(bw) * size_t(bh);
        std::vector<float> planes(planeSize * 3);
        for (int r = 0; r < bh; ++r) {
            for (int c = 0; c < bw; ++c) {
                const uchar* p = pixel(x0 + c, y0 + r);
                for (int k = 0; k < 3; ++k)
                    planes[size_t(k) * planeSize + size_t(r) * bw + c] = p[k];
            }
        }
        const int passes = std::min(std::max(iterations, kFewestIterations), kMostIterations);
        for (int pass = 0; pass < passes; ++pass) {
            for (int r = 1; r < bh - 1; ++r) {
                for (int c = 1; c < bw - 1; ++c) {
                    if (!masked(x0 + c, y0 + r)) continue;
                    for (int k = 0; k < 3; ++k) {
                        float* plane = planes.data() + size_t(k) * planeSize;
                        const size_t i = size_t(r) * bw + c;
                        plane[i] = (plane[i - 1] + plane[i + 1] + plane[i - bw] + plane[i + bw]) * 0.25f;
                    }
                }
            }
        }

        // Write back. Colour stays within alpha, so a brushed transparent area stays valid
        // premultiplied data (transparent, whatever colour flowed in).
        for (int r = box.top; r <= box.bottom; ++r) {
            for (int c = box.left; c <= box.right; ++c) {
                if (!masked(c, r)) continue;
                uchar* p = pixel(c, r);
                const size_t i = size_t(r - y0) * bw + (c - x0);
                for (int k = 0; k < 3; ++k)
                    p[k] = std::min(byteOf(planes[size_t(k) * planeSize + i]), p[3]);
            }
        }
        return buffer;
    } catch (const std::bad_alloc&) {
        return image;
    }
}
