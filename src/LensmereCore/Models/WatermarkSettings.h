#pragma once
// The text watermark of an edit (the `watermark` field of EditAdjustments), drawn by the studio
// effects on the preview, the full-size output and, when chosen, every image of a batch export.
// Value type; safe from any thread. Decoding requires every key and a raw value for `position`; a
// failure fails the edit record around it.
#include "KestKit/Utilities/KestRawValueEnum.h"
#include "LensmereCore/Models/RGBAColor.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Display names come from the interface string table. `tiledDiagonal` repeats the text over the
// whole image along a 30-degree slant.
enum class WatermarkPosition { bottomRight, bottomLeft, topRight, topLeft, center, tiledDiagonal };

template <>
struct KestRawValues<WatermarkPosition> {
    static constexpr std::array<std::pair<WatermarkPosition, std::string_view>, 6> table{{
        {WatermarkPosition::bottomRight, "bottomRight"},
        {WatermarkPosition::bottomLeft, "bottomLeft"},
        {WatermarkPosition::topRight, "topRight"},
        {WatermarkPosition::topLeft, "topLeft"},
        {WatermarkPosition::center, "center"},
        {WatermarkPosition::tiledDiagonal, "tiledDiagonal"},
    }};
};
KEST_CHECK_RAW_VALUES(WatermarkPosition);

// The text is drawn with its opacity limited to this range.
inline constexpr double kWatermarkMinimumOpacity = 0.05;
inline constexpr double kWatermarkMaximumOpacity = 1;
// However small the image, the text is never set below this point size.
inline constexpr double kWatermarkMinimumFontSize = 12;

struct WatermarkSettings {
    bool enabled = false;
    QString text = QStringLiteral(u"\u00A9 Kestrolyn");  // blank after trimming draws nothing
    double opacity = 0.45;
    double fontSize = 28;                // points for an image whose longer side is 1000 pixels
    RGBAColor color = RGBAColor::white;  // its alpha is not used; `opacity` is
    WatermarkPosition position = WatermarkPosition::bottomRight;

    QJsonObject toJson() const;
    static std::optional<WatermarkSettings> fromJson(const QJsonValue& value);

    friend bool operator==(const WatermarkSettings&, const WatermarkSettings&) = default;
};
