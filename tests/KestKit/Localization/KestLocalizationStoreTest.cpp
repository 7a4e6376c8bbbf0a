/*
 * These tests cover the path from a pack file on disk to a translated text: reading and
 * decompressing, merging folders by rank, caching, and the order in which a lookup tries its
 * sources. Most of them write small packs into a temporary tree, build a store over it and compare
 * what resolve returns. A missing translation comes back as the English text, so an English result
 * usually means "not found". The store caches a catalogue at its first lookup, so files must be
 * written before that, or be followed by reloadCatalogs or a folder registration.
 */
#include "KestKit/Localization/KestLanguagePackError.h"
#include "KestKit/Localization/KestLanguagePackReader.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Localization/KestLocalizationStore.h"
#include "support/LZFSETestEncoder.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// QFile does not create missing folders, so the parent path is made first. The fatal assertions
// leave only this helper, and the calling test goes on after a failure; they also require the
// function to return void.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Uses LZVN blocks; the shipped-pack test encodes with FSE blocks instead, so both kinds get
// decoded.
QByteArray lzfse(const QByteArray& plain) {
    return LZFSETestEncoder::encode(plain, LZFSETestEncoder::BlockKind::lzvn);
}

// A private tree of pack folders: two registered ones, the user's Custom and shared folders, an
// installed program folder and a build-tree folder.
struct PackTree {
    // Must stay the first member, because the initializers below build their paths from it. The
    // pack folders themselves do not exist until writeFile creates them, so a store also has to
    // cope with absent ones.
    QTemporaryDir root;
    QString first = root.filePath(QStringLiteral("registered-first"));
    QString second = root.filePath(QStringLiteral("registered-second"));
    KestLanguagePackFolders folders{root.filePath(QStringLiteral("data")), root.filePath(QStringLiteral("installed")),
                                    root.filePath(QStringLiteral("build"))};

    // An empty name gives the folder with a trailing slash, which the precedence test relies on.
    QString custom(const QString& name) const { return folders.customFolder() + QLatin1Char('/') + name; }
    QString shared(const QString& name) const { return folders.sharedSuiteFolder() + QLatin1Char('/') + name; }
    QString installed(const QString& name) const { return folders.installedPacks + QLatin1Char('/') + name; }
    QString build(const QString& name) const { return folders.buildTreePacks + QLatin1Char('/') + name; }
};

// Passes "tr" as the Turkish text, so a Turkish text leaking into a German lookup would show up at
// once.
QString de(KestLocalizationStore& store, const char* en) {
    return store.resolve(std::nullopt, QString::fromUtf8(en), QStringLiteral("tr"), KestLanguage::de);
}

}  // namespace

