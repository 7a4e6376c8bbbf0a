#pragma once
// The library document, the whole content of "library_state.json"; only FavoritesAndPresetsStore
// (and the fuzz target of its reader) uses it.
//
// Written pretty-printed with sorted keys, always with all four members. Read leniently about
// presence (a missing or null member is empty) and strictly about shape: a member of the wrong
// kind, a preset without "id", "name" or "adjustments", an edit record that does not decode, a
// rating that is not an integer or a label that is none of the seven raw values fails the whole
// document. Values are taken as stored (a hand-written rating of 9 stays 9). Value type.
#include "LensmereCore/Models/CustomEditPreset.h"
#include "LensmereCore/Models/PhotoColorLabel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct PersistedLibraryState {
    QStringList favoritePaths;              // in marking order
    QList<CustomEditPreset> customPresets;  // newest first
    QHash<QString, qint64> ratings;
    QHash<QString, PhotoColorLabel> colorLabels;

    QByteArray encoded() const;
    static std::optional<PersistedLibraryState> decode(const QByteArray& bytes);

    friend bool operator==(const PersistedLibraryState&, const PersistedLibraryState&) = default;
};
