#pragma once
// The last stage of a render for a view that is not at 1:1: resamples the finished image by a
// scale (a 24-MP edit shown at 50 %, or at 200 % for a close look). Each axis uses a triangle
// (tent) filter over the output pixel's footprint: bilinear when enlarging, and when reducing a
// tent as wide as the reduction, so that every input pixel counts and fine detail does not alias.
// Pixel centres stay aligned: output pixel o samples around input (o + 0.5) × input ÷ output − 0.5.
// The input is first limited to what the 8-bit result can hold, so a scaled view is the finished
// picture resized.
//
// Threading: immutable after construction; `run` is safe from any thread.
#include "KestImageCore/Render/RenderPipeline.h"

#include <QSize>
#include <optional>

class ViewScale final : public RenderStage {
public:
    // Scales from 1/64 to 16 (outside that range, or not a number, gives none).
    static constexpr double kSmallestScale = 1.0 / 64;
    static constexpr double kLargestScale = 16;

    // The size an image of `size` has at `scale` (each side rounded, at least 1), or none when the
    // scale is out of range or a side would not fit an int.
    static std::optional<QSize> scaledSize(QSize size, double scale);

    explicit ViewScale(QSize outputSize);
    QSize outputSize(QSize inputSize) const override;
    PixelRect inputRect(const PixelRect& output, QSize inputSize) const override;
    void run(const TileView& input, const TileView& output, QSize inputSize, RenderScratch& scratch) const override;

private:
    QSize outputSize_;
};
