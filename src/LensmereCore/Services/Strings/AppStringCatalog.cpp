/*
 * Translates interface text using the English wording itself as the key. English and Turkish come
 * straight from the arguments of resolve; other languages go through table, which on a cache miss
 * has loadTable merge the packs found in packFolders, each read by packStrings. The merged tables
 * are kept in cache_ by language code, under lock_.
 */
#include "LensmereCore/Services/Strings/AppStringCatalog.h"

#include <QMutexLocker>

AppStringCatalog& AppStringCatalog::shared() {
    static AppStringCatalog catalog;  // thread-safe one-time initialisation
    return catalog;
}

AppStringCatalog::AppStringCatalog(std::optional<KestLanguagePackFolders> folders) : folders_(std::move(folders)) {}

QStringList AppStringCatalog::packFolders() const {
    const KestLanguagePackFolders folders = folders_ ? *folders_ : KestLanguagePackFolders::standard();
    QStringList list{folders.customFolder()};
    // The program's own packs: the install's, then those of the build tree it runs from.
    if (!folders.installedPacks.isEmpty()) list.append(folders.installedPacks);
    if (!folders.buildTreePacks.isEmpty()) list.append(folders.buildTreePacks);
    list.append(folders.sharedSuiteFolder());
    return list;
}

QString AppStringCatalog::resolve(const QString& en, const QString& tr, AppLanguage language) {
    if (language == AppLanguage::en) return en;
    if (language == AppLanguage::tr) return tr.isEmpty() ? en : tr;
    // A missing key gives an empty string, so it falls through like a blank translation: first to
    // the parent language, one step up, then to English.
    const QString text = table(language).value(en);
    if (!text.isEmpty()) return text;
    if (const auto parent = language.fallbackParent()) {
        const QString parentText = table(*parent).value(en);
        if (!parentText.isEmpty()) return parentText;
    }
    return en;
}

QHash<QString, QString> AppStringCatalog::table(AppLanguage language) {
    const QString code = language.rawValue();
    {
        QMutexLocker locker(&lock_);
        const auto cached = cache_.constFind(code);
        if (cached != cache_.constEnd()) return *cached;
    }
    // Packs are read with the lock released, so a slow load does not hold up lookups in other
    // languages. Two threads may load the same code at once; the later insert replaces the earlier
    // table, and each caller holds its own copy.
    QHash<QString, QString> loaded = loadTable(code);
    QMutexLocker locker(&lock_);
    cache_.insert(code, loaded);
    return loaded;
}

std::optional<QHash<QString, QString>> AppStringCatalog::packStrings(const QJsonObject& document) {
    // The pack form, read for "strings" alone: a present "strings" (even an empty one) is the
    // pack's whole contribution. "templates" must still be a table for the form to hold.
    const QJsonValue strings = document.value(QLatin1String("strings"));
    const QJsonValue templates = document.value(QLatin1String("templates"));
    const bool stringsPresent = !strings.isUndefined() && !strings.isNull();
    const bool templatesValid =
        templates.isUndefined() || templates.isNull() || KestLanguagePackReader::stringTable(templates).has_value();
    if (stringsPresent && templatesValid) {
        if (auto table = KestLanguagePackReader::stringTable(strings)) return table;
    }
    // Reached when "strings" is absent, null or not a table, or "templates" is malformed: {"Save":
    // "Sichern"} is read whole as one entry.
    return KestLanguagePackReader::stringTable(document);  // the flat form
}

QHash<QString, QString> AppStringCatalog::loadTable(const QString& code) const {
    QHash<QString, QString> merged;
    KestLanguagePackReader::visitPacks(packFolders(), code, [&](const QJsonObject& document) {
        const std::optional<QHash<QString, QString>> entries = packStrings(document);
        if (!entries) return false;
        for (auto it = entries->begin(); it != entries->end(); ++it) {
            // A pack visited later replaces earlier texts, but its blank values are skipped:
            // "Sichern" followed by "" stays "Sichern".
            if (!it.value().isEmpty()) merged.insert(it.key(), it.value());
        }
        return true;
    });
    return merged;
}
