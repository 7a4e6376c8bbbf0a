/*
 * Converts single JSON values to C++ types, checking the kind first and writing `out` only on
 * success. The decodeValue overloads are the base: the required functions look up a key and pass
 * its value on to them, and intValue narrows the qint64 result. An absent key yields an undefined
 * value, which fails every kind check here, so it needs no test of its own.
 */
#include "KestKit/Utilities/KestJSONReader.h"

#include <QVariant>
#include <climits>
#include <cmath>

namespace KestJSON {

bool decodeValue(const QJsonValue& value, double& out) {
    if (!value.isDouble()) return false;
    out = value.toDouble();
    return true;
}

bool decodeValue(const QJsonValue& value, bool& out) {
    if (!value.isBool()) return false;
    out = value.toBool();
    return true;
}

bool decodeValue(const QJsonValue& value, qint64& out) {
    if (!value.isDouble()) return false;
    // The parser keeps integers that fit 64 bits exactly; everything else arrives as a double,
    // which must then be whole and inside the range to count as an integer.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        out = variant.toLongLong();
        return true;
    }
    const double number = value.toDouble();
    constexpr double twoTo63 = 9223372036854775808.0;
    // The upper bound is exclusive because 2^63 is one past the largest qint64, while -2^63 is
    // itself valid. The cast below is undefined outside this range. 1.5 fails the trunc test.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -twoTo63 || number >= twoTo63) {
        return false;
    }
    out = static_cast<qint64>(number);
    return true;
}

bool decodeValue(const QJsonValue& value, QString& out) {
    if (!value.isString()) return false;
    out = value.toString();
    return true;
}

bool decodeValue(const QJsonValue& value, QUuid& out) {
    if (!value.isString()) return false;
    const std::optional<QUuid> uuid = uuidFromText(value.toString());
    if (!uuid) return false;
    out = *uuid;
    return true;
}

QString uuidText(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text) {
    // QUuid::fromString reports bad text only as a null UUID, so the shape is checked here first:
    // hyphens at 8, 13, 18 and 23, hex digits elsewhere. An all-zero UUID is therefore a valid
    // result, distinct from none.
    if (text.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hyphenSlot = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenSlot ? c != u'-' : !hex) return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::optional<int> intValue(const QJsonValue& value) {
    qint64 number = 0;
    // The range is tested before narrowing: 2147483648 decodes as a qint64 but gives none here.
    if (!decodeValue(value, number) || number < INT_MIN || number > INT_MAX) return std::nullopt;
    return static_cast<int>(number);
}

namespace {

template <typename T>
std::optional<T> required(const QJsonObject& object, const QString& key) {
    T out{};
    if (!decodeValue(object.value(key), out)) return std::nullopt;
    return out;
}

}  // namespace

std::optional<double> requiredDouble(const QJsonObject& object, const QString& key) {
    return required<double>(object, key);
}

std::optional<bool> requiredBool(const QJsonObject& object, const QString& key) {
    return required<bool>(object, key);
}

std::optional<QString> requiredString(const QJsonObject& object, const QString& key) {
    return required<QString>(object, key);
}

std::optional<int> requiredInt(const QJsonObject& object, const QString& key) {
    return intValue(object.value(key));
}

}  // namespace KestJSON
