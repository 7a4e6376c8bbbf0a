/*
 * Answers text lookups from a table of overrides and from per-language catalogues merged out of
 * pack files. `resolve` tries the overrides first, then asks `catalog`, which returns a cached
 * copy or builds one through `loadCatalogFromDisk` and `candidateDirectories`. The overrides, the
 * cache and the registered folders sit behind `lock_`, which is not recursive: a method must
 * release it before calling another that takes it, as `resolve` does before `catalog`.
 */
#include "KestKit/Localization/KestLocalizationStore.h"

#include "KestKit/Localization/KestLanguagePackError.h"
#include "KestKit/Localization/KestLocalizationPack.h"

#include <QDir>
#include <QMutexLocker>

namespace {

// A later call overwrites an earlier one, but an empty value is skipped: with "Open" as "Öffnen"
// in `into` and as "" in `from`, "Öffnen" stays.
void mergeNonEmpty(QHash<QString, QString>& into, const QHash<QString, QString>& from) {
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (!it.value().isEmpty()) into.insert(it.key(), it.value());
    }
}

}  // namespace

KestLocalizationStore& KestLocalizationStore::shared() {
    static KestLocalizationStore store;  // thread-safe one-time initialisation
    return store;
}

KestLocalizationStore::KestLocalizationStore(QStringList searchDirectories,
                                             std::optional<KestLanguagePackFolders> builtInFolders)
    : extraSearchDirectories_(std::move(searchDirectories)), builtInFolders_(std::move(builtInFolders)) {}

QString KestLocalizationStore::sharedSuiteLocalizationsDirectory() {
    return KestLanguagePackFolders::standard().sharedSuiteFolder();
}

QString KestLocalizationStore::customLanguagePacksDirectory() {
    return KestLanguagePackFolders::standard().customFolder();
}

void KestLocalizationStore::registerSearchDirectory(const QString& directory) {
    const QString cleaned = QDir::cleanPath(directory);
    QMutexLocker locker(&lock_);
    // A folder already listed keeps its place. Cleaning the path lets "/a/b/" and "/a/b" register
    // as one folder.
    if (!extraSearchDirectories_.contains(cleaned)) extraSearchDirectories_.prepend(cleaned);
    // The cached catalogues were merged from the old folder list.
    loadedCatalogs_.clear();
}

void KestLocalizationStore::loadJSONPack(const QString& path) {
    const QJsonObject document = KestLanguagePackReader::readDocument(path);
    QHash<QString, QString> overrides;
    // A pack whose "strings" is an object fails this test and goes on to the pack form, whose
    // templates are not used here.
    if (auto flat = KestLanguagePackReader::stringTable(document)) {
        overrides = std::move(*flat);
    } else if (auto pack = KestLocalizationPack::fromJson(document)) {
        overrides = std::move(pack->strings);
    } else {
        throw KestLanguagePackError(KestLanguagePackError::Kind::wrongShape, path);
    }
    // Locked only after reading and decoding, so a throw above leaves the old table in place.
    // Success replaces the table whole; nothing is merged.
    QMutexLocker locker(&lock_);
    customOverrides_ = std::move(overrides);
}

void KestLocalizationStore::clearCustomPack() {
    QMutexLocker locker(&lock_);
    customOverrides_.clear();
}

void KestLocalizationStore::reloadCatalogs() {
    QMutexLocker locker(&lock_);
    loadedCatalogs_.clear();
}

void KestLocalizationStore::preloadIfNeeded(KestLanguage language) {
    // `resolve` answers these two without a catalogue, so loading one would be wasted work.
    if (language == KestLanguage::en || language == KestLanguage::tr) return;
    (void)catalog(language);
}

QString KestLocalizationStore::resolve(const std::optional<QString>& key, const QString& en, const QString& tr,
                                       KestLanguage language) {
    {
        // This scope ends before `catalog` is called below; holding the lock any longer would
        // deadlock there.
        QMutexLocker locker(&lock_);
        if (!customOverrides_.isEmpty()) {
            if (key) {
                const QString value = customOverrides_.value(*key);
                if (!value.isEmpty()) return value;
            }
            // The English text serves as a second key, also when a key was given but had no text.
            const QString value = customOverrides_.value(en);
            if (!value.isEmpty()) return value;
        }
    }
    if (language == KestLanguage::en) return en;
    if (language == KestLanguage::tr) return tr.isEmpty() ? en : tr;
    if (auto text = catalog(language).lookup(key, en)) return *text;
    // One step only: the parent's own parent is not asked.
    if (const auto parent = language.fallbackParent()) {
        if (auto text = catalog(*parent).lookup(key, en)) return *text;
    }
    return en;
}

QString KestLocalizationStore::string(const QString& key, const QString& en, const QString& tr, KestLanguage language) {
    return resolve(key, en, tr, language);
}

QStringList KestLocalizationStore::candidateDirectories() const {
    QStringList folders;
    {
        QMutexLocker locker(&lock_);
        folders = extraSearchDirectories_;
    }
    // Needs no lock, because `builtInFolders_` is const.
    const KestLanguagePackFolders builtIn = builtInFolders_ ? *builtInFolders_ : KestLanguagePackFolders::standard();
    folders.append(builtIn.customFolder());
    if (!builtIn.installedPacks.isEmpty()) folders.append(builtIn.installedPacks);
    folders.append(builtIn.sharedSuiteFolder());
    if (!builtIn.buildTreePacks.isEmpty()) folders.append(builtIn.buildTreePacks);
    return folders;
}

LoadedLanguageCatalog KestLocalizationStore::catalog(KestLanguage language) {
    const QString code = language.rawValue();
    {
        QMutexLocker locker(&lock_);
        const auto cached = loadedCatalogs_.constFind(code);
        // Copied while the lock is still held, since another thread may change the hash right
        // after.
        if (cached != loadedCatalogs_.constEnd()) return *cached;
    }
    LoadedLanguageCatalog loaded = loadCatalogFromDisk(code);
    QMutexLocker locker(&lock_);
    // Threads that missed together each load, and the later insert replaces the earlier. A
    // language without packs is cached too, as an empty catalogue, so its folders are not searched
    // again until the cache is cleared.
    loadedCatalogs_.insert(code, loaded);
    return loaded;
}

LoadedLanguageCatalog KestLocalizationStore::loadCatalogFromDisk(const QString& code) const {
    QHash<QString, QString> strings;
    QHash<QString, QString> templates;
    // Folders arrive lowest precedence first, so each merge overwrites what a lower folder gave.
    KestLanguagePackReader::visitPacks(candidateDirectories(), code, [&](const QJsonObject& document) {
        // The tables must be checked because a flat document such as {"Open": "Öffnen"} also
        // decodes as a pack: its unknown key is ignored and both tables stay empty. It then falls
        // through to the flat form.
        if (auto pack = KestLocalizationPack::fromJson(document);
            pack && (!pack->strings.isEmpty() || !pack->templates.isEmpty())) {
            mergeNonEmpty(strings, pack->strings);
            mergeNonEmpty(templates, pack->templates);
            return true;
        }
        if (auto flat = KestLanguagePackReader::stringTable(document)) {
            mergeNonEmpty(strings, *flat);
            return true;
        }
        // False lets `visitPacks` offer the plain file after a compressed one that gave nothing.
        return false;
    });
    if (strings.isEmpty() && templates.isEmpty()) return LoadedLanguageCatalog::empty();
    return LoadedLanguageCatalog(std::move(strings), templates);
}
