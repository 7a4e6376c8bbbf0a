/*
 * Derives a correction from an image and then applies it to rows of RGBA floats. analyse samples
 * the image on a grid into a luma histogram and a chroma sum, and turns these into levels, gamma
 * and vibrance. The constructor builds the gamma and vibrance steps from those values, and apply
 * runs the stretch, then gamma, then vibrance. That order matters, because the gamma is worked out
 * from the median as it lies after the stretch.
 */
#include "KestImageCore/Render/AutoEnhancement.h"

#include "KestImageCore/Render/ColourKernels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kBins = 1024;
constexpr double kSampleBudget = 65536;
// A median within this band is left alone; outside it, it is moved towards the band.
constexpr float kMedianBandLow = 0.4f;
constexpr float kMedianBandHigh = 0.6f;
// Black and white points this close to the ends are not worth a stretch.
constexpr float kEndTolerance = 0.01f;
constexpr float kVibrancePerChroma = 1.5f;
// Mostly transparent pixels say nothing about the picture.
constexpr int kSmallestCountedAlpha = 16;

}  // namespace

AutoEnhancement::Parameters AutoEnhancement::analyse(const QImage& image) {
    Parameters result;
    if (image.isNull() || image.width() < 1 || image.height() < 1) return result;
    const double pixels = double(image.width()) * double(image.height());
    // For 4000 × 3000 pixels, 12,000,000 / 65536 is about 183, its root 13.5, so every 14th pixel
    // is read each way, 286 × 214 samples.
    const int step = std::max(1, int(std::ceil(std::sqrt(pixels / kSampleBudget))));
    const bool direct = image.format() == QImage::Format_RGBA8888_Premultiplied;

    std::array<double, kBins> histogram{};
    double count = 0;
    double chroma = 0;
    for (int y = step / 2; y < image.height(); y += step) {
        const uchar* line = direct ? image.constScanLine(y) : nullptr;
        for (int x = step / 2; x < image.width(); x += step) {
            float rgb[3];
            int alpha;
            if (direct) {
                const uchar* p = line + 4 * x;
                alpha = p[3];
                // Undoes the premultiplication and the byte scale together: byte 64 at alpha 128
                // gives 0.5. The test avoids dividing by zero.
                const float inverse = alpha > 0 ? 1.0f / float(alpha) : 0.0f;
                for (int c = 0; c < 3; ++c)
                    rgb[c] = std::min(1.0f, float(p[c]) * inverse);
            } else {
                const QColor colour = image.pixelColor(x, y);
                alpha = colour.alpha();
                rgb[0] = float(colour.redF());
                rgb[1] = float(colour.greenF());
                rgb[2] = float(colour.blueF());
            }
            if (alpha < kSmallestCountedAlpha) continue;
            const float l = ColourKernels::clamp01(ColourKernels::luma(rgb));
            // Luma 1 would land in bin 1024, so it is put in the last bin.
            histogram[size_t(std::min(kBins - 1, int(l * kBins)))] += 1;
            chroma += std::max(rgb[0], std::max(rgb[1], rgb[2])) - std::min(rgb[0], std::min(rgb[1], rgb[2]));
            count += 1;
        }
    }
    // With no counted pixel the neutral parameters are returned, and the divisions by count below
    // are never reached.
    if (count < 1) return result;

    const auto percentile = [&](double fraction) {
        double seen = 0;
        for (int i = 0; i < kBins; ++i) {
            seen += histogram[size_t(i)];
            if (seen >= fraction * count) return (float(i) + 0.5f) / float(kBins);
        }
        return 1.0f;
    };
    // The two limits leave at least 0.6 between the points, whatever the histogram holds.
    float black = std::min(percentile(kBlackPercentile), kLargestBlackPoint);
    float white = std::max(percentile(kWhitePercentile), kSmallestWhitePoint);
    if (black < kEndTolerance) black = 0;
    if (white > 1.0f - kEndTolerance) white = 1;
    if (white - black < 1.0f / kLargestStretch) {
        const float half = 0.5f / kLargestStretch;
        const float middle = std::clamp((black + white) / 2, half, 1.0f - half);
        black = middle - half;
        white = middle + half;
    }
    result.black = black;
    result.white = white;

    // The clamp keeps both logarithms finite and the divisor, log(median), away from zero.
    const float median = std::clamp((percentile(0.5) - black) / (white - black), 0.05f, 0.95f);
    const float target = std::clamp(median, kMedianBandLow, kMedianBandHigh);
    if (target != median) {
        // median^full equals target. A median of 0.25 has target 0.4, so full is 0.66, softened to
        // 0.83, which brings the median to about 0.32.
        const float full = std::log(target) / std::log(median);
        result.gamma = std::clamp(1.0f + kGammaSoftening * (full - 1.0f), kSmallestGamma, kLargestGamma);
    }
    const float meanChroma = float(chroma / count);
    if (meanChroma < kDullChroma)
        result.vibrance = std::min(kLargestVibrance, (kDullChroma - meanChroma) * kVibrancePerChroma);
    return result;
}

AutoEnhancement::AutoEnhancement(const Parameters& parameters)
    : parameters_(parameters), gamma_(parameters.gamma), vibrance_(parameters.vibrance) {}

void AutoEnhancement::apply(float* px, int count, const PixelRowPosition& position) const {
    const Parameters& p = parameters_;
    const float scale = 1.0f / std::max(p.white - p.black, 1e-3f);
    for (int i = 0; i < count; ++i) {
        float* q = px + 4 * i;
        for (int c = 0; c < 3; ++c) {
            // Input darker than the black point turns negative and is passed on unclamped.
            q[c] = (q[c] - p.black) * scale;
        }
    }
    if (p.gamma != 1.0f) gamma_.apply(px, count, position);
    if (p.vibrance != 0.0f) vibrance_.apply(px, count, position);
}
