/*
 * Scales random noise through the render pipeline and recomputes the result with a slow
 * double-precision sum. referenceTaps lists the source pixels and weights behind one output
 * coordinate, and the test multiplies the row weights by the column weights over the same source.
 * The tiles are small, so an error where they join would show up as a difference too.
 */
#include "KestImageCore/Render/GeometryKernels.h"
#include "KestImageCore/Render/RenderPipeline.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// The reference: the separable Lanczos-3 sum in double precision, centres mapped edge to edge,
// edge pixels repeated, the kernel widened by the reduction when reducing.
double lanczos(double x) {
    // The formula is 0/0 here; its limit is 1.
    if (x == 0) return 1.0;
    if (std::fabs(x) >= 3) return 0.0;
    const double px = std::numbers::pi * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

std::vector<std::pair<int, double>> referenceTaps(int in, int out, int o) {
    const double ratio = double(out) / in;
    const double stretch = std::min(1.0, ratio);
    // Doubling 37 pixels to 74 puts output 0 at 0.5 / 2 - 0.5 = -0.25 with support 3, so the loop
    // visits -4 to 3. Weights beyond the support come out as zero.
    const double centre = (o + 0.5) / ratio - 0.5;
    const double support = 3 / stretch;
    std::vector<std::pair<int, double>> taps;
    double sum = 0;
    for (int i = int(std::floor(centre - support)); i <= int(std::ceil(centre + support)); ++i) {
        const double w = lanczos((centre - i) * stretch);
        // Clamping may list pixel 0 or in - 1 several times; the caller adds the weights up, which
        // repeats the edge.
        taps.push_back({std::clamp(i, 0, in - 1), w});
        sum += w;
    }
    for (auto& tap : taps)
        tap.second /= sum;
    return taps;
}

// Random opaque pixels: every tap's weight shows in the result.
QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator random(31);
    for (int y = 0; y < height; ++y) {
        uchar* p = image.scanLine(y);
        for (int i = 0; i < width * 4; ++i)
            p[i] = i % 4 == 3 ? 255 : uchar(random.bounded(256));
    }
    return image;
}

}  // namespace

TEST(LanczosScaleTest, IsTheLanczosThreeFilterAtAnyScaleAndTileSize) {
    const QImage source = noise(37, 23);
    for (const double scale : {1.536, 2.0, 0.5}) {
        RenderPipeline pipeline(source);
        pipeline.addStage(std::make_unique<LanczosScale>(scale));
        pipeline.setTileSize(16);  // tiles whose taps reach beyond the image and into their neighbours
        const QImage result = pipeline.run();
        // Halves round away from zero: at 0.5, 37 × 23 becomes 19 × 12, so the true ratio is out /
        // in, not the scale.
        const QSize size(int(std::round(37 * scale)), int(std::round(23 * scale)));
        ASSERT_EQ(result.size(), size) << scale;
        int largest = 0;
        for (int v = 0; v < size.height(); ++v) {
            for (int u = 0; u < size.width(); ++u) {
                for (int c = 0; c < 3; ++c) {
                    double value = 0;
                    for (const auto& [y, wy] : referenceTaps(23, size.height(), v))
                        for (const auto& [x, wx] : referenceTaps(37, size.width(), u))
                            value += wx * wy * source.constScanLine(y)[4 * x + c];
                    // Negative lobes can push the sum outside 0…255 near sharp changes.
                    const int expected = int(std::lround(std::clamp(value, 0.0, 255.0)));
                    largest = std::max(largest, std::abs(expected - int(result.constScanLine(v)[4 * u + c])));
                }
            }
        }
        EXPECT_LE(largest, 1) << scale;
    }
}
