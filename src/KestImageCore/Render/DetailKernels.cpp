/*
 * Blurs tiles of four-float pixels and builds three image stages on that work. A stage's inputRect
 * says how far an output tile must be grown, and run then reads that margin without checking that
 * it is there. gaussianBlur picks between a direct convolution and repeated box passes by sigma,
 * and blurMargin makes the same choice, so margin and method agree. UnsharpMask blurs all channels
 * through gaussianBlur, while NoiseReduction and SharpenLuminance reduce the input to a plane of
 * luma, filter that and add the change to the colour channels. Intermediate tiles and planes come
 * from the RenderScratch passed in, and run changes no member.
 */
#include "KestImageCore/Render/DetailKernels.h"

#include "KestImageCore/Render/ColourKernels.h"

#include <algorithm>
#include <cmath>

namespace {

// Up to this sigma the blur is an exact convolution; above it, box passes are cheaper per pixel
// whatever the radius, and three of them are within a few per cent of the Gaussian.
constexpr float kLargestExactSigma = 4.0f;

// Taps on one side of the centre, reaching three sigmas and at least one pixel: sigma 4 gives 12,
// sigma 1.69 gives 6 (5.07 rounded up).
int exactRadius(float sigma) {
    return std::max(1, int(std::ceil(3.0f * sigma)));
}

// Half of a symmetric kernel, centre first, so weights[k] serves both the pixel k before and the
// pixel k after. Sigma must be above zero, or the centre term would divide zero by zero.
std::vector<float> gaussianWeights(float sigma, int radius) {
    std::vector<float> weights(size_t(radius) + 1);
    double sum = 0;
    for (int k = 0; k <= radius; ++k) {
        const double w = std::exp(-double(k) * k / (2.0 * double(sigma) * sigma));
        weights[size_t(k)] = float(w);
        // Off-centre weights count twice because they are applied on both sides. After the
        // division w[0] + 2 × (w[1] + … + w[radius]) is 1, which keeps flat areas at their value.
        sum += k == 0 ? w : 2 * w;
    }
    for (float& w : weights)
        w = float(w / sum);
    return weights;
}

// One horizontal box pass of radius r over four-float pixels: `out` gets columns
// [in.x + r, in.right − r) of the rows of `out.rect`.
void boxRows(const TileView& in, const TileView& out, int r) {
    const float norm = 1.0f / float(2 * r + 1);
    for (int y = out.rect.y; y < out.rect.bottom(); ++y) {
        // src starts r columns left of the output, so the window of output pixel x is src pixels x
        // to x + 2r. With r = 2, pixel 0 averages src pixels 0 to 4.
        const float* src = in.at(out.rect.x - r, y);
        float* dst = out.row(y);
        // The running sum makes the cost per pixel independent of r. It starts afresh on each row,
        // so rounding errors do not carry over from row to row.
        float sum[4] = {0, 0, 0, 0};
        for (int k = 0; k <= 2 * r; ++k)
            for (int c = 0; c < 4; ++c)
                sum[c] += src[4 * k + c];
        for (int x = 0; x < out.rect.width; ++x) {
            for (int c = 0; c < 4; ++c)
                dst[4 * x + c] = sum[c] * norm;
            // The window slides only if another pixel follows; after the last one, the incoming
            // column would lie beyond what the input has to cover.
            if (x + 1 < out.rect.width) {
                for (int c = 0; c < 4; ++c)
                    sum[c] += src[4 * (x + 2 * r + 1) + c] - src[4 * x + c];
            }
        }
    }
}

// One vertical box pass of radius r: `out` gets rows [in.y + r, in.bottom − r) of its columns.
void boxColumns(const TileView& in, const TileView& out, int r, std::vector<float>& sums) {
    const float norm = 1.0f / float(2 * r + 1);
    const int width = out.rect.width;
    // One running sum per channel and column, so whole rows are added and removed in memory order.
    // The caller owns the vector, which lets later passes reuse its storage.
    sums.assign(size_t(width) * 4, 0.0f);
    for (int k = -r; k <= r; ++k) {
        const float* src = in.at(out.rect.x, out.rect.y + k);
        for (int i = 0; i < width * 4; ++i)
            sums[size_t(i)] += src[i];
    }
    for (int y = out.rect.y; y < out.rect.bottom(); ++y) {
        float* dst = out.row(y);
        for (int i = 0; i < width * 4; ++i)
            dst[i] = sums[size_t(i)] * norm;
        // Moving down one row brings in row y + r + 1 and drops row y − r. After the last output
        // row the incoming row would lie outside the required input, hence the test.
        if (y + 1 < out.rect.bottom()) {
            const float* add = in.at(out.rect.x, y + r + 1);
            const float* remove = in.at(out.rect.x, y - r);
            for (int i = 0; i < width * 4; ++i)
                sums[size_t(i)] += add[i] - remove[i];
        }
    }
}

void exactBlur(const TileView& input, const TileView& output, float sigma, RenderScratch& scratch) {
    const int radius = exactRadius(sigma);
    const std::vector<float> w = gaussianWeights(sigma, radius);
    // The horizontal pass also covers radius rows above and below the output, because the vertical
    // pass reads them. It writes only the output's columns, but reads radius columns further on
    // both sides from the input.
    const PixelRect middle{output.rect.x, output.rect.y - radius, output.rect.width, output.rect.height + 2 * radius};
    const RenderScratch::Buffer buffer = scratch.acquire(std::size_t(middle.width) * std::size_t(middle.height) * 4);
    const TileView temp = scratch.tile(buffer, middle);
    using ColourKernels::Float4;
    using ColourKernels::load4;
    for (int y = middle.y; y < middle.bottom(); ++y) {
        const float* src = input.at(middle.x, y);
        float* dst = temp.row(y);
        for (int x = 0; x < middle.width; ++x) {
            // The four channels of a pixel at once.
            const float* centre = src + 4 * x;
            // Pixels at equal distance left and right share a weight, so they are added first and
            // multiplied once.
            Float4 sum = load4(centre) * w[0];
            for (int k = 1; k <= radius; ++k)
                sum += (load4(centre - 4 * k) + load4(centre + 4 * k)) * w[size_t(k)];
            __builtin_memcpy(dst + 4 * x, &sum, sizeof sum);
        }
    }
    // Vertical pass row by row, tap by tap, so the inner loop runs along contiguous memory.
    const std::size_t stride = temp.stride;
    const int values = output.rect.width * 4;
    for (int y = output.rect.y; y < output.rect.bottom(); ++y) {
        const float* centre = temp.row(y);
        float* dst = output.row(y);
        for (int i = 0; i < values; ++i)
            dst[i] = centre[i] * w[0];
        for (int k = 1; k <= radius; ++k) {
            // The stride is counted in floats, not bytes, as it is added to float pointers. At k =
            // radius these rows reach the first and last rows of temp.
            const float* above = centre - std::size_t(k) * stride;
            const float* below = centre + std::size_t(k) * stride;
            const float weight = w[size_t(k)];
            for (int i = 0; i < values; ++i)
                dst[i] += (above[i] + below[i]) * weight;
        }
    }
}

void boxBlur(const TileView& input, const TileView& output, float sigma, RenderScratch& scratch) {
    const std::vector<int> radii = DetailKernels::boxRadii(sigma);
    // The sum of the radii: every pass uses up its own radius of margin, so the input must extend
    // this far beyond the output.
    const int total = DetailKernels::blurMargin(sigma);
    // Two buffers large enough for the widest intermediate, used in turn.
    const PixelRect widest = output.rect.adjusted(total, total, total, total);
    const std::size_t floats = std::size_t(widest.width) * std::size_t(widest.height) * 4;
    const RenderScratch::Buffer first = scratch.acquire(floats);
    const RenderScratch::Buffer second = scratch.acquire(floats);
    const RenderScratch::Buffer* buffers[2] = {&first, &second};
    int next = 0;

    // The passes form a chain in which `current` is the result so far. With three radii the
    // horizontal passes write first, second, first, and the vertical ones second, first, output,
    // so no pass overwrites the tile it is reading.
    TileView current = input;
    int remaining = total;
    for (const int r : radii) {
        remaining -= r;
        // Columns shrink towards the output while all the margin rows are kept for the vertical
        // passes. With radii 4, 4 and 5 the side margin goes from 13 to 9, 5 and 0.
        const PixelRect rect{output.rect.x - remaining, widest.y, output.rect.width + 2 * remaining, widest.height};
        const TileView out = scratch.tile(*buffers[next], rect);
        boxRows(current, out, r);
        current = out;
        next ^= 1;
    }
    std::vector<float> sums;
    remaining = total;
    for (size_t i = 0; i < radii.size(); ++i) {
        const int r = radii[i];
        remaining -= r;
        const PixelRect rect{output.rect.x, output.rect.y - remaining, output.rect.width,
                             output.rect.height + 2 * remaining};
        // The last vertical pass writes straight to the output, which saves a copy; by then
        // `remaining` is 0 and rect equals output.rect.
        const TileView out = i + 1 == radii.size() ? output : scratch.tile(*buffers[next], rect);
        boxColumns(current, out, r, sums);
        current = out;
        next ^= 1;
    }
}

// Luma of premultiplied pixels over `rect` of `input`, as a plane of one float per pixel.
void lumaPlane(const TileView& input, const PixelRect& rect, float* plane) {
    for (int y = rect.y; y < rect.bottom(); ++y) {
        const float* src = input.at(rect.x, y);
        // Rows are packed without padding, so the plane's stride is rect.width and the caller must
        // provide width × height floats.
        float* dst = plane + std::size_t(y - rect.y) * std::size_t(rect.width);
        for (int x = 0; x < rect.width; ++x)
            dst[x] = ColourKernels::luma(src + 4 * x);
    }
}

}  // namespace

