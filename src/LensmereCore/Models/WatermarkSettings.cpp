/*
 * Codes the watermark settings, with the colour as a nested object and the position through the
 * enum encoder. Opacity and font size pass through without limits.
 */
#include "LensmereCore/Models/WatermarkSettings.h"

#include "KestKit/Utilities/KestJSONReader.h"

QJsonObject WatermarkSettings::toJson() const {
    return QJsonObject{
        {"enabled", enabled},      {"text", text},
        {"opacity", opacity},      {"fontSize", fontSize},
        {"color", color.toJson()}, {"position", KestJSON::encodeEnum(position)},
    };
}

std::optional<WatermarkSettings> WatermarkSettings::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    WatermarkSettings settings;
    KestJSONReader reader(value.toObject());
    reader.require("enabled", settings.enabled);
    reader.require("text", settings.text);
    reader.require("opacity", settings.opacity);
    reader.require("fontSize", settings.fontSize);
    reader.require("color", settings.color);
    reader.require("position", settings.position);
    // One missing or unreadable key rejects the whole record, so defaults are never mixed with
    // stored values.
    if (reader.failed()) return std::nullopt;
    return settings;
}
