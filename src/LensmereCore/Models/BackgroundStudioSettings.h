#pragma once
// The background-studio state of the image in view: whether its background is replaced, how the
// subject mask is made and what goes behind the subject. It is not part of the edit document: the
// editor keeps it beside its EditAdjustments and in its undo snapshots, and hands it to the vision
// services. Nothing writes it to a file; its JSON form exists so that it codes like its siblings.
// Value type; safe from any thread. Decoding requires every key (no record otherwise).
#include "KestKit/Utilities/KestRawValueEnum.h"
#include "LensmereCore/Models/RGBAColor.h"

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// Display names come from the interface string table.
enum class BackgroundCutoutEngine { autoAI, portraitAI, colorKeyMagic };

template <>
struct KestRawValues<BackgroundCutoutEngine> {
    static constexpr std::array<std::pair<BackgroundCutoutEngine, std::string_view>, 3> table{{
        {BackgroundCutoutEngine::autoAI, "autoAI"},
        {BackgroundCutoutEngine::portraitAI, "portraitAI"},
        {BackgroundCutoutEngine::colorKeyMagic, "colorKeyMagic"},
    }};
};
KEST_CHECK_RAW_VALUES(BackgroundCutoutEngine);

// Display names come from the interface string table.
enum class BackgroundFillStyle {
    transparent,
    portraitBlur,
    studioWhite,
    studioBlack,
    sunsetGradient,
    oceanGradient,
    auroraGradient,
    customColor,
};

template <>
struct KestRawValues<BackgroundFillStyle> {
    static constexpr std::array<std::pair<BackgroundFillStyle, std::string_view>, 8> table{{
        {BackgroundFillStyle::transparent, "transparent"},
        {BackgroundFillStyle::portraitBlur, "portraitBlur"},
        {BackgroundFillStyle::studioWhite, "studioWhite"},
        {BackgroundFillStyle::studioBlack, "studioBlack"},
        {BackgroundFillStyle::sunsetGradient, "sunsetGradient"},
        {BackgroundFillStyle::oceanGradient, "oceanGradient"},
        {BackgroundFillStyle::auroraGradient, "auroraGradient"},
        {BackgroundFillStyle::customColor, "customColor"},
    }};
};
KEST_CHECK_RAW_VALUES(BackgroundFillStyle);

// The compositor never blurs a portraitBlur background by less than this many pixels.
inline constexpr double kBackgroundMinimumBlurRadius = 4;
// A platform-made mask keeps a hard edge when edgeFeather is at or below this.
inline constexpr double kBackgroundHardEdgeFeather = 0.05;
// colorKeyTolerance is a fraction of the largest RGB distance, 255 × √3 in 8-bit units.
inline constexpr double kBackgroundColorKeyDistanceScale = 441.67;

struct BackgroundStudioSettings {
    bool enabled = false;
    BackgroundCutoutEngine engine = BackgroundCutoutEngine::autoAI;
    BackgroundFillStyle fillStyle = BackgroundFillStyle::transparent;
    double blurRadius = 22;
    double edgeFeather = 1;
    RGBAColor colorKeyTarget = RGBAColor::white;
    double colorKeyTolerance = 0.22;
    bool colorKeyContiguous = true;
    RGBAColor customFillColor{0.16, 0.44, 0.96, 1};

    QJsonObject toJson() const;
    static std::optional<BackgroundStudioSettings> fromJson(const QJsonValue& value);

    friend bool operator==(const BackgroundStudioSettings&, const BackgroundStudioSettings&) = default;
};
