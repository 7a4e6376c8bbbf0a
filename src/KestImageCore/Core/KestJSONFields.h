#pragma once
// Reading the engines' settings records from JSON. The records require every key: a missing key, a
// null, or a value of another kind fails the field, and the caller then returns no record at all.
// A number takes any JSON number; an integer only a number without a fraction inside the type's
// range (2.0 reads as 2, 2.5 fails); a Boolean only true or false; a text only a string.
// Threading: pure functions, safe from any thread.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace KestJSONFields {

std::optional<double> requiredDouble(const QJsonObject& object, const QString& key);
std::optional<bool> requiredBool(const QJsonObject& object, const QString& key);
std::optional<QString> requiredString(const QJsonObject& object, const QString& key);
std::optional<int> requiredInt(const QJsonObject& object, const QString& key);
// A JSON number as an int when it has no fraction and fits; none otherwise.
std::optional<int> intValue(const QJsonValue& value);

}  // namespace KestJSONFields
