/*
 * Converts a pack between its C++ value and JSON. Decoding goes field by field through helpers
 * that return false only for a wrong type, and the first false makes `fromJson` give nothing, so a
 * half-read pack never reaches the caller. Both directions spell out the key names themselves, so
 * a renamed key must change in both.
 */
#include "KestKit/Localization/KestLocalizationPack.h"

#include "KestKit/Localization/KestLanguagePackReader.h"

#include <QJsonValue>

namespace {

QJsonObject tableJson(const QHash<QString, QString>& table) {
    QJsonObject object;
    for (auto it = table.begin(); it != table.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// True with `out` untouched for a missing or null key, so the member's default stands; false only
// for a value that is not text.
bool readText(const QJsonObject& object, const char* key, QString& out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value)) return true;
    if (!value.isString()) return false;
    out = value.toString();
    return true;
}

bool readTable(const QJsonObject& object, const char* key, QHash<QString, QString>& out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value)) return true;
    auto table = KestLanguagePackReader::stringTable(value);
    if (!table) return false;
    out = std::move(*table);
    return true;
}

}  // namespace

QJsonObject KestLocalizationPack::toJson() const {
    return QJsonObject{
        {QStringLiteral("code"), code},
        {QStringLiteral("nativeName"), nativeName},
        {QStringLiteral("englishName"), englishName},
        {QStringLiteral("isRTL"), isRTL},
        {QStringLiteral("strings"), tableJson(strings)},
        {QStringLiteral("templates"), tableJson(templates)},
    };
}

std::optional<KestLocalizationPack> KestLocalizationPack::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    KestLocalizationPack pack;
    if (!readText(object, "code", pack.code) || !readText(object, "nativeName", pack.nativeName) ||
        !readText(object, "englishName", pack.englishName)) {
        return std::nullopt;
    }
    const QJsonValue rtl = object.value(QLatin1String("isRTL"));
    if (!absent(rtl)) {
        // Checked first because `toBool` turns a non-boolean such as 1 into false without any
        // sign.
        if (!rtl.isBool()) return std::nullopt;
        pack.isRTL = rtl.toBool();
    }
    if (!readTable(object, "strings", pack.strings) || !readTable(object, "templates", pack.templates)) {
        return std::nullopt;
    }
    // An empty object gets here too and gives a pack with empty tables, so success alone does not
    // mean there are texts.
    return pack;
}
