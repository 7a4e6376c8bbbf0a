#pragma once
// The neighbourhood kernels of the render chain: noise reduction, unsharp masking and luminance
// sharpening. Each reads a margin of its input around every tile (the pipeline repeats edge pixels
// beyond the image), works on premultiplied RGBA floats and leaves alpha as it was.
//
// Threading: immutable after construction; `run` is safe from any thread (its temporaries come from
// the worker's scratch memory).
#include "KestImageCore/Render/RenderPipeline.h"

#include <vector>

namespace DetailKernels {
// A Gaussian blur of premultiplied RGBA with standard deviation `sigma`: fills `output` from `input`,
// which covers output.rect grown by blurMargin(sigma) on every side. Small radii are convolved
// exactly (to 3 sigma); large ones by three box passes of matching variance.
void gaussianBlur(const TileView& input, const TileView& output, float sigma, RenderScratch& scratch);
int blurMargin(float sigma);
// The box radii whose three passes approximate a Gaussian of this sigma.
std::vector<int> boxRadii(float sigma);
}  // namespace DetailKernels

// Smooths luminance noise below the noise level (a 3 × 3 blur of luma where the local detail is
// smaller than the level); detail above the level counts as edges and is sharpened by the sharpness.
class NoiseReduction final : public RenderStage {
public:
    static constexpr float kNeutralNoiseLevel = 0.0f;
    static constexpr float kDefaultSharpness = 0.4f;
    NoiseReduction(float noiseLevel, float sharpness);
    PixelRect inputRect(const PixelRect& output, QSize inputSize) const override;
    void run(const TileView& input, const TileView& output, QSize inputSize, RenderScratch& scratch) const override;

private:
    float noiseLevel_;
    float sharpness_;
};

// Adds intensity × (image − image blurred with the radius) to the colour channels.
class UnsharpMask final : public RenderStage {
public:
    static constexpr float kNeutralIntensity = 0.0f;
    static constexpr float kDefaultRadius = 2.5f;
    UnsharpMask(float radius, float intensity);
    PixelRect inputRect(const PixelRect& output, QSize inputSize) const override;
    void run(const TileView& input, const TileView& output, QSize inputSize, RenderScratch& scratch) const override;

private:
    float radius_;
    float intensity_;
};

// Sharpens the luminance detail only: sharpness × (luma − luma blurred) is added to all three
// colour channels alike, so hues and colour noise are left alone.
class SharpenLuminance final : public RenderStage {
public:
    static constexpr float kNeutralSharpness = 0.0f;
    static constexpr float kDefaultRadius = 1.69f;
    SharpenLuminance(float sharpness, float radius = kDefaultRadius);
    PixelRect inputRect(const PixelRect& output, QSize inputSize) const override;
    void run(const TileView& input, const TileView& output, QSize inputSize, RenderScratch& scratch) const override;

private:
    float sharpness_;
    float radius_;
    std::vector<float> weights_;  // the one-sided Gaussian of the luma blur, centre first
};
