/*
 * Turns result pixels back into input pixels in two ways. GeometryPlan multiplies its steps into
 * one affine matrix while following the picture's size, and makeStage hands both to
 * AffineResample, which copies pixels or, after a straighten, blends four neighbours. LanczosScale
 * resizes by separable filtering, with Axis supplying the taps and weights of one direction. Both
 * stages first tell the pipeline through inputRect which input pixels a tile needs, then run reads
 * just those, so the two methods must agree on every tap. The plan's steps depend on their order,
 * since each uses the size the previous one left.
 */
#include "KestImageCore/Render/GeometryKernels.h"

#include "KestImageCore/Render/ColourKernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---- the plan --------------------------------------------------------------------------------------

GeometryPlan::GeometryPlan(QSize inputSize) : inputSize_(inputSize), size_(inputSize) {}

// Right-multiplies the matrix, A × S: a later step lies nearer the result, so its map is applied
// to (u, v) first and the earlier steps follow. Swapping the factors would run the steps in
// reverse.
void GeometryPlan::compose(const std::array<double, 6>& s) {
    const std::array<double, 6> a = affine_;
    affine_ = {a[0] * s[0] + a[1] * s[3], a[0] * s[1] + a[1] * s[4], a[0] * s[2] + a[1] * s[5] + a[2],
               a[3] * s[0] + a[4] * s[3], a[3] * s[1] + a[4] * s[4], a[3] * s[2] + a[4] * s[5] + a[5]};
}

void GeometryPlan::flipHorizontal() {
    // Result u reads input w − u. With w = 100 the centre of column 0, at 0.5, reads 99.5, the
    // centre of column 99, so no half-pixel correction is needed.
    compose({-1, 0, double(size_.width()), 0, 1, 0});
}

void GeometryPlan::flipVertical() {
    compose({1, 0, 0, 0, -1, double(size_.height())});
}

// The mask reduces any count to 0…3, negative ones included: −1 acts as 3. Width and height are
// taken before size_ is transposed, because the step's map needs the size before the turn.
void GeometryPlan::quarterTurnsClockwise(int turns) {
    const double w = size_.width();
    const double h = size_.height();
    switch (turns & 3) {
        case 1:  // result (u, v) shows input (v, h − u)
            // For a 4 × 2 input the result's first pixel centre (0.5, 0.5) reads (0.5, 1.5): the
            // bottom left pixel moves to the top left.
            compose({0, 1, 0, -1, 0, h});
            size_ = size_.transposed();
            break;
        case 2:
            compose({-1, 0, w, 0, -1, h});
            break;
        case 3:  // result (u, v) shows input (w − v, u)
            compose({0, -1, w, 1, 0, 0});
            size_ = size_.transposed();
            break;
        default:
            break;
    }
}

double GeometryPlan::straighten(double degrees) {
    const double w = size_.width();
    const double h = size_.height();
    const double angle = degrees * std::numbers::pi / 180.0;
    // At 10 degrees a 400 × 300 picture gives about 446 / 400 = 1.115 across and 365 / 300 = 1.216
    // down, so the scale is about 1.216. The absolute values make both directions of turn need the
    // same enlargement.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double ac = std::fabs(c);
    const double as = std::fabs(s);
    // The turned picture's bounding box over the original, per axis: the larger ratio is the
    // enlargement that fills every corner.
    const double scale = std::max((ac * w + as * h) / std::max(w, 1.0), (as * w + ac * h) / (h < 1 ? 1.0 : h));
    const double cx = w / 2;
    const double cy = h / 2;
    // Result q comes from p = R(−angle)(q − C) / scale + C, where R(angle) turns clockwise on a
    // y-down screen.
    compose(
        {c / scale, s / scale, cx - (c * cx + s * cy) / scale, -s / scale, c / scale, cy - (-s * cx + c * cy) / scale});
    // Set even for an angle of 0, and kept by all later steps, since one straightened step makes
    // the whole combined map fall between pixel centres.
    interpolate_ = true;
    return scale;
}

void GeometryPlan::crop(const PixelRect& rect) {
    // Only the origin enters the matrix; the extent goes into size_. The rectangle is in
    // coordinates of the picture as the earlier steps left it, and it is not clipped here.
    compose({1, 0, double(rect.x), 0, 1, double(rect.y)});
    size_ = QSize(rect.width, rect.height);
}