TEST(KestLanguagePackReader, RefusesWhatIsNotAPack) {
    QTemporaryDir dir;
    // Returns the kind of the refusal, or nullopt when the file was read. An exception of another
    // type is not caught here and fails the test.
    const auto kindOf = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        try {
            KestLanguagePackReader::readDocument(path);
        } catch (const KestLanguagePackError& error) {
            // Checked for each refusal: the message has to name the file, so a user can tell which
            // pack is at fault.
            EXPECT_TRUE(error.description().contains(path));
            return std::optional(error.kind());
        }
        return std::optional<KestLanguagePackError::Kind>();
    };
    using Kind = KestLanguagePackError::Kind;
    const QByteArray plain = R"J({"Open":"Öffnen"})J";
    EXPECT_EQ(kindOf(QStringLiteral("a.json"), "not json"), Kind::notJSON);
    // Valid JSON is not enough, because the top level has to be an object.
    EXPECT_EQ(kindOf(QStringLiteral("b.json"), R"J(["Open"])J"), Kind::notJSON);
    EXPECT_EQ(kindOf(QStringLiteral("c.json"), QByteArray()), Kind::notJSON);
    // The file name alone decides whether to decompress: plain JSON under an .lzfse name is
    // refused, not read as it is.
    EXPECT_EQ(kindOf(QStringLiteral("d.json.lzfse"), plain), Kind::badCompression);
    EXPECT_EQ(kindOf(QStringLiteral("e.json.lzfse"), lzfse(plain).chopped(3)), Kind::badCompression);
    // One byte past the limit. The content is only spaces and no valid JSON either, so getting
    // tooLarge shows that the size is checked before parsing.
    EXPECT_EQ(kindOf(QStringLiteral("f.json"), QByteArray(KestLanguagePackReader::maximumPackBytes + 1, ' ')),
              Kind::tooLarge);
    EXPECT_EQ(kindOf(QStringLiteral("g.json.LZFSE"), lzfse(plain)), std::nullopt);      // the extension in any case
    EXPECT_EQ(kindOf(QStringLiteral("h.json"), "\xEF\xBB\xBF" + plain), std::nullopt);  // a byte-order mark is fine
    // A folder can carry a pack's name. It cannot go through kindOf, whose writeFile would fail to
    // open it, and only the error type is checked.
    QDir(dir.path()).mkdir(QStringLiteral("folder.json"));
    EXPECT_THROW(KestLanguagePackReader::readDocument(dir.filePath(QStringLiteral("folder.json"))),
                 KestLanguagePackError);
    // A stream that would inflate past the bound is refused before it is parsed.
    const QByteArray huge = lzfse(QByteArray(KestLanguagePackReader::maximumPackBytes + 16, ' '));
    // Makes sure the compressed file is itself under the limit, so the refusal below must come
    // from the inflated size. That is why the kind is badCompression and not tooLarge.
    EXPECT_LT(huge.size(), KestLanguagePackReader::maximumPackBytes);
    EXPECT_EQ(kindOf(QStringLiteral("i.json.lzfse"), huge), Kind::badCompression);
}

TEST(KestLocalizationStore, SearchesFoldersInPrecedenceOrder) {
    PackTree tree;
    KestLocalizationStore store({tree.first, tree.second}, tree.folders);
    EXPECT_EQ(store.candidateDirectories(),
              (QStringList{tree.first, tree.second, tree.folders.customFolder(), tree.folders.installedPacks,
                           tree.folders.sharedSuiteFolder(), tree.folders.buildTreePacks}));
    // Listed from lowest to highest rank, the reverse of candidateDirectories, so the index of a
    // folder is also its rank.
    const QList<QString> folders{tree.build(""),
                                 tree.shared(""),
                                 tree.installed(""),
                                 tree.custom(""),
                                 tree.second + QLatin1Char('/'),
                                 tree.first + QLatin1Char('/')};
    // Each folder from the lowest up adds its own key and overrides "Level".
    for (int i = 0; i < folders.size(); ++i) {
        // arg replaces each %1, so folder 2 gets {"Level":"2","Key2":"v2","Blank":""}.
        writeFile(folders[i] + QStringLiteral("de.json"),
                  QStringLiteral(R"J({"Level":"%1","Key%1":"v%1","Blank":""})J").arg(i).toUtf8());
    }
    // The highest index, 5, is the first registered folder. This is also the first lookup, so the
    // catalogue is built with all six files in place.
    EXPECT_EQ(de(store, "Level"), QStringLiteral("5"));
    // Keys found in just one folder still resolve, so the folders are merged and the search does
    // not stop at the first pack.
    for (int i = 0; i < folders.size(); ++i)
        EXPECT_EQ(de(store, qPrintable(QStringLiteral("Key%1").arg(i))), QStringLiteral("v%1").arg(i));
    // Blank in every folder, so the lookup ends at the English text.
    EXPECT_EQ(de(store, "Blank"), QStringLiteral("Blank"));
}