std::vector<int> DetailKernels::boxRadii(float sigma) {
    // Three box passes of widths wl (the first m) and wl + 2 whose variances sum to sigma².
    constexpr int passes = 3;
    const double s2 = double(sigma) * sigma;
    // A box of width w has variance (w² − 1) / 12, so this is the common width at which three
    // boxes would reach sigma², rounded down. For sigma 5 it is √101, giving 10.
    int lower = int(std::floor(std::sqrt(12.0 * s2 / passes + 1.0)));
    // Widths must be odd for a box to have a centre pixel; 10 becomes 9, and the wider boxes are
    // then 11.
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    // The number of narrow boxes that brings the summed variance closest to the target. For sigma
    // 5 the quotient is −60 / −40 = 1.5, rounded to 2, so the widths are 9, 9, 11 and the radii 4,
    // 4, 5.
    const int m = int(
        std::lround((12.0 * s2 - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) / (-4.0 * lower - 4.0)));
    std::vector<int> radii;
    for (int i = 0; i < passes; ++i)
        radii.push_back(((i < m ? lower : lower + 2) - 1) / 2);
    return radii;
}

// Must test the same threshold as gaussianBlur, since a margin for the other method could be too
// small for the reads. Sigma 4 needs 12 pixels by convolution, sigma 5 needs 13 by box passes.
int DetailKernels::blurMargin(float sigma) {
    if (sigma <= kLargestExactSigma) return exactRadius(sigma);
    int total = 0;
    for (const int r : boxRadii(sigma))
        total += r;
    return total;
}

