#pragma once
// The super-resolution settings: enlargement factor, tuning preset, the three strengths, automatic
// tone, and an optional path of a local model. Embedded in the batch recipe. Value types; safe from
// any thread.
// Coding: every key but "coreMLModelPath" is required when decoding (a missing key, a wrong type, a
// scale other than 1, 2, 4 or 8 or an unknown preset fails the whole record); "coreMLModelPath"
// may be absent or null (none) and is written only when present.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

// Enlargement factors; the raw value is the factor.
enum class KestUpscaleScale { x1EnhanceOnly = 1, x2 = 2, x4 = 4, x8 = 8 };

std::array<KestUpscaleScale, 4> kestUpscaleScaleAllCases();
int rawValue(KestUpscaleScale scale);
int id(KestUpscaleScale scale);  // the raw value
double factor(KestUpscaleScale scale);
QString label(KestUpscaleScale scale);  // "1× Denoise/Clarify" …, English only
std::optional<KestUpscaleScale> kestUpscaleScaleFromRawValue(int raw);
size_t qHash(KestUpscaleScale scale, size_t seed = 0) noexcept;

// Tunings of the filter route, in this order; raw values are the case names.
enum class KestUpscalePreset { photoNatural, productCrisp, portraitSkin, illustrationAnime, lowLightDenoise };

std::array<KestUpscalePreset, 5> kestUpscalePresetAllCases();
QString rawValue(KestUpscalePreset preset);
QString id(KestUpscalePreset preset);  // the raw value
QString labelEN(KestUpscalePreset preset);
QString labelTR(KestUpscalePreset preset);
std::optional<KestUpscalePreset> kestUpscalePresetFromRawValue(const QString& text);
size_t qHash(KestUpscalePreset preset, size_t seed = 0) noexcept;

// What a preset changes in the filter route.
struct KestUpscaleTuning {
    double denoiseAddition;         // added to denoiseStrength
    double unsharpRadius;           // after each enlargement step
    double detailAddition;          // added to detailRecovery
    double luminanceSharpenRadius;
};
const KestUpscaleTuning& tuning(KestUpscalePreset preset);

struct KestUpscaleOptions {
    KestUpscaleScale scale;
    KestUpscalePreset preset;
    double denoiseStrength;   // base noise-reduction amount; the level used is capped at 1
    double sharpenStrength;   // noise filter sharpness and unsharp-mask intensity
    double detailRecovery;    // base luminance-sharpening amount
    bool autoEnhanceTone;     // automatic tone at the end
    std::optional<QString> coreMLModelPath;  // a local model; no model route runs here (see engine)

    QJsonObject toJson() const;
    static std::optional<KestUpscaleOptions> fromJson(const QJsonValue& value);

    bool operator==(const KestUpscaleOptions&) const = default;
};