TEST(KestLocalizationStore, EmptyTextsNeverHideLowerOnes) {
    PackTree tree;
    writeFile(tree.installed(QStringLiteral("de.json")), R"J({"Open":"Öffnen","Save":"Sichern"})J");
    writeFile(tree.custom(QStringLiteral("de.json")), R"J({"Open":"","Save":"Speichern"})J");
    KestLocalizationStore store({}, tree.folders);
    // The custom folder outranks the installed one, but its empty "Open" counts as missing, while
    // its "Save" does replace "Sichern".
    EXPECT_EQ(de(store, "Open"), QStringLiteral("Öffnen"));
    EXPECT_EQ(de(store, "Save"), QStringLiteral("Speichern"));
}

TEST(KestLocalizationStore, CompressedPackHidesThePlainOneUnlessCorrupt) {
    PackTree tree;
    writeFile(tree.installed(QStringLiteral("fr.json.lzfse")), lzfse(R"J({"strings":{"Open":"Ouvrir (lzfse)"}})J"));
    writeFile(tree.installed(QStringLiteral("fr.json")), R"J({"Open":"Ouvrir","Save":"Enregistrer"})J");
    KestLocalizationStore store({}, tree.folders);
    const auto fr = [&](const char* en) {
        return store.resolve(std::nullopt, QString::fromUtf8(en), QString(), KestLanguage::fr);
    };
    EXPECT_EQ(fr("Open"), QStringLiteral("Ouvrir (lzfse)"));
    // Within one folder the two files are alternatives and are not merged: "Save" exists only in
    // the plain file, which is not read while the compressed one is good.
    EXPECT_EQ(fr("Save"), QStringLiteral("Save"));

    writeFile(tree.installed(QStringLiteral("fr.json.lzfse")), lzfse(R"J({"strings":{"Open":"x"}})J").chopped(5));
    // Needed because the French catalogue is already cached from the lookups above.
    store.reloadCatalogs();
    EXPECT_EQ(fr("Open"), QStringLiteral("Ouvrir"));
    EXPECT_EQ(fr("Save"), QStringLiteral("Enregistrer"));
}

TEST(KestLocalizationStore, ReadsThePackFormThenTheFlatForm) {
    PackTree tree;
    KestLocalizationStore store({}, tree.folders);
    // Puts a new compressed pack beside a plain one that holds only "Fallback". Looking that key
    // up then tells which file was used: "plain" means the compressed pack gave nothing, and
    // "Fallback" means it was accepted.
    const auto use = [&](const QByteArray& compressedPack) {
        writeFile(tree.installed(QStringLiteral("it.json")), R"J({"Fallback":"plain"})J");
        writeFile(tree.installed(QStringLiteral("it.json.lzfse")), lzfse(compressedPack));
        store.reloadCatalogs();
    };
    const auto it = [&](const char* en) {
        return store.resolve(std::nullopt, QString::fromUtf8(en), QString(), KestLanguage::it);
    };
    // No strings and no templates: read again as a flat table, so "code" becomes a text.
    use(R"J({"code":"it","nativeName":"Italiano"})J");
    EXPECT_EQ(it("code"), QStringLiteral("it"));
    EXPECT_EQ(it("Fallback"), QStringLiteral("Fallback"));
    // "isRTL" as a flag fails the flat form: the plain file is tried next.
    use(R"J({"code":"it","isRTL":false})J");
    EXPECT_EQ(it("Fallback"), QStringLiteral("plain"));
    // A wrong type inside "strings" fails both forms.
    use(R"J({"strings":{"Open":1}})J");
    EXPECT_EQ(it("Fallback"), QStringLiteral("plain"));
    // A flat table with one non-text value yields nothing.
    use(R"J({"Open":"Apri","Count":3})J");
    // The number under "Count" discards the whole table, so the valid "Apri" is lost too, and the
    // plain file has no "Open" to offer.
    EXPECT_EQ(it("Open"), QStringLiteral("Open"));
    EXPECT_EQ(it("Fallback"), QStringLiteral("plain"));
    // Templates alone are content.
    use(R"J({"templates":{"Page {0} of {1}":"Pagina {0} di {1}"},"strings":null})J");
    // "Page {0} of {1}" matches with 2 and 9, which are put into the Italian form. The null under
    // "strings" counts as absent and not as a wrong type.
    EXPECT_EQ(it("Page 2 of 9"), QStringLiteral("Pagina 2 di 9"));
    EXPECT_EQ(it("Fallback"), QStringLiteral("Fallback"));
}

