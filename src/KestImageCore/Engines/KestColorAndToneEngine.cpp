#include "KestImageCore/Engines/KestColorAndToneEngine.h"

#include "KestImageCore/Render/KestFilterChain.h"
#include "KestImageCore/Core/KestVipsBridge.h"

#include <algorithm>
#include <cmath>

namespace {

// A correction acts once it is this far from its neutral value.
constexpr double kActingThreshold = 0.005;
// Only a vignette above this strength is drawn.
constexpr double kVignetteThreshold = 0.01;
constexpr double kVignetteIntensityPerUnit = 1.4;
constexpr double kVignetteRadiusOfLongSide = 0.55;
// Warmth moves the target white this many kelvin per unit from daylight (positive is warmer).
constexpr double kNeutralTemperature = 6500;
constexpr double kKelvinPerWarmth = 1800;
// The vivid look's vibrance and the crisp look's colour controls.
constexpr double kVividVibrance = 0.35;
constexpr double kCrispContrast = 1.08;
constexpr double kCrispSaturation = 1.05;
constexpr double kCrispBrightness = 0.02;

void applyLook(KestFilterChain& chain, KestColorLookPreset look) {
    switch (look) {
    case KestColorLookPreset::none: break;
    case KestColorLookPreset::vividStudio: chain.vibrance(kVividVibrance); break;
    case KestColorLookPreset::warmEditorial: chain.photoEffect(KestFilterChain::Look::chrome); break;
    case KestColorLookPreset::coolCinema: chain.photoEffect(KestFilterChain::Look::process); break;
    case KestColorLookPreset::monochromeNoir: chain.photoEffect(KestFilterChain::Look::noir); break;
    case KestColorLookPreset::crispProduct:
        chain.colorControls(kCrispBrightness, kCrispContrast, kCrispSaturation);
        break;
    }
}

}  // namespace

KestColorAndToneEngine::KestColorAndToneEngine() { KestVipsBridge::ensureStarted(); }

QImage KestColorAndToneEngine::apply(const KestToneAdjustments& a, const QImage& image) const {
    if (a.isNeutral()) return image;
    std::optional<KestFilterChain> chain = KestFilterChain::fromImage(image);
    if (!chain) return image;

    if (std::fabs(a.exposureEV) > kActingThreshold) chain->exposureAdjust(a.exposureEV);
    if (std::fabs(a.contrast - 1) > kActingThreshold || std::fabs(a.saturation - 1) > kActingThreshold)
        chain->colorControls(0, a.contrast, a.saturation);
    if (std::fabs(a.vibrance) > kActingThreshold) chain->vibrance(a.vibrance);
    if (std::fabs(a.warmth) > kActingThreshold)
        chain->temperatureAndTint(kNeutralTemperature, kNeutralTemperature - kKelvinPerWarmth * a.warmth);
    applyLook(*chain, a.look);
    if (a.vignette > kVignetteThreshold) {
        chain->vignette(kVignetteIntensityPerUnit * a.vignette,
                        kVignetteRadiusOfLongSide * std::max(image.width(), image.height()));
    }

    const QImage rendered = chain->render();
    return rendered.isNull() ? image : rendered;
}
