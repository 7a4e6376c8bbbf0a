/*
 * Holds the texts and tuning numbers behind the upscale scales and presets, and converts the
 * options to and from JSON. Lookups index fixed tables, by raw-value position for scales and by
 * case for presets, so table order must follow the enums. Decoding first checks that the fields
 * have the right types, then that scale and preset name known cases, and only then builds the
 * options.
 */
#include "KestImageCore/Engines/KestUpscaleOptions.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <QHashFunctions>

namespace {

// By position in the raw-value table.
const std::array<const char*, caseCount<KestUpscaleScale>()> kScaleLabels{"1× Denoise/Clarify", "2× Super-Res",
                                                                          "4× Ultra-HD", "8× Print Master"};

// Keeps a preset's two labels and its tuning in one row, so they cannot drift apart when presets
// are reordered. The tuning numbers follow the field order of KestUpscaleTuning: {0.15, 1.8, 0,
// 1.0} adds 0.15 to noise reduction and uses a luminance radius of 1.0.
struct PresetRow {
    const char* labelEN;
    const char* labelTR;
    KestUpscaleTuning tuning;
};

// By case.
const std::array<PresetRow, caseCount<KestUpscalePreset>()> kPresets{{
    {"Natural Photo", "Doğal Fotoğraf", {0, 1.8, 0, 1.6}},
    {"E-Commerce Crisp", "E-Ticaret Netlik", {0, 1.8, 0.2, 1.6}},
    {"Portrait & Face", "Portre & Yüz", {0.15, 1.8, 0, 1.0}},
    {"Vector / Illustration", "İllüstrasyon / Grafik", {0, 1.2, 0, 1.6}},
    {"Low-Light Denoise", "Düşük Işık Gürültü Giderme", {0.35, 1.8, 0, 1.6}},
}};

}  // namespace

double factor(KestUpscaleScale scale) {
    return double(rawValue(scale));
}
QString label(KestUpscaleScale scale) {
    // The raw value cannot serve as the index: 8× has raw value 8 but sits at position 3 of four
    // labels.
    return QString::fromUtf8(kScaleLabels[KestRawValueEnumDetail::indexOf(scale)]);
}

QString labelEN(KestUpscalePreset preset) {
    return QString::fromUtf8(kPresets[size_t(preset)].labelEN);
}
QString labelTR(KestUpscalePreset preset) {
    return QString::fromUtf8(kPresets[size_t(preset)].labelTR);
}
// The reference points into the constant table, so callers may keep it without copying.
const KestUpscaleTuning& tuning(KestUpscalePreset preset) {
    return kPresets[size_t(preset)].tuning;
}

QJsonObject KestUpscaleOptions::toJson() const {
    QJsonObject object{{"scale", rawValue(scale)},           {"preset", rawValue(preset)},
                       {"denoiseStrength", denoiseStrength}, {"sharpenStrength", sharpenStrength},
                       {"detailRecovery", detailRecovery},   {"autoEnhanceTone", autoEnhanceTone}};
    if (coreMLModelPath) object.insert("coreMLModelPath", *coreMLModelPath);
    return object;
}

std::optional<KestUpscaleOptions> KestUpscaleOptions::fromJson(const QJsonValue& value) {
    using namespace KestJSON;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<int> scaleRaw = requiredInt(object, "scale");
    const std::optional<QString> presetText = requiredString(object, "preset");
    const std::optional<double> denoise = requiredDouble(object, "denoiseStrength");
    const std::optional<double> sharpen = requiredDouble(object, "sharpenStrength");
    const std::optional<double> detail = requiredDouble(object, "detailRecovery");
    const std::optional<bool> autoTone = requiredBool(object, "autoEnhanceTone");
    if (!scaleRaw || !presetText || !denoise || !sharpen || !detail || !autoTone) return std::nullopt;
    // A well-typed but unknown value is caught here: a scale of 3 is read as an integer above, yet
    // matches no case.
    const std::optional<KestUpscaleScale> scale = fromRawValue<KestUpscaleScale>(*scaleRaw);
    const std::optional<KestUpscalePreset> preset = fromRawValue<KestUpscalePreset>(*presetText);
    if (!scale || !preset) return std::nullopt;
    std::optional<QString> path;
    // A missing key reads as undefined, which is treated like null; a present value of another
    // type, such as a number, rejects the record instead of being dropped.
    const QJsonValue pathValue = object.value("coreMLModelPath");
    if (!pathValue.isUndefined() && !pathValue.isNull()) {
        if (!pathValue.isString()) return std::nullopt;
        path = pathValue.toString();
    }
    return KestUpscaleOptions{*scale, *preset, *denoise, *sharpen, *detail, *autoTone, path};
}