TEST(KestLocalizationStore, CachesCataloguesUntilReloadedOrAFolderIsRegistered) {
    PackTree tree;
    KestLocalizationStore store({}, tree.folders);
    EXPECT_EQ(de(store, "Open"), QStringLiteral("Open"));  // cached empty
    writeFile(tree.custom(QStringLiteral("de.json")), R"J({"Open":"Öffnen"})J");
    // The miss itself was cached, so the new file stays unseen until the reload.
    EXPECT_EQ(de(store, "Open"), QStringLiteral("Open"));
    store.reloadCatalogs();
    EXPECT_EQ(de(store, "Open"), QStringLiteral("Öffnen"));

    writeFile(tree.first + QStringLiteral("/de.json"), R"J({"Open":"Aufmachen"})J");
    EXPECT_EQ(de(store, "Open"), QStringLiteral("Öffnen"));
    store.registerSearchDirectory(tree.first);
    // Registering both adds the folder and empties the cache. The new folder outranks the custom
    // one, so "Aufmachen" replaces "Öffnen".
    EXPECT_EQ(de(store, "Open"), QStringLiteral("Aufmachen"));
    writeFile(tree.second + QStringLiteral("/de.json"), R"J({"Open":"Zweiter"})J");
    store.registerSearchDirectory(tree.second);  // a newly registered folder outranks earlier ones
    EXPECT_EQ(de(store, "Open"), QStringLiteral("Zweiter"));
    store.registerSearchDirectory(tree.first + QStringLiteral("/"));  // already there: only empties the cache
    // The trailing slash does not make it a different folder, and registering it again does not
    // move it back to the front.
    EXPECT_EQ(store.candidateDirectories().mid(0, 2), (QStringList{tree.second, tree.first}));
}

