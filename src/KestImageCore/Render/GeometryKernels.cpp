#include "KestImageCore/Render/GeometryKernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---- the plan --------------------------------------------------------------------------------------

GeometryPlan::GeometryPlan(QSize inputSize) : inputSize_(inputSize), size_(inputSize) {}

void GeometryPlan::compose(const std::array<double, 6>& s) {
    const std::array<double, 6> a = affine_;
    affine_ = {a[0] * s[0] + a[1] * s[3], a[0] * s[1] + a[1] * s[4], a[0] * s[2] + a[1] * s[5] + a[2],
               a[3] * s[0] + a[4] * s[3], a[3] * s[1] + a[4] * s[4], a[3] * s[2] + a[4] * s[5] + a[5]};
}

void GeometryPlan::flipHorizontal() { compose({-1, 0, double(size_.width()), 0, 1, 0}); }

void GeometryPlan::flipVertical() { compose({1, 0, 0, 0, -1, double(size_.height())}); }

void GeometryPlan::quarterTurnsClockwise(int turns) {
    const double w = size_.width();
    const double h = size_.height();
    switch (turns & 3) {
    case 1:  // result (u, v) shows input (v, h − u)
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
    default: break;
    }
}

double GeometryPlan::straighten(double degrees) {
    const double w = size_.width();
    const double h = size_.height();
    const double angle = degrees * std::numbers::pi / 180.0;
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
    compose({c / scale, s / scale, cx - (c * cx + s * cy) / scale, -s / scale, c / scale,
             cy - (-s * cx + c * cy) / scale});
    interpolate_ = true;
    return scale;
}

void GeometryPlan::crop(const PixelRect& rect) {
    compose({1, 0, double(rect.x), 0, 1, double(rect.y)});
    size_ = QSize(rect.width, rect.height);
}

bool GeometryPlan::isIdentity() const {
    return affine_ == std::array<double, 6>{1, 0, 0, 0, 1, 0} && size_ == inputSize_;
}

std::array<double, 2> GeometryPlan::map(double u, double v) const {
    return {affine_[0] * u + affine_[1] * v + affine_[2], affine_[3] * u + affine_[4] * v + affine_[5]};
}

// ---- the resampling stage --------------------------------------------------------------------------

namespace {

class AffineResample final : public RenderStage {
public:
    AffineResample(const std::array<double, 6>& affine, QSize size, bool interpolate)
        : a_(affine), size_(size), interpolate_(interpolate) {}

    QSize outputSize(QSize) const override { return size_; }

    PixelRect inputRect(const PixelRect& output, QSize) const override {
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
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

// ---- Lanczos doubling ------------------------------------------------------------------------------

namespace {

double lanczos(double x) {
    if (x == 0) return 1;
    if (std::fabs(x) >= LanczosUpscale2x::kLobes) return 0;
    const double px = std::numbers::pi * x;
    return LanczosUpscale2x::kLobes * std::sin(px) * std::sin(px / LanczosUpscale2x::kLobes) / (px * px);
}

// The first input tap of output pixel `o`.
inline int firstTap(int o) { return (o >> 1) - 3 + (o & 1); }

}  // namespace

LanczosUpscale2x::LanczosUpscale2x() {
    for (int phase = 0; phase < 2; ++phase) {
        // Output 2k + phase has its centre over input position k − 0.25 + 0.5 × phase.
        const double position = -0.25 + 0.5 * phase;
        const int start = -3 + phase;
        double sum = 0;
        for (int t = 0; t < 6; ++t) sum += lanczos(position - (start + t));
        for (int t = 0; t < 6; ++t)
            weights_[size_t(phase)][size_t(t)] = float(lanczos(position - (start + t)) / sum);
    }
}

QSize LanczosUpscale2x::outputSize(QSize inputSize) const { return inputSize * 2; }

PixelRect LanczosUpscale2x::inputRect(const PixelRect& output, QSize) const {
    const int x0 = firstTap(output.x);
    const int y0 = firstTap(output.y);
    return {x0, y0, firstTap(output.right() - 1) + 6 - x0, firstTap(output.bottom() - 1) + 6 - y0};
}

void LanczosUpscale2x::run(const TileView& input, const TileView& output, QSize, RenderScratch& scratch) const {
    const PixelRect middle{output.rect.x, input.rect.y, output.rect.width, input.rect.height};
    const RenderScratch::Buffer buffer =
        scratch.acquire(std::size_t(middle.width) * std::size_t(middle.height) * 4);
    const TileView temp = scratch.tile(buffer, middle);
    for (int y = middle.y; y < middle.bottom(); ++y) {
        float* dst = temp.row(y);
        for (int u = 0; u < middle.width; ++u) {
            const int o = middle.x + u;
            const std::array<float, 6>& w = weights_[size_t(o & 1)];
            const float* src = input.at(firstTap(o), y);
            for (int c = 0; c < 4; ++c) {
                float sum = 0;
                for (int t = 0; t < 6; ++t) sum += src[4 * t + c] * w[size_t(t)];
                dst[4 * u + c] = sum;
            }
        }
    }
    const std::size_t stride = temp.stride;
    for (int v = output.rect.y; v < output.rect.bottom(); ++v) {
        const std::array<float, 6>& w = weights_[size_t(v & 1)];
        const float* src = temp.row(firstTap(v));
        float* dst = output.row(v);
        for (int i = 0; i < output.rect.width * 4; ++i) {
            float sum = 0;
            for (int t = 0; t < 6; ++t) sum += src[std::size_t(t) * stride + std::size_t(i)] * w[size_t(t)];
            dst[i] = sum;
        }
    }
}
