#pragma once
// The decorative gradient frame of an edit (the `beautify` field of EditAdjustments), drawn by the
// studio effects after the render. Value type; safe from any thread. Decoding requires every key and
// raw values for the enumerations; a failure fails the edit record around it.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Each wallpaper stands for a three-colour gradient that the studio effects define.
enum class BeautifyWallpaper { oceanBlue, sunsetCoral, violetAurora, emeraldMist, midnightSlate, warmSand };

template <>
struct KestRawValues<BeautifyWallpaper> {
    static constexpr std::array<std::pair<BeautifyWallpaper, std::string_view>, 6> table{{
        {BeautifyWallpaper::oceanBlue, "oceanBlue"},
        {BeautifyWallpaper::sunsetCoral, "sunsetCoral"},
        {BeautifyWallpaper::violetAurora, "violetAurora"},
        {BeautifyWallpaper::emeraldMist, "emeraldMist"},
        {BeautifyWallpaper::midnightSlate, "midnightSlate"},
        {BeautifyWallpaper::warmSand, "warmSand"},
    }};
};
KEST_CHECK_RAW_VALUES(BeautifyWallpaper);

// `auto` is a C++ keyword, so that case is spelled `auto_`; its raw value is "auto".
enum class BeautifyAspectRatio { auto_, ratio16x9, ratio1x1, ratio4x5, ratio9x16 };

template <>
struct KestRawValues<BeautifyAspectRatio> {
    static constexpr std::array<std::pair<BeautifyAspectRatio, std::string_view>, 5> table{{
        {BeautifyAspectRatio::auto_, "auto"},
        {BeautifyAspectRatio::ratio16x9, "ratio16x9"},
        {BeautifyAspectRatio::ratio1x1, "ratio1x1"},
        {BeautifyAspectRatio::ratio4x5, "ratio4x5"},
        {BeautifyAspectRatio::ratio9x16, "ratio9x16"},
    }};
};
KEST_CHECK_RAW_VALUES(BeautifyAspectRatio);

// The caption shown for the ratio, the same in every language ("Auto", "16:9", …).
QString label(BeautifyAspectRatio ratio);
// Width ÷ height of the canvas; none for `auto_`, where the canvas follows the framed image.
std::optional<double> numericRatio(BeautifyAspectRatio ratio);

// The margin is never drawn narrower than this many pixels.
inline constexpr double kBeautifyMinimumPaddingPixels = 24;
// At or below this shadow intensity no drop shadow is drawn.
inline constexpr double kBeautifyShadowThreshold = 0.01;

struct BeautifySettings {
    bool enabled = false;
    BeautifyWallpaper wallpaper = BeautifyWallpaper::violetAurora;
    BeautifyAspectRatio aspectRatio = BeautifyAspectRatio::auto_;
    double padding = 0.08;          // fraction of the image's longer side
    double cornerRadius = 22;       // thousandths of the image's longer side
    double shadowIntensity = 0.55;  // 0…1
    bool showWindowBar = false;

    QJsonObject toJson() const;
    static std::optional<BeautifySettings> fromJson(const QJsonValue& value);

    friend bool operator==(const BeautifySettings&, const BeautifySettings&) = default;
};
