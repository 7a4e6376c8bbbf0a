#pragma once
// The application's language-pack tables: for each of the 35 pack languages, one merged map from
// English text to translation, read from disk on first use and kept for the life of the process
// (a pack added or changed while the program runs takes effect at the next start).
//
// Packs are searched in the user's "Kestrolyn/Localizations/Custom", the program's shipped packs
// (installed, then the build tree's), and the user's "Kestrolyn/Localizations", highest priority
// first; only a pack's "strings" (or a flat table) is read, and an empty translation never hides a
// lower folder's. English and Turkish are answered from the texts the caller passes, never from packs.
//
// Ownership: `shared()` is the process-wide catalogue; other instances take their folders and are
// owned by their creator. Threading: any thread; the lock guards only the cache and is never held
// while files are read, so two threads missing the same language both load it and the later store
// wins. Failure: none visible; unusable pack files are skipped and English is the last resort.
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include "KestKit/Localization/KestLanguagePackReader.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

class AppStringCatalog {
public:
    static AppStringCatalog& shared();

    // `folders` none: the standard folders, computed when a language is first loaded.
    explicit AppStringCatalog(std::optional<KestLanguagePackFolders> folders = std::nullopt);
    AppStringCatalog(const AppStringCatalog&) = delete;
    AppStringCatalog& operator=(const AppStringCatalog&) = delete;

    // English for `en`; the Turkish text (or English when it is empty) for `tr`; otherwise the
    // language's pack text, its fallback parent's, or English.
    QString resolve(const QString& en, const QString& tr, AppLanguage language);

    // The pack folders, highest priority first.
    QStringList packFolders() const;

    // What one pack document gives this table: its "strings" when it is in the pack form and has
    // them (an empty table included), otherwise the document as a flat table; none when neither.
    static std::optional<QHash<QString, QString>> packStrings(const QJsonObject& document);

private:
    QHash<QString, QString> table(AppLanguage language);
    QHash<QString, QString> loadTable(const QString& code) const;

    const std::optional<KestLanguagePackFolders> folders_;
    QMutex lock_;
    QHash<QString, QHash<QString, QString>> cache_;
};
