#pragma once
// The six fixed photographic looks. Each is one recipe of the same four moves, in this order: a mix
// towards the luma grey (saturation), a per-channel gain and lift (the look's cast), an S-curve about
// mid-grey that keeps black and white in place (contrast), and the output range (faded blacks,
// softened whites). The recipes are in one table in PhotoEffect.cpp.
//
// Threading: immutable; `apply` is safe from any thread.
#include "KestImageCore/Render/RenderPipeline.h"

#include <array>

class PhotoEffect final : public ColourStep {
public:
    enum class Look {
        instant,  // vintage instant-film colour: warm, lifted, slightly faded
        chrome,   // exaggerated colour
        process,  // cool tones with strong contrast
        noir,     // black and white with strong contrast
        tonal,    // black and white with soft contrast
        fade,     // faded, muted colour
    };

    struct Recipe {
        float saturation = 1;                // 0 grey, 1 unchanged
        std::array<float, 3> gain{1, 1, 1};  // per channel
        std::array<float, 3> lift{0, 0, 0};  // added per channel after the gain
        float contrast = 1;                  // slope of the S-curve at mid-grey
        float black = 0;                     // output of input black
        float white = 1;                     // output of input white
    };

    explicit PhotoEffect(Look look);
    void apply(float* rgba, int count, const PixelRowPosition&) const override;

    static const Recipe& recipe(Look look);

private:
    Recipe recipe_;
    float curve_;  // strength of the S-curve term
};
