#pragma once
// The kit's language packs in memory: one merged catalogue per language, read from disk on first
// use and kept until `reloadCatalogs` or `registerSearchDirectory`, plus one table of overrides
// that replaces the normal text in every language.
//
// Packs are searched in, highest precedence first: the registered folders (most recent first), the
// user's "Kestrolyn/Localizations/Custom", the installed program's packs, the user's
// "Kestrolyn/Localizations", and the packs of the build tree the program runs from. A folder's
// "<code>.json.lzfse" hides its "<code>.json" when it yields content; across folders the highest
// non-empty value of a key wins. English and Turkish never touch the disk.
//
// Ownership: `shared()` is the process-wide store (created on first use); other instances are made
// for a given folder list and own nothing else. Threading: any thread. One lock guards the
// overrides, the cache and the folder list, held only to read or replace them, never while files
// are read. Failure: searched packs that cannot be used are skipped; `loadJSONPack` throws
// `KestLanguagePackError` and then leaves the overrides as they were.
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/Localization/KestLanguagePackReader.h"
#include "KestKit/Localization/LoadedLanguageCatalog.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

class KestLocalizationStore {
public:
    static KestLocalizationStore& shared();

    // `builtInFolders` none: the standard folders, computed afresh at every search.
    explicit KestLocalizationStore(QStringList searchDirectories = {},
                                   std::optional<KestLanguagePackFolders> builtInFolders = std::nullopt);
    KestLocalizationStore(const KestLocalizationStore&) = delete;
    KestLocalizationStore& operator=(const KestLocalizationStore&) = delete;

    static QString sharedSuiteLocalizationsDirectory();
    static QString customLanguagePacksDirectory();

    // Puts the folder first (once) and empties the cache, so every language reloads on next use.
    void registerSearchDirectory(const QString& directory);
    // Replaces the overrides with the texts of one pack file (flat form first, then the pack
    // form's "strings"). Throws KestLanguagePackError.
    void loadJSONPack(const QString& path);
    void clearCustomPack();
    void reloadCatalogs();
    void preloadIfNeeded(KestLanguage language);

    // The text to show: the overrides, then English or Turkish as given, then the language's
    // catalogue, then its fallback parent's, then English.
    QString resolve(const std::optional<QString>& key, const QString& en, const QString& tr, KestLanguage language);
    QString string(const QString& key, const QString& en, const QString& tr, KestLanguage language);

    // The folders searched, highest precedence first.
    QStringList candidateDirectories() const;

private:
    LoadedLanguageCatalog catalog(KestLanguage language);
    LoadedLanguageCatalog loadCatalogFromDisk(const QString& code) const;

    mutable QMutex lock_;
    QHash<QString, QString> customOverrides_;
    QHash<QString, LoadedLanguageCatalog> loadedCatalogs_;
    QStringList extraSearchDirectories_;
    const std::optional<KestLanguagePackFolders> builtInFolders_;
};