void DetailKernels::gaussianBlur(const TileView& input, const TileView& output, float sigma, RenderScratch& scratch) {
    if (sigma <= kLargestExactSigma)
        exactBlur(input, output, sigma, scratch);
    else
        boxBlur(input, output, sigma, scratch);
}

// ---- noise reduction -------------------------------------------------------------------------------

NoiseReduction::NoiseReduction(float noiseLevel, float sharpness)
    : noiseLevel_(std::max(noiseLevel, 0.0f)), sharpness_(sharpness) {}

PixelRect NoiseReduction::inputRect(const PixelRect& output, QSize) const {
    return output.adjusted(1, 1, 1, 1);
}

void NoiseReduction::run(const TileView& input, const TileView& output, QSize, RenderScratch& scratch) const {
    const PixelRect& in = input.rect;
    // The plane covers the whole input, margin included, because the 3 × 3 filter reads neighbours
    // outside the output tile.
    const RenderScratch::Buffer buffer = scratch.acquire(std::size_t(in.width) * std::size_t(in.height));
    float* plane = buffer.data();
    lumaPlane(input, in, plane);
    const std::size_t stride = std::size_t(in.width);
    const float inverseLevel = noiseLevel_ > 0.0f ? 1.0f / noiseLevel_ : 0.0f;
    for (int y = output.rect.y; y < output.rect.bottom(); ++y) {
        const float* src = input.at(output.rect.x, y);
        float* dst = output.row(y);
        // Translates from image coordinates to the plane, whose first value belongs to the input's
        // top left pixel. With a margin of one, the output starts one row down and one column in.
        const float* centre = plane + std::size_t(y - in.y) * stride + std::size_t(output.rect.x - in.x);
        for (int x = 0; x < output.rect.width; ++x) {
            const float* c = centre + x;
            const float* up = c - stride;
            const float* down = c + stride;
            // 1-2-1 weights: the gentlest 3 × 3 low-pass.
            const float smooth =
                (up[-1] + up[1] + down[-1] + down[1] + 2.0f * (up[0] + down[0] + c[-1] + c[1]) + 4.0f * c[0]) *
                (1.0f / 16.0f);
            const float detail = c[0] - smooth;
            // 1 for detail well below the level (noise), falling to 0 at the level (an edge).
            const float noise = ColourKernels::clamp01(1.0f - std::fabs(detail) * inverseLevel);
            // Blends between removing the detail and amplifying it. With level 0.1 and sharpness
            // 0.4, a detail of 0.025 has noise 0.75 and delta −0.01625, mostly smoothed away; a
            // detail of 0.2 has noise 0 and delta +0.08.
            const float delta = -detail * noise + sharpness_ * detail * (1.0f - noise);
            const float* p = src + 4 * x;
            float* q = dst + 4 * x;
            // The change is scaled by alpha to suit premultiplied colour: an opaque pixel takes it
            // in full and a fully transparent one stays as it is.
            q[0] = p[0] + delta * p[3];
            q[1] = p[1] + delta * p[3];
            q[2] = p[2] + delta * p[3];
            q[3] = p[3];
        }
    }
}