bool GeometryPlan::isIdentity() const {
    // Exact comparison works for flips, turns and crops because their whole-number terms cancel
    // without rounding, as in two equal flips. The size is compared too: a crop from the origin
    // leaves the matrix unchanged but still removes pixels.
    return affine_ == std::array<double, 6>{1, 0, 0, 0, 1, 0} && size_ == inputSize_;
}

// Uses the coordinates as given and adds no half pixel: for the centre of pixel (3, 0) pass (3.5,
// 0.5).
std::array<double, 2> GeometryPlan::map(double u, double v) const {
    return {affine_[0] * u + affine_[1] * v + affine_[2], affine_[3] * u + affine_[4] * v + affine_[5]};
}

// ---- the resampling stage --------------------------------------------------------------------------

namespace {

// Holds its own copy of the map and size. The size handed in by the pipeline is ignored, because
// the plan already worked out the result's size from the input size it was built with.
class AffineResample final : public RenderStage {
public:
    AffineResample(const std::array<double, 6>& affine, QSize size, bool interpolate)
        : a_(affine), size_(size), interpolate_(interpolate) {}

    QSize outputSize(QSize) const override { return size_; }

    PixelRect inputRect(const PixelRect& output, QSize) const override {
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        // An affine map takes its extremes at the corners of a rectangle, so mapping the centres
        // of the four corner pixels bounds the reads of the whole tile, turned or mirrored.
        for (const double u : {output.x + 0.5, output.right() - 0.5}) {
            for (const double v : {output.y + 0.5, output.bottom() - 0.5}) {
                const double x = a_[0] * u + a_[1] * v + a_[2];
                const double y = a_[3] * u + a_[4] * v + a_[5];
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
        if (interpolate_) {
            // Bilinear sampling reads the pixel at floor(x − 0.5) and the next one. For x = 10.2
            // these are 9 and 10, hence the exclusive end at floor + 2; the copying case below
            // needs one pixel and ends at floor + 1.
            const int x0 = int(std::floor(minX - 0.5));
            const int y0 = int(std::floor(minY - 0.5));
            return {x0, y0, int(std::floor(maxX - 0.5)) + 2 - x0, int(std::floor(maxY - 0.5)) + 2 - y0};
        }
        const int x0 = int(std::floor(minX));
        const int y0 = int(std::floor(minY));
        return {x0, y0, int(std::floor(maxX)) + 1 - x0, int(std::floor(maxY)) + 1 - y0};
    }

    void run(const TileView& input, const TileView& output, QSize, RenderScratch&) const override {
        const PixelRect& in = input.rect;
        for (int v = output.rect.y; v < output.rect.bottom(); ++v) {
            float* dst = output.row(v);
            // Each row starts from a fresh product and then adds the matrix column per pixel, so
            // rounding from the additions does not build up from row to row. The clamps below keep
            // reads inside the tile.
            double x = a_[0] * (output.rect.x + 0.5) + a_[1] * (v + 0.5) + a_[2];
            double y = a_[3] * (output.rect.x + 0.5) + a_[4] * (v + 0.5) + a_[5];
            for (int u = 0; u < output.rect.width; ++u, x += a_[0], y += a_[3]) {
                float* q = dst + 4 * u;
                if (!interpolate_) {
                    const int ix = std::clamp(int(std::floor(x)), in.x, in.right() - 1);
                    const int iy = std::clamp(int(std::floor(y)), in.y, in.bottom() - 1);
                    const float* p = input.at(ix, iy);
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                    q[3] = p[3];
                    continue;
                }
                const double fx = x - 0.5;
                const double fy = y - 0.5;
                const double floorX = std::floor(fx);
                const double floorY = std::floor(fy);
                // For x = 10.2, fx is 9.7: pixel 9 gets weight 0.3 and pixel 10 gets 0.7.
                const float wx = float(fx - floorX);
                const float wy = float(fy - floorY);
                const int x0 = std::clamp(int(floorX), in.x, in.right() - 1);
                const int y0 = std::clamp(int(floorY), in.y, in.bottom() - 1);
                const int x1 = std::min(x0 + 1, in.right() - 1);
                const int y1 = std::min(y0 + 1, in.bottom() - 1);
                const float* p00 = input.at(x0, y0);
                const float* p10 = input.at(x1, y0);
                const float* p01 = input.at(x0, y1);
                const float* p11 = input.at(x1, y1);
                for (int c = 0; c < 4; ++c) {
                    const float top = p00[c] + (p10[c] - p00[c]) * wx;
                    const float bottom = p01[c] + (p11[c] - p01[c]) * wx;
                    q[c] = top + (bottom - top) * wy;
                }
            }
        }
    }

private:
    std::array<double, 6> a_;
    QSize size_;
    bool interpolate_;
};

}  // namespace

std::unique_ptr<RenderStage> GeometryPlan::makeStage() const {
    return std::make_unique<AffineResample>(affine_, size_, interpolate_);
}

// ---- Lanczos resampling ----------------------------------------------------------------------------

namespace {

// The sinc times its wider window. Zero is handled apart because the formula would divide 0 by 0;
// at x = 0.5 it gives about 0.608.
double lanczos(double x) {
    if (x == 0) return 1;
    if (std::fabs(x) >= LanczosScale::kLobes) return 0;
    const double px = std::numbers::pi * x;
    return LanczosScale::kLobes * std::sin(px) * std::sin(px / LanczosScale::kLobes) / (px * px);
}

// Limits the value while it is still a double, so the conversion to int cannot overflow. A length
// of 3 at scale 0.1 rounds to 0 and becomes 1.
int scaledLength(int length, double scale) {
    const double target = std::round(double(length) * scale);
    return int(std::clamp(target, 1.0, double(1 << 30)));
}

// One axis of the resampling: output o has its centre over input (o + 0.5) / s − 0.5, where s is
// the ratio of the lengths (so edges meet edges whatever the rounding of the length).
struct Axis {
    double ratio;    // output length / input length
    // Enlarging keeps three input pixels each side, thus 6 taps; halving widens it to 6 pixels and
    // 12 taps.
    double support;  // half-width of the kernel in input pixels
    int count;       // taps per output pixel

