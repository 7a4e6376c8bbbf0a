#include "KestImageCore/Core/KestJSONFields.h"

#include <QJsonValue>
#include <climits>
#include <cmath>

namespace KestJSONFields {

std::optional<double> requiredDouble(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return std::nullopt;
    return value.toDouble();
}

std::optional<bool> requiredBool(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

std::optional<QString> requiredString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<int> intValue(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // These tests must precede the cast, since converting an out-of-range double to int is
    // undefined. 2147483648 has no fraction but exceeds INT_MAX, so it gives none.
    if (!std::isfinite(number) || std::trunc(number) != number || number < double(INT_MIN) ||
        number > double(INT_MAX))
        return std::nullopt;
    return int(number);
}

std::optional<int> requiredInt(const QJsonObject& object, const QString& key) {
    return intValue(object.value(key));
}

}  // namespace KestJSONFields