// ---- unsharp mask ----------------------------------------------------------------------------------

UnsharpMask::UnsharpMask(float radius, float intensity) : radius_(std::max(radius, 0.1f)), intensity_(intensity) {}

PixelRect UnsharpMask::inputRect(const PixelRect& output, QSize) const {
    // Asks blurMargin rather than taking three sigmas, because run goes through gaussianBlur,
    // whose reach depends on the method chosen. A radius of 2.5 gives 8 pixels.
    const int m = DetailKernels::blurMargin(radius_);
    return output.adjusted(m, m, m, m);
}

void UnsharpMask::run(const TileView& input, const TileView& output, QSize, RenderScratch& scratch) const {
    // The blur goes straight into the output tile, which is then turned into the sharpened image.
    DetailKernels::gaussianBlur(input, output, radius_, scratch);
    for (int y = output.rect.y; y < output.rect.bottom(); ++y) {
        const float* src = input.at(output.rect.x, y);
        float* dst = output.row(y);
        for (int x = 0; x < output.rect.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const float original = src[4 * x + c];
                // dst still holds the blurred value here and is replaced by the result, so input
                // and output must not share memory. With original 0.6, blurred 0.5 and intensity
                // 0.5 the result is 0.65.
                dst[4 * x + c] = original + intensity_ * (original - dst[4 * x + c]);
            }
            // The blur also spread alpha into the output, so the source's alpha is put back.
            dst[4 * x + 3] = src[4 * x + 3];
        }
    }
}

