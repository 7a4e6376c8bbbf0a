/*
 * Turns the library state into JSON bytes and back. Encoding writes four members, two keyed by
 * path and two as ordered arrays. Decoding is all or nothing: a member may be missing, but one
 * that is present and malformed fails the whole document, so a caller never gets half a library.
 */
#include "LensmereCore/Services/Library/PersistedLibraryState.h"

#include "KestKit/Utilities/KestJSONReader.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// A missing key reads as undefined and an explicit null as null; both count as not stored.
bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// A map member: an object whose every value decodes as T.
template <typename T>
bool readMap(const QJsonObject& document, const char* key, QHash<QString, T>& out) {
    // With "ratings": null the map stays empty and reading goes on; with "ratings": [] the
    // document is refused.
    const QJsonValue value = document.value(QLatin1String(key));
    if (absent(value)) return true;
    if (!value.isObject()) return false;
    const QJsonObject object = value.toObject();
    // Filled apart from `out`, which stays untouched when a later value fails to decode.
    QHash<QString, T> decoded;
    decoded.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        T item{};
        if (!KestJSON::decodeValue(it.value(), item)) return false;
        decoded.insert(it.key(), item);
    }
    out = std::move(decoded);
    return true;
}

}  // namespace

QByteArray PersistedLibraryState::encoded() const {
    // QJsonObject keeps its keys sorted, so the hash's varying iteration order does not reach the
    // output.
    QJsonObject labels;
    for (auto it = colorLabels.begin(); it != colorLabels.end(); ++it)
        labels.insert(it.key(), rawValue(it.value()));
    QJsonArray presets;
    for (const CustomEditPreset& preset : customPresets)
        presets.append(preset.toJson());
    QJsonObject ratingObject;
    for (auto it = ratings.begin(); it != ratings.end(); ++it)
        ratingObject.insert(it.key(), it.value());
    const QJsonObject document{
        {QStringLiteral("colorLabels"), labels},
        {QStringLiteral("customPresets"), presets},
        {QStringLiteral("favoritePaths"), QJsonArray::fromStringList(favoritePaths)},
        {QStringLiteral("ratings"), ratingObject},
    };
    return KestJSONWriter::pretty(document);
}

std::optional<PersistedLibraryState> PersistedLibraryState::decode(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();

    PersistedLibraryState state;
    KestJSONReader reader(object);
    QList<QString> favorites;
    reader.readIfPresent("favoritePaths", favorites);
    reader.readIfPresent("customPresets", state.customPresets);
    // The reader collects failures, so one check after both reads covers them.
    if (reader.failed()) return std::nullopt;
    state.favoritePaths = favorites;
    if (!readMap(object, "ratings", state.ratings) || !readMap(object, "colorLabels", state.colorLabels)) {
        return std::nullopt;
    }
    return state;
}
