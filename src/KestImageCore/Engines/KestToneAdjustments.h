#pragma once
// The colour and tone engine's settings: a few global corrections and one of six named looks. The
// `tone` member of the batch recipe. Value type; safe from any thread.
// Coding: every key is required when decoding; a missing key, a wrong type or a look that is none
// of the six raw values fails the whole record (no default is filled in).
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

// The named looks, in this order; raw values are the case names.
enum class KestColorLookPreset { none, vividStudio, warmEditorial, coolCinema, monochromeNoir, crispProduct };

template <>
struct KestRawValues<KestColorLookPreset> {
    static constexpr std::array<std::pair<KestColorLookPreset, std::string_view>, 6> table{{
        {KestColorLookPreset::none, "none"},
        {KestColorLookPreset::vividStudio, "vividStudio"},
        {KestColorLookPreset::warmEditorial, "warmEditorial"},
        {KestColorLookPreset::coolCinema, "coolCinema"},
        {KestColorLookPreset::monochromeNoir, "monochromeNoir"},
        {KestColorLookPreset::crispProduct, "crispProduct"},
    }};
};
KEST_CHECK_RAW_VALUES(KestColorLookPreset);

QString displayName(KestColorLookPreset preset);  // "Original", "Vivid Studio" …

struct KestToneAdjustments {
    double exposureEV;  // stops
    double contrast;    // factor
    double saturation;  // factor
    double vibrance;    // amount
    double warmth;      // white-balance shift, either sign
    double vignette;    // strength; only values above 0.01 draw
    KestColorLookPreset look;

    // The neutral values: 0, 1, 1, 0, 0, 0, none.
    static const KestToneAdjustments neutral;

    // Every number within 0.005 of its neutral value and no look.
    bool isNeutral() const;

    // The seven keys, in declaration order.
    QJsonObject toJson() const;
    static std::optional<KestToneAdjustments> fromJson(const QJsonValue& value);

    bool operator==(const KestToneAdjustments&) const = default;
};
