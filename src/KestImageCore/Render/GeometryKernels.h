#pragma once
// The geometric steps of the render chain. Flips, quarter turns, straightening and cropping are
// collected into one `GeometryPlan` (a map from result pixels back to the pixels before the first
// step, y down, pixel centres at +0.5) and run as one resampling stage: exact pixel copies while no
// straightening is involved, bilinear sampling otherwise. Enlarging is its own stage (Lanczos-3).
//
// Threading: immutable after construction; `run` is safe from any thread.
#include "KestImageCore/Render/RenderPipeline.h"

#include <QSize>
#include <array>
#include <memory>

class GeometryPlan {
public:
    explicit GeometryPlan(QSize inputSize);

    // Mirror left to right / top to bottom.
    void flipHorizontal();
    void flipVertical();
    // `turns` clockwise quarter turns on screen (0…3).
    void quarterTurnsClockwise(int turns);
    // Turns the picture by `degrees` clockwise about its centre and enlarges it by the returned
    // scale, just enough that the turned picture leaves no empty corner; the size stays.
    double straighten(double degrees);
    // Keeps `rect` (whole pixels, inside the current size).
    void crop(const PixelRect& rect);

    QSize size() const { return size_; }
    bool isIdentity() const;
    bool needsInterpolation() const { return interpolate_; }
    // Where the centre of result pixel (u, v) comes from, in input coordinates.
    std::array<double, 2> map(double u, double v) const;

    std::unique_ptr<RenderStage> makeStage() const;

private:
    // input = A × (u, v, 1): x = a[0]u + a[1]v + a[2], y = a[3]u + a[4]v + a[5].
    void compose(const std::array<double, 6>& step);
    std::array<double, 6> affine_{1, 0, 0, 0, 1, 0};
    QSize inputSize_;
    QSize size_;
    bool interpolate_ = false;
};

// Lanczos resampling (three lobes, separable) by a scale: the result is round(width × scale) ×
// round(height × scale) pixels (at least 1), the image's edges on the result's edges. When it
// reduces, the kernel is widened by the reduction, so it filters as well as resamples.
class LanczosScale : public RenderStage {
public:
    static constexpr int kLobes = 3;
    explicit LanczosScale(double scale);
    QSize outputSize(QSize inputSize) const override;
    PixelRect inputRect(const PixelRect& output, QSize inputSize) const override;
    void run(const TileView& input, const TileView& output, QSize inputSize, RenderScratch& scratch) const override;

private:
    double scale_;
};

// The editor's doubling: Lanczos-3 to twice the width and height.
class LanczosUpscale2x final : public LanczosScale {
public:
    LanczosUpscale2x() : LanczosScale(2.0) {}
};
