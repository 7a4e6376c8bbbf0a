#pragma once
// One language-pack document as the kit reads and writes it (the "pack form"): the language it
// describes and its two tables. The loader uses only `strings` and `templates`; the other fields
// describe the pack and are never compared with the file name.
//
// Decoding: every key may be missing or null (empty text, false, empty table); a key present with
// the wrong JSON type — "isRTL" as a text, a non-text inside "strings" — fails the whole document.
// Other keys are ignored. Encoding writes all six keys. Threading: a plain value.
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

struct KestLocalizationPack {
    QString code;
    QString nativeName;
    QString englishName;
    bool isRTL = false;
    QHash<QString, QString> strings;
    QHash<QString, QString> templates;

    bool operator==(const KestLocalizationPack&) const = default;

    QJsonObject toJson() const;
    static std::optional<KestLocalizationPack> fromJson(const QJsonValue& value);
};