// ---- luminance sharpening --------------------------------------------------------------------------

SharpenLuminance::SharpenLuminance(float sharpness, float radius)
    : sharpness_(sharpness),
      radius_(std::max(radius, 0.1f)),
      weights_(gaussianWeights(radius_, exactRadius(radius_))) {}

PixelRect SharpenLuminance::inputRect(const PixelRect& output, QSize) const {
    // This stage convolves directly whatever its radius and never uses box passes, so the margin
    // is exactRadius and not blurMargin.
    const int m = exactRadius(radius_);
    return output.adjusted(m, m, m, m);
}

void SharpenLuminance::run(const TileView& input, const TileView& output, QSize, RenderScratch& scratch) const {
    // The same call sized weights_ in the constructor, so weights_[radius] is the last element;
    // the two must change together.
    const int radius = exactRadius(radius_);
    const PixelRect& in = input.rect;
    const std::size_t stride = std::size_t(in.width);
    const RenderScratch::Buffer lumaBuffer = scratch.acquire(std::size_t(in.width) * std::size_t(in.height));
    float* luma = lumaBuffer.data();
    lumaPlane(input, in, luma);
    // Horizontal pass over every input row, only for the output's columns.
    const std::size_t width = std::size_t(output.rect.width);
    // Holds the horizontally blurred luma for all input rows, since the vertical pass needs the
    // margin rows too, but is only as wide as the output.
    const RenderScratch::Buffer rowBuffer = scratch.acquire(width * std::size_t(in.height));
    float* rows = rowBuffer.data();
    const int offsetX = output.rect.x - in.x;
    for (int y = 0; y < in.height; ++y) {
        const float* src = luma + std::size_t(y) * stride + std::size_t(offsetX);
        float* dst = rows + std::size_t(y) * width;
        for (std::size_t x = 0; x < width; ++x) {
            float sum = src[x] * weights_[0];
            // The left index is signed because x − k is negative near the left edge, where it
            // reaches into the margin columns before src; an unsigned difference would wrap.
            for (int k = 1; k <= radius; ++k)
                sum += (src[std::ptrdiff_t(x) - k] + src[x + std::size_t(k)]) * weights_[size_t(k)];
            dst[x] = sum;
        }
    }
    // The vertical pass tap by tap over a row, so its inner loop runs along contiguous memory.
    const RenderScratch::Buffer blurBuffer = scratch.acquire(width);
    // A single row is enough, as an output row is finished before the next one begins.
    float* blurred = blurBuffer.data();
    for (int y = output.rect.y; y < output.rect.bottom(); ++y) {
        const std::size_t row = std::size_t(y - in.y);
        const float* centre = rows + row * width;
        // The unblurred luma is read from the full-width plane and the blurred one from the
        // narrower rows, hence the two strides and the column offset used only here.
        const float* original = luma + row * stride + std::size_t(offsetX);
        const float* src = input.at(output.rect.x, y);
        float* dst = output.row(y);
        for (std::size_t x = 0; x < width; ++x)
            blurred[x] = centre[x] * weights_[0];
        for (int k = 1; k <= radius; ++k) {
            const float* above = centre - std::size_t(k) * width;
            const float* below = centre + std::size_t(k) * width;
            const float weight = weights_[size_t(k)];
            for (std::size_t x = 0; x < width; ++x)
                blurred[x] += (above[x] + below[x]) * weight;
        }
        for (std::size_t x = 0; x < width; ++x) {
            // Positive where a pixel is brighter than its surroundings and negative where it is
            // darker, so contrast grows on both sides of an edge. Luma 0.5 against a blurred 0.4
            // at sharpness 0.5 adds 0.05 to the three colour channels.
            const float delta = sharpness_ * (original[x] - blurred[x]);
            const float* p = src + 4 * x;
            float* q = dst + 4 * x;
            q[0] = p[0] + delta;
            q[1] = p[1] + delta;
            q[2] = p[2] + delta;
            q[3] = p[3];
        }
    }
}
