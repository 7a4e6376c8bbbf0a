#pragma once
// Reading records from JSON, for every module. The records come in two strictnesses: most require
// every key (`require`, or the `required…` functions), and some fill defaults for missing or null
// keys (`readIfPresent`). Either way a key that is present must hold a value of the right kind, or
// the whole record fails: one failed field marks the reader failed and the caller returns no record
// at all.
//
// Kinds follow the standard JSON decoder the formats were defined with: a Double takes any JSON
// number; an integer takes a number with no fraction inside the 64-bit range (2.0 reads as 2, 1.5 and
// 1e30 fail); a Bool takes only true/false; an enumeration takes only one of its raw values; a UUID
// takes only the 36-character hyphenated form (either case); an int is an integer inside int's range.
// Threading: a reader is used by one thread; the free functions are safe from any thread.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <concepts>
#include <optional>

namespace KestJSON {

bool decodeValue(const QJsonValue& value, double& out);
bool decodeValue(const QJsonValue& value, bool& out);
bool decodeValue(const QJsonValue& value, qint64& out);
bool decodeValue(const QJsonValue& value, QString& out);
bool decodeValue(const QJsonValue& value, QUuid& out);

template <KestRawValueEnum E>
bool decodeValue(const QJsonValue& value, E& out) {
    if (!value.isString()) return false;
    const std::optional<E> decoded = fromRawValue<E>(value.toString());
    if (!decoded) return false;
    out = *decoded;
    return true;
}

// Nested records decode through their own `fromJson`, with their own strictness.
template <typename T>
requires requires(const QJsonValue& v) {
    { T::fromJson(v) } -> std::same_as<std::optional<T>>;
}
bool decodeValue(const QJsonValue& value, T& out) {
    std::optional<T> decoded = T::fromJson(value);
    if (!decoded) return false;
    out = std::move(*decoded);
    return true;
}

template <typename T>
bool decodeValue(const QJsonValue& value, QList<T>& out) {
    if (!value.isArray()) return false;
    const QJsonArray array = value.toArray();
    QList<T> decoded;
    decoded.reserve(array.size());
    for (const QJsonValue& element : array) {
        T item{};
        if (!decodeValue(element, item)) return false;
        decoded.append(std::move(item));
    }
    out = std::move(decoded);
    return true;
}

// The text form of a UUID in these files: upper case, hyphenated, no braces.
QString uuidText(const QUuid& uuid);
// Accepts exactly the 36-character hyphenated form, in either case; braces or other lengths fail.
std::optional<QUuid> uuidFromText(const QString& text);

template <KestRawValueEnum E>
QJsonValue encodeEnum(E value) {
    return QJsonValue(rawValue(value));
}

// The `required…` form: the key must be present and of the right kind, else none.
std::optional<double> requiredDouble(const QJsonObject& object, const QString& key);
std::optional<bool> requiredBool(const QJsonObject& object, const QString& key);
std::optional<QString> requiredString(const QJsonObject& object, const QString& key);
std::optional<int> requiredInt(const QJsonObject& object, const QString& key);
// A JSON number as an int when it has no fraction and fits; none otherwise.
std::optional<int> intValue(const QJsonValue& value);

}  // namespace KestJSON

class KestJSONReader {
public:
    explicit KestJSONReader(QJsonObject object) : object_(std::move(object)) {}

    // The key must be present, non-null and of the right kind.
    template <typename T>
    void require(const char* key, T& out) {
        if (failed_) return;
        if (!KestJSON::decodeValue(object_.value(QLatin1String(key)), out)) failed_ = true;
    }

    // A missing or null key leaves `out` (the default) alone; a present one must decode.
    template <typename T>
    void readIfPresent(const char* key, T& out) {
        if (failed_) return;
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) return;
        if (!KestJSON::decodeValue(value, out)) failed_ = true;
    }

    template <typename T>
    void readIfPresent(const char* key, std::optional<T>& out) {
        if (failed_) return;
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            out.reset();
            return;
        }
        T decoded{};
        if (!KestJSON::decodeValue(value, decoded)) {
            failed_ = true;
            return;
        }
        out = std::move(decoded);
    }

    bool failed() const { return failed_; }

private:
    QJsonObject object_;
    bool failed_ = false;
};
