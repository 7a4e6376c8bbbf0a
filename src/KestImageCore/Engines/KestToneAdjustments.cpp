#include "KestImageCore/Engines/KestToneAdjustments.h"

#include "KestImageCore/Core/KestJSONFields.h"

#include <QHashFunctions>
#include <cmath>

namespace {

struct PresetRow {
    KestColorLookPreset preset;
    const char* raw;
    const char* displayName;
};

constexpr std::array<PresetRow, 6> kPresets{{
    {KestColorLookPreset::none, "none", "Original"},
    {KestColorLookPreset::vividStudio, "vividStudio", "Vivid Studio"},
    {KestColorLookPreset::warmEditorial, "warmEditorial", "Warm Editorial"},
    {KestColorLookPreset::coolCinema, "coolCinema", "Cool Cinema"},
    {KestColorLookPreset::monochromeNoir, "monochromeNoir", "Monochrome Noir"},
    {KestColorLookPreset::crispProduct, "crispProduct", "Crisp Product"},
}};

// Values this close to neutral count as neutral.
constexpr double kNeutralTolerance = 0.005;

}  // namespace

std::array<KestColorLookPreset, 6> kestColorLookPresetAllCases() {
    std::array<KestColorLookPreset, 6> cases{};
    for (size_t i = 0; i < kPresets.size(); ++i) cases[i] = kPresets[i].preset;
    return cases;
}

QString rawValue(KestColorLookPreset preset) { return QString::fromLatin1(kPresets[size_t(preset)].raw); }
QString id(KestColorLookPreset preset) { return rawValue(preset); }
QString displayName(KestColorLookPreset preset) {
    return QString::fromLatin1(kPresets[size_t(preset)].displayName);
}

std::optional<KestColorLookPreset> kestColorLookPresetFromRawValue(const QString& text) {
    for (const PresetRow& row : kPresets) {
        if (text == QLatin1String(row.raw)) return row.preset;
    }
    return std::nullopt;
}

size_t qHash(KestColorLookPreset preset, size_t seed) noexcept { return ::qHash(rawValue(preset), seed); }

const KestToneAdjustments KestToneAdjustments::neutral{0, 1, 1, 0, 0, 0, KestColorLookPreset::none};

bool KestToneAdjustments::isNeutral() const {
    return std::fabs(exposureEV) < kNeutralTolerance && std::fabs(contrast - 1) < kNeutralTolerance &&
           std::fabs(saturation - 1) < kNeutralTolerance && std::fabs(vibrance) < kNeutralTolerance &&
           std::fabs(warmth) < kNeutralTolerance && std::fabs(vignette) < kNeutralTolerance &&
           look == KestColorLookPreset::none;
}

QJsonObject KestToneAdjustments::toJson() const {
    return QJsonObject{{"exposureEV", exposureEV}, {"contrast", contrast}, {"saturation", saturation},
                       {"vibrance", vibrance},     {"warmth", warmth},     {"vignette", vignette},
                       {"look", rawValue(look)}};
}

std::optional<KestToneAdjustments> KestToneAdjustments::fromJson(const QJsonValue& value) {
    using namespace KestJSONFields;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<double> exposureEV = requiredDouble(object, "exposureEV");
    const std::optional<double> contrast = requiredDouble(object, "contrast");
    const std::optional<double> saturation = requiredDouble(object, "saturation");
    const std::optional<double> vibrance = requiredDouble(object, "vibrance");
    const std::optional<double> warmth = requiredDouble(object, "warmth");
    const std::optional<double> vignette = requiredDouble(object, "vignette");
    const std::optional<QString> lookText = requiredString(object, "look");
    if (!exposureEV || !contrast || !saturation || !vibrance || !warmth || !vignette || !lookText)
        return std::nullopt;
    const std::optional<KestColorLookPreset> look = kestColorLookPresetFromRawValue(*lookText);
    if (!look) return std::nullopt;
    return KestToneAdjustments{*exposureEV, *contrast, *saturation, *vibrance, *warmth, *vignette, *look};
}
