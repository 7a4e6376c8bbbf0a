/*
 * Turns tone adjustments into colour steps on one render pipeline and runs it once. Steps are
 * added in a fixed order: exposure, contrast with saturation, vibrance, warmth, look, vignette.
 * Reordering them can change the picture. Corrections close to neutral add no step, and a null
 * render or a failed allocation gives back the input.
 */
#include "KestImageCore/Engines/KestColorAndToneEngine.h"

#include "KestImageCore/Render/ColourKernels.h"
#include "KestImageCore/Render/PhotoEffect.h"
#include "KestImageCore/Render/RenderPipeline.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A correction acts once it is this far from its neutral value.
constexpr double kActingThreshold = 0.005;
// Only a vignette above this strength is drawn.
constexpr double kVignetteThreshold = 0.01;
constexpr double kVignetteIntensityPerUnit = 1.4;
constexpr double kVignetteRadiusOfLongSide = 0.55;
// Warmth moves the target white this many kelvin per unit from daylight (positive is warmer).
constexpr float kNeutralTemperature = 6500;
constexpr double kKelvinPerWarmth = 1800;
// The vivid look's vibrance and the crisp look's colour controls.
constexpr float kVividVibrance = 0.35f;
constexpr float kCrispContrast = 1.08f;
constexpr float kCrispSaturation = 1.05f;
constexpr float kCrispBrightness = 0.02f;

template <typename Step, typename... Arguments>
void colour(RenderPipeline& pipeline, Arguments&&... arguments) {
    // The pipeline takes ownership of the step, so nothing here keeps a pointer to it.
    pipeline.addColourStep(std::make_unique<Step>(std::forward<Arguments>(arguments)...));
}

void applyLook(RenderPipeline& chain, KestColorLookPreset look) {
    // There is no default label, which lets the compiler warn when a new preset has no case.
    switch (look) {
        case KestColorLookPreset::none:
            break;
        case KestColorLookPreset::vividStudio:
            colour<Vibrance>(chain, kVividVibrance);
            break;
        case KestColorLookPreset::warmEditorial:
            colour<PhotoEffect>(chain, PhotoEffect::Look::chrome);
            break;
        case KestColorLookPreset::coolCinema:
            colour<PhotoEffect>(chain, PhotoEffect::Look::process);
            break;
        case KestColorLookPreset::monochromeNoir:
            colour<PhotoEffect>(chain, PhotoEffect::Look::noir);
            break;
        case KestColorLookPreset::crispProduct:
            colour<ColourControls>(chain, kCrispBrightness, kCrispContrast, kCrispSaturation);
            break;
    }
}

// The steps of `a`, sized by the chain's current size.
void addSteps(const KestToneAdjustments& a, RenderPipeline& chain) {
    const QSize size = chain.currentSize();
    if (std::fabs(a.exposureEV) > kActingThreshold) colour<ExposureAdjust>(chain, float(a.exposureEV));
    // Both values travel in one step, so either one can trigger it. A contrast of 1.004 alone adds
    // nothing, but with a saturation of 1.2 it is passed along too.
    if (std::fabs(a.contrast - 1) > kActingThreshold || std::fabs(a.saturation - 1) > kActingThreshold)
        colour<ColourControls>(chain, ColourControls::kNeutralBrightness, float(a.contrast), float(a.saturation));
    if (std::fabs(a.vibrance) > kActingThreshold) colour<Vibrance>(chain, float(a.vibrance));
    // A warmth of 0.5 gives a target of 6500 - 1800 * 0.5 = 5600 kelvin.
    if (std::fabs(a.warmth) > kActingThreshold)
        colour<TemperatureAndTint>(chain, kNeutralTemperature, 0.0f,
                                   float(kNeutralTemperature - kKelvinPerWarmth * a.warmth), 0.0f);
    applyLook(chain, a.look);
    // No absolute value is taken, so a negative vignette draws nothing. For a 4000×3000 image the
    // radius is 0.55 * 4000 = 2200 pixels, and a strength of 0.5 gives an intensity of 0.7.
    if (a.vignette > kVignetteThreshold) {
        const double radius = kVignetteRadiusOfLongSide * std::max(size.width(), size.height());
        chain.addColourStep(std::make_unique<Vignette>(
            Vignette::withPixelRadius(float(kVignetteIntensityPerUnit * a.vignette), float(radius), size)));
    }
}

}  // namespace

QImage KestColorAndToneEngine::apply(const KestToneAdjustments& a, const QImage& image) const {
    if (a.isNeutral()) return image;
    if (image.isNull()) return image;
    try {
        RenderPipeline chain(image);
        addSteps(a, chain);
        const QImage rendered = chain.run();
        return rendered.isNull() ? image : rendered;
    } catch (const std::bad_alloc&) {
        return image;
    }
}