TEST(KestLocalizationStore, ResolvesOverridesEnglishTurkishAndFallbackParents) {
    PackTree tree;
    writeFile(tree.installed(QStringLiteral("pt-BR.json")),
              R"J({"Open":"Abrir (BR)","Only BR":"Só BR","menu.open":"Abrir menu"})J");
    writeFile(tree.installed(QStringLiteral("pt-PT.json")), R"J({"Open":"Abrir (PT)"})J");
    // These two packs must not be used: English comes from the calling code and Turkish from the
    // text passed in.
    writeFile(tree.installed(QStringLiteral("en.json")), R"J({"Open":"Never"})J");
    writeFile(tree.installed(QStringLiteral("tr.json")), R"J({"Open":"Never"})J");
    KestLocalizationStore store({}, tree.folders);
    // Hands over "Aç" each time, so the Portuguese cases also show that the Turkish text is not a
    // general fallback.
    const auto text = [&](const char* en, KestLanguage language, std::optional<QString> key = std::nullopt) {
        return store.resolve(key, QString::fromUtf8(en), QStringLiteral("Aç"), language);
    };
    EXPECT_EQ(text("Open", KestLanguage::en), QStringLiteral("Open"));
    EXPECT_EQ(text("Open", KestLanguage::tr), QStringLiteral("Aç"));
    // With no Turkish text given, the English one is shown and not an empty string.
    EXPECT_EQ(store.resolve(std::nullopt, QStringLiteral("Open"), QString(), KestLanguage::tr), QStringLiteral("Open"));
    EXPECT_EQ(text("Open", KestLanguage::ptPT), QStringLiteral("Abrir (PT)"));
    // pt-PT has no such entry, so its fallback parent pt-BR answers. German has no parent and
    // stays English.
    EXPECT_EQ(text("Only BR", KestLanguage::ptPT), QStringLiteral("Só BR"));
    EXPECT_EQ(text("Only BR", KestLanguage::de), QStringLiteral("Only BR"));
    // Within one catalogue the key is tried before the English text, which would have given "Abrir
    // (BR)".
    EXPECT_EQ(text("Open", KestLanguage::ptBR, QStringLiteral("menu.open")), QStringLiteral("Abrir menu"));
    // The language's own catalogue answers (by English text) before the parent's is asked by key.
    EXPECT_EQ(store.string(QStringLiteral("menu.open"), QStringLiteral("Open"), QString(), KestLanguage::ptPT),
              QStringLiteral("Abrir (PT)"));
    // pt-PT knows neither the key nor "Unknown", so the parent is asked and answers by key.
    EXPECT_EQ(store.string(QStringLiteral("menu.open"), QStringLiteral("Unknown"), QString(), KestLanguage::ptPT),
              QStringLiteral("Abrir menu"));

    // Overrides apply to every language, English and Turkish included; empty ones are skipped.
    const QString overrides = tree.root.filePath(QStringLiteral("override.json"));
    writeFile(overrides, R"J({"Open":"Custom open","menu.open":"","Save":""})J");
    store.loadJSONPack(overrides);
    // The overrides take effect without reloadCatalogs, although catalogues were already cached by
    // the lookups above.
    EXPECT_EQ(text("Open", KestLanguage::en), QStringLiteral("Custom open"));
    EXPECT_EQ(text("Open", KestLanguage::tr), QStringLiteral("Custom open"));
    // The empty "menu.open" override is skipped, then the override for the English text is found.
    // It wins even over the catalogue's exact key match, "Abrir menu", so overrides are tried in
    // full before any catalogue.
    EXPECT_EQ(text("Open", KestLanguage::ptBR, QStringLiteral("menu.open")), QStringLiteral("Custom open"));
    EXPECT_EQ(text("Save", KestLanguage::en), QStringLiteral("Save"));
    store.clearCustomPack();
    EXPECT_EQ(text("Open", KestLanguage::en), QStringLiteral("Open"));
}

TEST(KestLocalizationStore, LoadingOverridesReportsErrorsAndKeepsTheOldOnes) {
    QTemporaryDir dir;
    KestLocalizationStore store({}, KestLanguagePackFolders{dir.filePath(QStringLiteral("data")), {}, {}});
    const QString good = dir.filePath(QStringLiteral("good.json.lzfse"));
    writeFile(good, lzfse(R"J({"strings":{"Open":"Custom"},"templates":{"A {0}":"B {0}"}})J"));
    store.loadJSONPack(good);
    // Looked up in English, which reads no catalogue, so only an override can change the text.
    EXPECT_EQ(store.resolve(std::nullopt, QStringLiteral("Open"), QString(), KestLanguage::en),
              QStringLiteral("Custom"));

    const QString bad = dir.filePath(QStringLiteral("bad.json"));
    writeFile(bad, R"J({"strings":{"Open":false}})J");
    // A failed load must throw before it touches the active overrides; the lookup after the two
    // failures checks that.
    EXPECT_THROW(store.loadJSONPack(bad), KestLanguagePackError);
    EXPECT_THROW(store.loadJSONPack(dir.filePath(QStringLiteral("missing.json"))), KestLanguagePackError);
    EXPECT_EQ(store.resolve(std::nullopt, QStringLiteral("Open"), QString(), KestLanguage::en),
              QStringLiteral("Custom"));

    const QString templatesOnly = dir.filePath(QStringLiteral("templates.json"));
    writeFile(templatesOnly, R"J({"templates":{"A {0}":"B {0}"}})J");
    // A successful load replaces the earlier overrides as a whole. This pack has templates but no
    // strings, so the custom "Open" is gone.
    store.loadJSONPack(templatesOnly);
    EXPECT_EQ(store.resolve(std::nullopt, QStringLiteral("Open"), QString(), KestLanguage::en), QStringLiteral("Open"));
}

