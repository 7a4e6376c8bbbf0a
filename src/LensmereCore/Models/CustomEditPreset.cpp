#include "LensmereCore/Models/CustomEditPreset.h"

#include "LensmereCore/Models/JSONFieldReader.h"

QJsonObject CustomEditPreset::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), ModelJSON::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("adjustments"), adjustments.toJson()},
    };
}

std::optional<CustomEditPreset> CustomEditPreset::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    JSONFieldReader reader(value.toObject());
    CustomEditPreset preset;
    reader.require("id", preset.id);
    reader.require("name", preset.name);
    reader.require("adjustments", preset.adjustments);
    if (reader.failed()) return std::nullopt;
    return preset;
}
