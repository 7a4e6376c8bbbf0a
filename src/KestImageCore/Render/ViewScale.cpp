#include "KestImageCore/Render/ViewScale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The taps of one axis: output pixel `o` of `outputLength` reads input pixels first … first +
// count − 1 of an axis `inputLength` long.
struct AxisMap {
    double step = 1;    // input pixels per output pixel
    double radius = 1;  // half-width of the tent, in input pixels

    AxisMap(int inputLength, int outputLength)
        : step(double(inputLength) / double(outputLength)), radius(std::max(1.0, step)) {}
    double centre(int o) const { return (o + 0.5) * step - 0.5; }
    int first(int o) const { return int(std::floor(centre(o) - radius)) + 1; }
    int last(int o) const { return int(std::ceil(centre(o) + radius)) - 1; }
};

// The normalised tent weights of output pixels [start, start + length), packed `taps` per pixel.
void weightsFor(const AxisMap& axis, int start, int length, int taps, std::vector<int>& firsts,
                std::vector<float>& weights) {
    firsts.resize(std::size_t(length));
    weights.assign(std::size_t(length) * std::size_t(taps), 0.0f);
    for (int i = 0; i < length; ++i) {
        const int o = start + i;
        const double c = axis.centre(o);
        const int first = axis.first(o);
        firsts[std::size_t(i)] = first;
        double sum = 0;
        float* w = weights.data() + std::size_t(i) * std::size_t(taps);
        for (int t = 0; t < taps && first + t <= axis.last(o); ++t) {
            const double value = std::max(0.0, 1.0 - std::fabs(first + t - c) / axis.radius);
            w[t] = float(value);
            sum += value;
        }
        if (sum > 0)
            for (int t = 0; t < taps; ++t)
                w[t] = float(w[t] / sum);
    }
}

int tapsOf(const AxisMap& axis) {
    return int(std::ceil(2 * axis.radius)) + 1;
}

}  // namespace

std::optional<QSize> ViewScale::scaledSize(QSize size, double scale) {
    if (!(scale >= kSmallestScale && scale <= kLargestScale)) return std::nullopt;
    const double width = std::max(1.0, std::round(size.width() * scale));
    const double height = std::max(1.0, std::round(size.height() * scale));
    if (width > INT_MAX / 8 || height > INT_MAX / 8) return std::nullopt;
    return QSize(int(width), int(height));
}

ViewScale::ViewScale(QSize outputSize) : outputSize_(outputSize) {}

QSize ViewScale::outputSize(QSize) const {
    return outputSize_;
}

PixelRect ViewScale::inputRect(const PixelRect& output, QSize inputSize) const {
    const AxisMap across(inputSize.width(), outputSize_.width());
    const AxisMap down(inputSize.height(), outputSize_.height());
    const int x0 = across.first(output.x);
    const int y0 = down.first(output.y);
    return {x0, y0, across.last(output.right() - 1) - x0 + 1, down.last(output.bottom() - 1) - y0 + 1};
}

void ViewScale::run(const TileView& input, const TileView& output, QSize inputSize, RenderScratch& scratch) const {
    const AxisMap across(inputSize.width(), outputSize_.width());
    const AxisMap down(inputSize.height(), outputSize_.height());
    const int tapsAcross = tapsOf(across);
    const int tapsDown = tapsOf(down);
    std::vector<int> firsts;
    std::vector<float> weights;

    // Across first, into rows as tall as the input tile and as wide as the output tile.
    const PixelRect middle{output.rect.x, input.rect.y, output.rect.width, input.rect.height};
    const RenderScratch::Buffer buffer = scratch.acquire(std::size_t(middle.width) * std::size_t(middle.height) * 4);
    const TileView temp = scratch.tile(buffer, middle);
    weightsFor(across, middle.x, middle.width, tapsAcross, firsts, weights);
    const int inputRight = input.rect.right();
    for (int y = middle.y; y < middle.bottom(); ++y) {
        float* dst = temp.row(y);
        for (int u = 0; u < middle.width; ++u) {
            const int first = firsts[std::size_t(u)];
            const float* w = weights.data() + std::size_t(u) * std::size_t(tapsAcross);
            float sum[4] = {0, 0, 0, 0};
            const int count = std::min(tapsAcross, inputRight - first);
            const float* src = input.at(first, y);
            for (int t = 0; t < count; ++t) {
                const float* p = src + 4 * t;
                // Limited as the 8-bit result is (alpha to 0…1, colour to alpha, NaN to 0), so
                // that the view is the finished picture resized: a sharpening overshoot below
                // black must not darken its neighbours here when it would not in the result.
                const float a = p[3] > 0.0f ? std::min(p[3], 1.0f) : 0.0f;
                for (int c = 0; c < 3; ++c)
                    sum[c] += (p[c] > 0.0f ? std::min(p[c], a) : 0.0f) * w[t];
                sum[3] += a * w[t];
            }
            for (int c = 0; c < 4; ++c)
                dst[4 * u + c] = sum[c];
        }
    }

    weightsFor(down, output.rect.y, output.rect.height, tapsDown, firsts, weights);
    const int middleBottom = middle.bottom();
    for (int v = 0; v < output.rect.height; ++v) {
        const int first = firsts[std::size_t(v)];
        const float* w = weights.data() + std::size_t(v) * std::size_t(tapsDown);
        const int count = std::min(tapsDown, middleBottom - first);
        float* dst = output.row(output.rect.y + v);
        std::fill(dst, dst + std::size_t(output.rect.width) * 4, 0.0f);
        for (int t = 0; t < count; ++t) {
            const float* src = temp.row(first + t);
            const float weight = w[t];
            if (weight == 0.0f) continue;
            for (int i = 0; i < output.rect.width * 4; ++i)
                dst[i] += src[i] * weight;
        }
    }
}