TEST(KestLocalizationStore, GermanTextsComeFromTheShippedPackPlainAndCompressed) {
    // The macro has to be defined by the build as a string literal, because it is joined to the
    // path at compile time. The texts expected below are those in the shipped German pack, so
    // rewording them there means changing them here.
    const QString shipped = QStringLiteral(LENSMERE_SOURCE_DIR "/resources/Localizations");
    QTemporaryDir dir;
    KestLocalizationStore plainStore({}, KestLanguagePackFolders{dir.filePath(QStringLiteral("data")), shipped, {}});
    EXPECT_EQ(de(plainStore, "Open"), QStringLiteral("Öffnen"));
    EXPECT_EQ(de(plainStore, "Show in File Manager"), QStringLiteral("Im Dateimanager anzeigen"));
    EXPECT_EQ(de(plainStore, "Page 3 of 10"), QStringLiteral("Seite 3 von 10"));

    QFile source(shipped + QStringLiteral("/de.json"));
    // Stops here if the pack cannot be opened, so the test does not go on to compress empty data.
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString compressedFolder = dir.filePath(QStringLiteral("compressed"));
    writeFile(compressedFolder + QStringLiteral("/de.json.lzfse"),
              LZFSETestEncoder::encode(source.readAll(), LZFSETestEncoder::BlockKind::fseV2));
    KestLocalizationStore compressedStore(
        {}, KestLanguagePackFolders{dir.filePath(QStringLiteral("data")), compressedFolder, {}});
    EXPECT_EQ(de(compressedStore, "Open"), QStringLiteral("Öffnen"));
    EXPECT_EQ(de(compressedStore, "12 files"), QStringLiteral("12 Dateien"));
}

TEST(KestLocalizationStore, StandardFoldersFollowTheProgramAndTheDataFolder) {
    const KestLanguagePackFolders folders = KestLanguagePackFolders::standard();
    // Needs a running QCoreApplication. cleanPath resolves the ".." by text alone, so a program in
    // /opt/app/bin gives /opt/app/share/lensmere/Localizations whether or not that folder exists.
    const QString programDir = QCoreApplication::applicationDirPath();
    EXPECT_EQ(folders.installedPacks, QDir::cleanPath(programDir + QStringLiteral("/../share/lensmere/Localizations")));
    EXPECT_EQ(folders.buildTreePacks, QDir::cleanPath(programDir + QStringLiteral("/../resources/Localizations")));
    // Only the end is compared, since the data folder in front of it differs between users and
    // systems.
    EXPECT_TRUE(folders.customFolder().endsWith(QStringLiteral("/Kestrolyn/Localizations/Custom")));
    EXPECT_EQ(KestLocalizationStore::customLanguagePacksDirectory(), folders.customFolder());
    EXPECT_EQ(KestLocalizationStore::sharedSuiteLocalizationsDirectory(), folders.sharedSuiteFolder());
}

TEST(KestLocalization, KestTextEnglishAndTurkishNeedNoPacks) {
    // kestText takes no store, so the test cannot point it at a private tree. It keeps to the two
    // languages whose texts come from the arguments.
    EXPECT_EQ(kestText(QStringLiteral("Save"), QStringLiteral("Kaydet"), std::nullopt, KestLanguage::tr),
              QStringLiteral("Kaydet"));
    EXPECT_EQ(kestText(QStringLiteral("Save"), QString(), std::nullopt, KestLanguage::tr), QStringLiteral("Save"));
    EXPECT_EQ(kestText(QStringLiteral("Save"), QStringLiteral("Kaydet"), std::nullopt, KestLanguage::en),
              QStringLiteral("Save"));
}
