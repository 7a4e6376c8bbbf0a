/*
 * Decides whether a set of tone adjustments has any visible intent, and converts it to and from
 * JSON. Both directions use the same key texts and the shared raw-value table for the look, so a
 * renamed key or case must change on both sides or stored records stop decoding. Display names are
 * separate from the raw values and never enter the JSON.
 */
#include "KestImageCore/Engines/KestToneAdjustments.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <QHashFunctions>
#include <cmath>

namespace {

// Display names, by case.
constexpr std::array<const char*, caseCount<KestColorLookPreset>()> kDisplayNames{
    "Original", "Vivid Studio", "Warm Editorial", "Cool Cinema", "Monochrome Noir", "Crisp Product"};

// Values this close to neutral count as neutral.
constexpr double kNeutralTolerance = 0.005;

}  // namespace

QString displayName(KestColorLookPreset preset) {
    return QString::fromLatin1(kDisplayNames[static_cast<size_t>(preset)]);
}

const KestToneAdjustments KestToneAdjustments::neutral{0, 1, 1, 0, 0, 0, KestColorLookPreset::none};

// The bounds are exclusive: a contrast of 1.004 counts as neutral, 1.006 does not. Not-a-number
// fails its comparison, so it is never neutral. This is looser than `==` against `neutral`, which
// compares exactly.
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
    using namespace KestJSON;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<double> exposureEV = requiredDouble(object, "exposureEV");
    const std::optional<double> contrast = requiredDouble(object, "contrast");
    const std::optional<double> saturation = requiredDouble(object, "saturation");
    const std::optional<double> vibrance = requiredDouble(object, "vibrance");
    const std::optional<double> warmth = requiredDouble(object, "warmth");
    const std::optional<double> vignette = requiredDouble(object, "vignette");
    const std::optional<QString> lookText = requiredString(object, "look");
    if (!exposureEV || !contrast || !saturation || !vibrance || !warmth || !vignette || !lookText) return std::nullopt;
    const std::optional<KestColorLookPreset> look = fromRawValue<KestColorLookPreset>(*lookText);
    if (!look) return std::nullopt;
    // Initialised by position: the six numbers share one type, so a swapped pair would still
    // compile and must follow the struct's declaration order.
    return KestToneAdjustments{*exposureEV, *contrast, *saturation, *vibrance, *warmth, *vignette, *look};
}
