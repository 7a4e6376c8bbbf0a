#pragma once
// How the segmentation engine finds a photo's subject: the mode, the feathering of made masks and
// the colour key. Value type; safe from any thread.
// Coding: every key is required when decoding; a missing key, a wrong type or an unknown mode fails
// the whole record.
#include "KestImageCore/Core/KestRGBAColor.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

// Mask generators, in this order; raw values are the case names.
enum class KestSegmentationMode { autoAI, portraitAI, colorKeyMagic };

template <>
struct KestRawValues<KestSegmentationMode> {
    static constexpr std::array<std::pair<KestSegmentationMode, std::string_view>, 3> table{{
        {KestSegmentationMode::autoAI, "autoAI"},
        {KestSegmentationMode::portraitAI, "portraitAI"},
        {KestSegmentationMode::colorKeyMagic, "colorKeyMagic"},
    }};
};
KEST_CHECK_RAW_VALUES(KestSegmentationMode);

QString labelEN(KestSegmentationMode mode);
QString labelTR(KestSegmentationMode mode);

// A made (not colour-keyed) mask is blurred only when edgeFeather is above this.
inline constexpr double kKestHardEdgeFeather = 0.05;
// colorKeyTolerance is a fraction of the largest RGB distance, 255 × √3 in 8-bit units, and never
// counts as less than kKestSmallestColorKeyTolerance.
inline constexpr double kKestColorKeyDistanceScale = 441.67;
inline constexpr double kKestSmallestColorKeyTolerance = 0.02;

struct KestSegmentationSettings {
    KestSegmentationMode mode;
    double edgeFeather;            // blur radius in pixels for made masks, above 0.05
    KestRGBAColor colorKeyTarget;  // background colour the colour key removes (alpha unused)
    double colorKeyTolerance;      // fraction of the largest RGB distance; below 0.02 acts as 0.02
    bool colorKeyContiguous;       // only regions connected to the border, or every matching pixel

    // "mode", "edgeFeather", "colorKeyTarget", "colorKeyTolerance", "colorKeyContiguous".
    QJsonObject toJson() const;
    static std::optional<KestSegmentationSettings> fromJson(const QJsonValue& value);

    bool operator==(const KestSegmentationSettings&) const = default;
};
