/*
 * Converts a saved look to JSON and back, leaving the edit record inside it to its own conversion.
 */
#include "LensmereCore/Models/CustomEditPreset.h"

#include "KestKit/Utilities/KestJSONReader.h"

QJsonObject CustomEditPreset::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), KestJSON::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("adjustments"), adjustments.toJson()},
    };
}

std::optional<CustomEditPreset> CustomEditPreset::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader reader(value.toObject());
    CustomEditPreset preset;
    reader.require("id", preset.id);
    reader.require("name", preset.name);
    reader.require("adjustments", preset.adjustments);
    // A failure in any of the three reads, the nested edit record included, gives no preset rather
    // than a partial one.
    if (reader.failed()) return std::nullopt;
    return preset;
}
