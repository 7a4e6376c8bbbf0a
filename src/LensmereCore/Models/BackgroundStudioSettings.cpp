/*
 * Turns the background settings into a JSON object and back. Both directions use the same nine
 * keys, so a field added to one must be added to the other or a written record no longer reads
 * back whole.
 */
#include "LensmereCore/Models/BackgroundStudioSettings.h"

#include "KestKit/Utilities/KestJSONReader.h"

QJsonObject BackgroundStudioSettings::toJson() const {
    return QJsonObject{
        {"enabled", enabled},
        {"engine", KestJSON::encodeEnum(engine)},
        {"fillStyle", KestJSON::encodeEnum(fillStyle)},
        {"blurRadius", blurRadius},
        {"edgeFeather", edgeFeather},
        {"colorKeyTarget", colorKeyTarget.toJson()},
        {"colorKeyTolerance", colorKeyTolerance},
        {"colorKeyContiguous", colorKeyContiguous},
        {"customFillColor", customFillColor.toJson()},
    };
}

// Fills a local record through one reader, which keeps note of failures, so the individual calls
// need no checks of their own.
std::optional<BackgroundStudioSettings> BackgroundStudioSettings::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    BackgroundStudioSettings settings;
    KestJSONReader reader(value.toObject());
    reader.require("enabled", settings.enabled);
    reader.require("engine", settings.engine);
    reader.require("fillStyle", settings.fillStyle);
    reader.require("blurRadius", settings.blurRadius);
    reader.require("edgeFeather", settings.edgeFeather);
    reader.require("colorKeyTarget", settings.colorKeyTarget);
    reader.require("colorKeyTolerance", settings.colorKeyTolerance);
    reader.require("colorKeyContiguous", settings.colorKeyContiguous);
    reader.require("customFillColor", settings.customFillColor);
    // Tested once after the last read; a partly filled record is dropped here and never reaches
    // the caller.
    if (reader.failed()) return std::nullopt;
    return settings;
}
