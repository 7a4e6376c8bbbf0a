/*
 * Codes a point as an object with "x" and "y" and reads it back, without limiting either
 * coordinate; a failed read gives no point rather than a partly filled one.
 */
#include "LensmereCore/Models/NormalizedPoint.h"

#include "KestKit/Utilities/KestJSONReader.h"

QJsonObject NormalizedPoint::toJson() const {
    return QJsonObject{{"x", x}, {"y", y}};
}

std::optional<NormalizedPoint> NormalizedPoint::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    NormalizedPoint point;
    KestJSONReader reader(value.toObject());
    reader.require("x", point.x);
    reader.require("y", point.y);
    if (reader.failed()) return std::nullopt;
    return point;
}
