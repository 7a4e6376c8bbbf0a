#include "KestImageCore/Render/PhotoEffect.h"

#include "KestImageCore/Render/ColourKernels.h"

#include <algorithm>

namespace {

// The looks, in the order of `PhotoEffect::Look`.
//                          saturation  gain                  lift                  contrast black white
const std::array<PhotoEffect::Recipe, 6> kRecipes{{
    /* instant */ {0.85f, {1.05f, 1.00f, 0.86f}, {0.02f, 0.01f, 0.06f}, 0.92f, 0.04f, 0.97f},
    /* chrome  */ {1.35f, {1.00f, 1.00f, 1.00f}, {0.00f, 0.00f, 0.00f}, 1.12f, 0.00f, 1.00f},
    /* process */ {0.85f, {0.90f, 1.00f, 1.08f}, {0.00f, 0.01f, 0.04f}, 1.30f, 0.02f, 1.00f},
    /* noir    */ {0.00f, {1.00f, 1.00f, 1.00f}, {0.00f, 0.00f, 0.00f}, 1.45f, 0.00f, 1.00f},
    /* tonal   */ {0.00f, {1.00f, 1.00f, 1.00f}, {0.00f, 0.00f, 0.00f}, 0.90f, 0.03f, 0.98f},
    /* fade    */ {0.60f, {1.00f, 1.00f, 1.00f}, {0.02f, 0.02f, 0.02f}, 0.82f, 0.08f, 0.95f},
}};

// y = x + 2a (2x − 1) x (1 − x) has slope 1 + a at mid-grey and 1 − 2a at black and white; it stays
// monotonic for −1 < a ≤ 0.5.
constexpr float kMinimumCurve = -0.9f;
constexpr float kMaximumCurve = 0.5f;

}  // namespace

const PhotoEffect::Recipe& PhotoEffect::recipe(Look look) {
    return kRecipes[size_t(look)];
}

PhotoEffect::PhotoEffect(Look look)
    : recipe_(recipe(look)), curve_(std::clamp(recipe_.contrast - 1.0f, kMinimumCurve, kMaximumCurve)) {}

void PhotoEffect::apply(float* px, int count, const PixelRowPosition&) const {
    const Recipe& r = recipe_;
    const float range = r.white - r.black;
    for (int i = 0; i < count; ++i) {
        float* p = px + 4 * i;
        const float grey = ColourKernels::luma(p);
        for (int c = 0; c < 3; ++c) {
            const float saturated = grey + (p[c] - grey) * r.saturation;
            const float x = ColourKernels::clamp01(saturated * r.gain[size_t(c)] + r.lift[size_t(c)]);
            const float curved = x + 2.0f * curve_ * (2.0f * x - 1.0f) * x * (1.0f - x);
            p[c] = r.black + curved * range;
        }
    }
}