    Axis(int inputLength, int outputLength)
        : ratio(double(outputLength) / double(std::max(inputLength, 1))),
          support(LanczosScale::kLobes * std::max(1.0, 1.0 / ratio)),
          count(int(std::ceil(2.0 * support))) {}

    // Here pixel centres lie on whole numbers, unlike the plan's +0.5. When doubling, output 0 has
    // its centre at −0.25, and first gives −3, so its taps are −3…2.
    double centre(int o) const { return (o + 0.5) / ratio - 0.5; }
    int first(int o) const { return int(std::floor(centre(o) - support)) + 1; }

    // The weights of outputs [from, from + n) into `weights` (count per output), normalised to 1.
    void fill(int from, int n, float* weights) const {
        // When reducing, distances are shrunk to fit the widened kernel: at half size a tap 6
        // pixels away is evaluated at 3, where the kernel ends.
        const double stretch = std::min(1.0, ratio);
        for (int k = 0; k < n; ++k) {
            const int o = from + k;
            const double x = centre(o);
            const int start = first(o);
            float* w = weights + std::size_t(k) * std::size_t(count);
            // The sampled weights do not add up to exactly 1, and the sum varies with the tap
            // positions. Dividing by it keeps flat areas flat instead of rippled.
            double sum = 0;
            for (int t = 0; t < count; ++t)
                sum += lanczos((x - (start + t)) * stretch);
            for (int t = 0; t < count; ++t)
                w[t] = float(lanczos((x - (start + t)) * stretch) / (sum != 0 ? sum : 1));
        }
    }
};

using Float4 = ColourKernels::Float4;

// Horizontal pass of one row: `count` taps per output pixel, four channels at once.
template <int Count>
void resampleRow(const float* src, float* dst, int width, const float* first, const float* weights, int count) {
    // A positive Count fixes the number of taps at compile time for the common case; 0 takes it
    // from the argument.
    const int n = Count > 0 ? Count : count;
    for (int u = 0; u < width; ++u) {
        const float* p = src + std::size_t(int(first[u])) * 4;
        const float* w = weights + std::size_t(u) * std::size_t(n);
        Float4 sum = ColourKernels::load4(p) * w[0];
        for (int t = 1; t < n; ++t)
            sum += ColourKernels::load4(p + 4 * t) * w[t];
        __builtin_memcpy(dst + 4 * u, &sum, sizeof sum);
    }
}

}  // namespace

LanczosScale::LanczosScale(double scale) : scale_(std::isfinite(scale) && scale > 0 ? scale : 1.0) {}

QSize LanczosScale::outputSize(QSize inputSize) const {
    return {scaledLength(inputSize.width(), scale_), scaledLength(inputSize.height(), scale_)};
}

PixelRect LanczosScale::inputRect(const PixelRect& output, QSize inputSize) const {
    const QSize size = outputSize(inputSize);
    const Axis across(inputSize.width(), size.width());
    const Axis down(inputSize.height(), size.height());
    // Tap starts rise with the output position, so the first and last outputs bound the tile.
    // Doubling 100 columns needs −3…102; the pipeline fills what lies outside the image with
    // repeated edge pixels.
    const int x0 = across.first(output.x);
    const int y0 = down.first(output.y);
    return {x0, y0, across.first(output.right() - 1) + across.count - x0,
            down.first(output.bottom() - 1) + down.count - y0};
}

void LanczosScale::run(const TileView& input, const TileView& output, QSize inputSize, RenderScratch& scratch) const {
    const QSize size = outputSize(inputSize);
    const Axis across(inputSize.width(), size.width());
    const Axis down(inputSize.height(), size.height());
    const PixelRect& out = output.rect;

    // The filters of this tile's columns and rows; the first taps are relative to the input tile.
    const RenderScratch::Buffer columnWeights = scratch.acquire(std::size_t(out.width) * std::size_t(across.count));
    const RenderScratch::Buffer rowWeights = scratch.acquire(std::size_t(out.height) * std::size_t(down.count));
    across.fill(out.x, out.width, columnWeights.data());
    down.fill(out.y, out.height, rowWeights.data());
    // First taps relative to the input tile, as floats (exact for any tile's offsets) so that they
    // share the scratch memory: no pixel work allocates.
    const RenderScratch::Buffer firstBuffer = scratch.acquire(std::size_t(out.width));
    float* firstColumn = firstBuffer.data();
    for (int u = 0; u < out.width; ++u)
        firstColumn[u] = float(across.first(out.x + u) - input.rect.x);

    // Output columns by input rows: filtering across first, then down, costs 6 + 6 taps per pixel
    // when doubling instead of 36, plus the extra rows above and below.
    const PixelRect middle{out.x, input.rect.y, out.width, input.rect.height};
    const RenderScratch::Buffer buffer = scratch.acquire(std::size_t(middle.width) * std::size_t(middle.height) * 4);
    const TileView temp = scratch.tile(buffer, middle);
    for (int y = middle.y; y < middle.bottom(); ++y) {
        const float* src = input.row(y);
        // Every enlargement and an unchanged size have exactly 6 taps; reductions have more.
        if (across.count == 6)
            resampleRow<6>(src, temp.row(y), out.width, firstColumn, columnWeights.data(), 6);
        else
            resampleRow<0>(src, temp.row(y), out.width, firstColumn, columnWeights.data(), across.count);
    }
    const std::size_t stride = temp.stride;
    const int values = out.width * 4;
    for (int v = 0; v < out.height; ++v) {
        const float* w = rowWeights.data() + std::size_t(v) * std::size_t(down.count);
        // The view takes rows in image coordinates, so this first tap is not shifted, unlike those
        // in firstColumn.
        const float* src = temp.row(down.first(out.y + v));
        float* dst = output.row(out.y + v);
        // The first tap assigns instead of adding, because the output buffer is uninitialised. The
        // kernel's negative lobes can leave values below 0 or above 1, and nothing here limits
        // them.
        for (int i = 0; i < values; ++i)
            dst[i] = src[i] * w[0];
        for (int t = 1; t < down.count; ++t) {
            const float* line = src + std::size_t(t) * stride;
            const float weight = w[t];
            for (int i = 0; i < values; ++i)
                dst[i] += line[i] * weight;
        }
    }
}
