#pragma once
// The super-resolution settings: enlargement factor, tuning preset, the three strengths, automatic
// tone, and an optional path of a local model. Embedded in the batch recipe. Value types; safe from
// any thread.
// Coding: every key but "coreMLModelPath" is required when decoding (a missing key, a wrong type, a
// scale other than 1, 2, 4 or 8 or an unknown preset fails the whole record); "coreMLModelPath"
// may be absent or null (none) and is written only when present.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

// Enlargement factors; the raw value is the factor.
enum class KestUpscaleScale { x1EnhanceOnly = 1, x2 = 2, x4 = 4, x8 = 8 };

template <>
struct KestRawValues<KestUpscaleScale> {
    static constexpr std::array<std::pair<KestUpscaleScale, int>, 4> table{{
        {KestUpscaleScale::x1EnhanceOnly, 1},
        {KestUpscaleScale::x2, 2},
        {KestUpscaleScale::x4, 4},
        {KestUpscaleScale::x8, 8},
    }};
};
KEST_CHECK_RAW_VALUES(KestUpscaleScale);

double factor(KestUpscaleScale scale);
QString label(KestUpscaleScale scale);  // "1× Denoise/Clarify" …, English only

// Tunings of the filter route, in this order; raw values are the case names.
enum class KestUpscalePreset { photoNatural, productCrisp, portraitSkin, illustrationAnime, lowLightDenoise };

template <>
struct KestRawValues<KestUpscalePreset> {
    static constexpr std::array<std::pair<KestUpscalePreset, std::string_view>, 5> table{{
        {KestUpscalePreset::photoNatural, "photoNatural"},
        {KestUpscalePreset::productCrisp, "productCrisp"},
        {KestUpscalePreset::portraitSkin, "portraitSkin"},
        {KestUpscalePreset::illustrationAnime, "illustrationAnime"},
        {KestUpscalePreset::lowLightDenoise, "lowLightDenoise"},
    }};
};
KEST_CHECK_RAW_VALUES(KestUpscalePreset);

QString labelEN(KestUpscalePreset preset);
QString labelTR(KestUpscalePreset preset);

// What a preset changes in the filter route.
struct KestUpscaleTuning {
    double denoiseAddition;  // added to denoiseStrength
    double unsharpRadius;    // after each enlargement step
    double detailAddition;   // added to detailRecovery
    double luminanceSharpenRadius;
};
const KestUpscaleTuning& tuning(KestUpscalePreset preset);

struct KestUpscaleOptions {
    KestUpscaleScale scale;
    KestUpscalePreset preset;
    double denoiseStrength;                  // base noise-reduction amount; the level used is capped at 1
    double sharpenStrength;                  // noise filter sharpness and unsharp-mask intensity
    double detailRecovery;                   // base luminance-sharpening amount
    bool autoEnhanceTone;                    // automatic tone at the end
    std::optional<QString> coreMLModelPath;  // a local model; no model route runs here (see engine)

    QJsonObject toJson() const;
    static std::optional<KestUpscaleOptions> fromJson(const QJsonValue& value);

    bool operator==(const KestUpscaleOptions&) const = default;
};
