#include "KestImageCore/Engines/KestUpscaleOptions.h"

#include "KestImageCore/Core/KestJSONFields.h"

#include <QHashFunctions>

namespace {

struct ScaleRow {
    KestUpscaleScale scale;
    const char* label;
};

const std::array<ScaleRow, 4> kScales{{
    {KestUpscaleScale::x1EnhanceOnly, "1× Denoise/Clarify"},
    {KestUpscaleScale::x2, "2× Super-Res"},
    {KestUpscaleScale::x4, "4× Ultra-HD"},
    {KestUpscaleScale::x8, "8× Print Master"},
}};

struct PresetRow {
    KestUpscalePreset preset;
    const char* raw;
    const char* labelEN;
    const char* labelTR;
    KestUpscaleTuning tuning;
};

const std::array<PresetRow, 5> kPresets{{
    {KestUpscalePreset::photoNatural, "photoNatural", "Natural Photo", "Doğal Fotoğraf", {0, 1.8, 0, 1.6}},
    {KestUpscalePreset::productCrisp, "productCrisp", "E-Commerce Crisp", "E-Ticaret Netlik", {0, 1.8, 0.2, 1.6}},
    {KestUpscalePreset::portraitSkin, "portraitSkin", "Portrait & Face", "Portre & Yüz", {0.15, 1.8, 0, 1.0}},
    {KestUpscalePreset::illustrationAnime, "illustrationAnime", "Vector / Illustration", "İllüstrasyon / Grafik",
     {0, 1.2, 0, 1.6}},
    {KestUpscalePreset::lowLightDenoise, "lowLightDenoise", "Low-Light Denoise", "Düşük Işık Gürültü Giderme",
     {0.35, 1.8, 0, 1.6}},
}};

size_t indexOf(KestUpscaleScale scale) {
    switch (scale) {
    case KestUpscaleScale::x1EnhanceOnly: return 0;
    case KestUpscaleScale::x2: return 1;
    case KestUpscaleScale::x4: return 2;
    case KestUpscaleScale::x8: return 3;
    }
    return 0;
}

}  // namespace

std::array<KestUpscaleScale, 4> kestUpscaleScaleAllCases() {
    return {KestUpscaleScale::x1EnhanceOnly, KestUpscaleScale::x2, KestUpscaleScale::x4, KestUpscaleScale::x8};
}
int rawValue(KestUpscaleScale scale) { return int(scale); }
int id(KestUpscaleScale scale) { return rawValue(scale); }
double factor(KestUpscaleScale scale) { return double(rawValue(scale)); }
QString label(KestUpscaleScale scale) { return QString::fromUtf8(kScales[indexOf(scale)].label); }

std::optional<KestUpscaleScale> kestUpscaleScaleFromRawValue(int raw) {
    for (const ScaleRow& row : kScales) {
        if (rawValue(row.scale) == raw) return row.scale;
    }
    return std::nullopt;
}

size_t qHash(KestUpscaleScale scale, size_t seed) noexcept { return ::qHash(rawValue(scale), seed); }

std::array<KestUpscalePreset, 5> kestUpscalePresetAllCases() {
    std::array<KestUpscalePreset, 5> cases{};
    for (size_t i = 0; i < kPresets.size(); ++i) cases[i] = kPresets[i].preset;
    return cases;
}
QString rawValue(KestUpscalePreset preset) { return QString::fromLatin1(kPresets[size_t(preset)].raw); }
QString id(KestUpscalePreset preset) { return rawValue(preset); }
QString labelEN(KestUpscalePreset preset) { return QString::fromUtf8(kPresets[size_t(preset)].labelEN); }
QString labelTR(KestUpscalePreset preset) { return QString::fromUtf8(kPresets[size_t(preset)].labelTR); }
const KestUpscaleTuning& tuning(KestUpscalePreset preset) { return kPresets[size_t(preset)].tuning; }

std::optional<KestUpscalePreset> kestUpscalePresetFromRawValue(const QString& text) {
    for (const PresetRow& row : kPresets) {
        if (text == QLatin1String(row.raw)) return row.preset;
    }
    return std::nullopt;
}

size_t qHash(KestUpscalePreset preset, size_t seed) noexcept { return ::qHash(rawValue(preset), seed); }

QJsonObject KestUpscaleOptions::toJson() const {
    QJsonObject object{{"scale", rawValue(scale)},
                       {"preset", rawValue(preset)},
                       {"denoiseStrength", denoiseStrength},
                       {"sharpenStrength", sharpenStrength},
                       {"detailRecovery", detailRecovery},
                       {"autoEnhanceTone", autoEnhanceTone}};
    if (coreMLModelPath) object.insert("coreMLModelPath", *coreMLModelPath);
    return object;
}

std::optional<KestUpscaleOptions> KestUpscaleOptions::fromJson(const QJsonValue& value) {
    using namespace KestJSONFields;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<int> scaleRaw = requiredInt(object, "scale");
    const std::optional<QString> presetText = requiredString(object, "preset");
    const std::optional<double> denoise = requiredDouble(object, "denoiseStrength");
    const std::optional<double> sharpen = requiredDouble(object, "sharpenStrength");
    const std::optional<double> detail = requiredDouble(object, "detailRecovery");
    const std::optional<bool> autoTone = requiredBool(object, "autoEnhanceTone");
    if (!scaleRaw || !presetText || !denoise || !sharpen || !detail || !autoTone) return std::nullopt;
    const std::optional<KestUpscaleScale> scale = kestUpscaleScaleFromRawValue(*scaleRaw);
    const std::optional<KestUpscalePreset> preset = kestUpscalePresetFromRawValue(*presetText);
    if (!scale || !preset) return std::nullopt;
    std::optional<QString> path;
    const QJsonValue pathValue = object.value("coreMLModelPath");
    if (!pathValue.isUndefined() && !pathValue.isNull()) {
        if (!pathValue.isString()) return std::nullopt;
        path = pathValue.toString();
    }
    return KestUpscaleOptions{*scale, *preset, *denoise, *sharpen, *detail, *autoTone, path};
}
