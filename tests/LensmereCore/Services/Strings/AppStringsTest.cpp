/*
 * Checks how interface texts are chosen and worded. The catalogue tests write small JSON packs
 * into a temporary PackTree, point an AppStringCatalog at its folders and ask resolve() for an
 * English text, which is also the key, with its Turkish text and a language. The AppStrings tests
 * read the tables in S: named texts, templates with markers and display names of enum cases. The
 * German test joins both halves by resolving texts from S against the pack in the source tree. A
 * catalogue reads a language's packs at its first lookup and then keeps the table, so files must
 * be written before that lookup.
 */
#include "LensmereCore/Services/Strings/AppStrings.h"

#include "LensmereCore/Models/AnnotationTool.h"
#include "LensmereCore/Models/BackgroundStudioSettings.h"
#include "LensmereCore/Models/PhotoColorLabel.h"
#include "LensmereCore/Models/PhotoFilterPreset.h"
#include "LensmereCore/Models/WatermarkSettings.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Strings/AppStringCatalog.h"
#include "support/LZFSETestEncoder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Creates the parent folder first, so a test can name a path in a folder that does not exist yet.
// The ASSERT macros need a void function and leave only this one on failure: the calling test is
// marked as failed but runs on. The destructor of QFile closes the file, so its bytes are on disk
// before a catalogue looks for them.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Packs the bytes as one chosen block kind, so the compressed packs here exercise the same
// decoding path.
QByteArray lzfse(const QByteArray& plain) {
    return LZFSETestEncoder::encode(plain, LZFSETestEncoder::BlockKind::fseV1);
}

// Gives a test its own set of pack folders. The four helpers only build paths; a pack exists once
// writeFile() has been called with one of them.
struct PackTree {
    // Must stay above folders, whose initialiser calls root.filePath(): members are initialised in
    // the order of declaration. Its destructor removes the whole tree when the test ends.
    QTemporaryDir root;
    KestLanguagePackFolders folders{root.filePath(QStringLiteral("data")), root.filePath(QStringLiteral("installed")),
                                    root.filePath(QStringLiteral("build"))};
    QString custom(const QString& name) const { return folders.customFolder() + QLatin1Char('/') + name; }
    QString shared(const QString& name) const { return folders.sharedSuiteFolder() + QLatin1Char('/') + name; }
    QString installed(const QString& name) const { return folders.installedPacks + QLatin1Char('/') + name; }
    QString build(const QString& name) const { return folders.buildTreePacks + QLatin1Char('/') + name; }
};

}  // namespace

// The four tables are merged key by key, not chosen as a whole: Build exists only in the build
// folder and Shared only in the shared one, yet both are found although the Custom pack stands
// above them.
TEST(AppStringCatalog, SearchesCustomThenProgramThenSharedFolders) {
    PackTree tree;
    // Built before the packs are written, and still finds them below: neither the constructor nor
    // packFolders() reads a language's table.
    AppStringCatalog catalog(tree.folders);
    EXPECT_EQ(catalog.packFolders(), (QStringList{tree.folders.customFolder(), tree.folders.installedPacks,
                                                  tree.folders.buildTreePacks, tree.folders.sharedSuiteFolder()}));
    // The raw strings use the delimiter J because texts such as "Ouvrir (build)" contain a bracket
    // followed by a quote, which would end a literal with the plain delimiter.
    writeFile(tree.shared(QStringLiteral("fr.json")),
              R"J({"Open":"Ouvrir (partagé)","Shared":"Partagé","Blank":"B"})J");
    writeFile(tree.build(QStringLiteral("fr.json")), R"J({"Open":"Ouvrir (build)","Build":"Construit"})J");
    writeFile(tree.installed(QStringLiteral("fr.json")), R"J({"Open":"Ouvrir (installé)"})J");
    // This pack keeps its texts under "strings" while the three others are flat tables, so the
    // merge has to work across both forms.
    writeFile(tree.custom(QStringLiteral("fr.json")), R"J({"strings":{"Open":"Ouvrir (perso)","Blank":""}})J");
    // The Turkish argument is a fixed "tr" so that a wrong fallback would show: a French lookup
    // that finds nothing must give the English key, as "Open " does below.
    const auto fr = [&](const char* en) {
        return catalog.resolve(QString::fromUtf8(en), QStringLiteral("tr"), AppLanguage::fr);
    };
    EXPECT_EQ(fr("Open"), QStringLiteral("Ouvrir (perso)"));
    EXPECT_EQ(fr("Shared"), QStringLiteral("Partagé"));
    EXPECT_EQ(fr("Build"), QStringLiteral("Construit"));
    EXPECT_EQ(fr("Blank"), QStringLiteral("B"));      // an empty Custom text leaves the lower one in force
    EXPECT_EQ(fr("Open "), QStringLiteral("Open "));  // keys match character for character
}

// Within one folder the compressed pack replaces the plain file of the same language, with no
// merging. Save is only in the plain file, so its lookup gives the English key and not
// "Enregistrer".
TEST(AppStringCatalog, CompressedPackHidesThePlainOneUnlessCorrupt) {
    PackTree tree;
    writeFile(tree.installed(QStringLiteral("fr.json.lzfse")), lzfse(R"J({"strings":{"Open":"Ouvrir"}})J"));
    writeFile(tree.installed(QStringLiteral("fr.json")), R"J({"Open":"Plain","Save":"Enregistrer"})J");
    AppStringCatalog catalog(tree.folders);
    EXPECT_EQ(catalog.resolve(QStringLiteral("Open"), QString(), AppLanguage::fr), QStringLiteral("Ouvrir"));
    EXPECT_EQ(catalog.resolve(QStringLiteral("Save"), QString(), AppLanguage::fr), QStringLiteral("Save"));

    PackTree corrupt;
    // Damages the pack twice. The XOR with a non-zero value is sure to change the middle byte, and
    // the cut below takes the last four bytes, where an LZFSE stream has its end marker. The plain
    // file then takes over instead of the language being lost.
    QByteArray broken = lzfse(R"J({"strings":{"Open":"Ouvrir"}})J");
    broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x5a);
    writeFile(corrupt.installed(QStringLiteral("fr.json.lzfse")), broken.left(broken.size() - 4));
    writeFile(corrupt.installed(QStringLiteral("fr.json")), R"J({"Open":"Plain"})J");
    AppStringCatalog fallback(corrupt.folders);
    EXPECT_EQ(fallback.resolve(QStringLiteral("Open"), QString(), AppLanguage::fr), QStringLiteral("Plain"));
}

// An unusable pack never raises an error: the lookup goes on to the next folder and ends at the
// English key. A readable but empty pack differs from an unreadable one, since it still hides the
// plain file beside it, so Dutch gives "Open" and not "Openen".
TEST(AppStringCatalog, ReadsStringsOfThePackFormOrAFlatTable) {
    PackTree tree;
    // Pack form and flat form give the same table; other members of the pack form are ignored.
    writeFile(tree.installed(QStringLiteral("it.json")), R"J({"strings":{"Open":"Apri"},"isRTL":"no","code":7})J");
    writeFile(tree.installed(QStringLiteral("es.json")), R"J({"Open":"Abrir"})J");
    // A present but empty "strings" contributes nothing and still hides the plain file beside it.
    writeFile(tree.installed(QStringLiteral("nl.json.lzfse")), lzfse(R"J({"strings":{}})J"));
    writeFile(tree.installed(QStringLiteral("nl.json")), R"J({"Open":"Openen"})J");
    // Not JSON, not an object, non-text values, huge: skipped.
    writeFile(tree.installed(QStringLiteral("sv.json")), "{\"Open\":\"Öppna\"");
    // Valid JSON, but the top level is an array, so there is no table to take from it.
    writeFile(tree.installed(QStringLiteral("da.json")), R"J(["Open","Åbn"])J");
    // The key is right but its value is a list, so the entry counts as absent.
    writeFile(tree.installed(QStringLiteral("fi.json")), R"J({"strings":{"Open":["Avaa"]}})J");
    writeFile(tree.installed(QStringLiteral("pl.json")), R"J({"templates":{"A {0}":"B {0}"}})J");
    // One byte above the limit. The shared pack written next must still be read, which shows that
    // skipping a file does not end the search for that language.
    writeFile(tree.installed(QStringLiteral("cs.json")), QByteArray(KestLanguagePackReader::maximumPackBytes + 1, ' '));
    writeFile(tree.shared(QStringLiteral("cs.json")), R"J({"Open":"Otevřít"})J");
    AppStringCatalog catalog(tree.folders);
    const auto open = [&](AppLanguage language) {
        return catalog.resolve(QStringLiteral("Open"), QString(), language);
    };
    EXPECT_EQ(open(AppLanguage::it), QStringLiteral("Apri"));
    EXPECT_EQ(open(AppLanguage::es), QStringLiteral("Abrir"));
    EXPECT_EQ(open(AppLanguage::nl), QStringLiteral("Open"));
    EXPECT_EQ(open(AppLanguage::sv), QStringLiteral("Open"));
    EXPECT_EQ(open(AppLanguage::da), QStringLiteral("Open"));
    EXPECT_EQ(open(AppLanguage::fi), QStringLiteral("Open"));
    EXPECT_EQ(open(AppLanguage::pl), QStringLiteral("Open"));
    EXPECT_EQ(open(AppLanguage::cs), QStringLiteral("Otevřít"));  // the oversized pack is skipped, the lower one read
}

// Covers the two built-in languages and the fallback between related ones. English returns the key
// and Turkish the text passed in, or the key when that is null, whatever the packs say. A gap in
// pt-PT is filled from pt-BR, and one in zh-Hant from zh-Hans.
TEST(AppStringCatalog, EnglishAndTurkishNeverReadPacksAndParentsFillGaps) {
    PackTree tree;
    writeFile(tree.installed(QStringLiteral("en.json")), R"J({"Open":"Never"})J");
    writeFile(tree.installed(QStringLiteral("tr.json")), R"J({"Open":"Never"})J");
    writeFile(tree.installed(QStringLiteral("pt-BR.json")), R"J({"Open":"Abrir (BR)","Save":"Salvar"})J");
    writeFile(tree.installed(QStringLiteral("pt-PT.json")), R"J({"Open":"Abrir (PT)"})J");
    writeFile(tree.installed(QStringLiteral("zh-Hans.json")), R"J({"Open":"打开"})J");
    // An empty text counts as a gap here too, so the lookup moves on to zh-Hans and returns its
    // text.
    writeFile(tree.installed(QStringLiteral("zh-Hant.json")), R"J({"Open":""})J");
    AppStringCatalog catalog(tree.folders);
    EXPECT_EQ(catalog.resolve(QStringLiteral("Open"), QStringLiteral("Aç"), AppLanguage::en), QStringLiteral("Open"));
    EXPECT_EQ(catalog.resolve(QStringLiteral("Open"), QStringLiteral("Aç"), AppLanguage::tr), QStringLiteral("Aç"));
    EXPECT_EQ(catalog.resolve(QStringLiteral("Open"), QString(), AppLanguage::tr), QStringLiteral("Open"));
    EXPECT_EQ(catalog.resolve(QStringLiteral("Open"), QString(), AppLanguage::ptPT), QStringLiteral("Abrir (PT)"));
    // pt-PT has no Save, so "Salvar" comes from pt-BR, while Open above stays with the pt-PT text:
    // the parent fills gaps and does not override.
    EXPECT_EQ(catalog.resolve(QStringLiteral("Save"), QString(), AppLanguage::ptPT), QStringLiteral("Salvar"));
    EXPECT_EQ(catalog.resolve(QStringLiteral("Open"), QString(), AppLanguage::zhHant), QStringLiteral("打开"));
    EXPECT_EQ(catalog.resolve(QStringLiteral("Save"), QString(), AppLanguage::de), QStringLiteral("Save"));
}

// The first lookup fixes the table, even when it found no pack at all. A pack added later is seen
// only by a new catalogue, so a running program needs a restart to show it.
TEST(AppStringCatalog, KeepsATableForTheLifeOfTheCatalogue) {
    PackTree tree;
    AppStringCatalog catalog(tree.folders);
    EXPECT_EQ(catalog.resolve(QStringLiteral("Open"), QString(), AppLanguage::ko), QStringLiteral("Open"));
    writeFile(tree.custom(QStringLiteral("ko.json")), R"J({"Open":"열기"})J");
    EXPECT_EQ(catalog.resolve(QStringLiteral("Open"), QString(), AppLanguage::ko), QStringLiteral("Open"));
    AppStringCatalog restarted(tree.folders);
    EXPECT_EQ(restarted.resolve(QStringLiteral("Open"), QString(), AppLanguage::ko), QStringLiteral("열기"));
}

TEST(AppStrings, NamedTextsAreEnglishAndTurkishAndTrueOnLinux) {
    const auto texts = S::namedTexts();
    // The count is written out on purpose: adding or removing a named text means changing it here
    // and in the check on names below. A wrong count ends the test before the loop.
    ASSERT_EQ(texts.size(), 285u);
    QSet<QString> names;
    for (const S::NamedText& text : texts) {
        names.insert(QString::fromLatin1(text.name));
        const QString en = QString::fromUtf8(text.en);
        const QString tr = QString::fromUtf8(text.tr);
        EXPECT_FALSE(en.isEmpty() || tr.isEmpty()) << text.name;
        // Words that belong to another desktop. The search is case-sensitive and "Mac " ends in a
        // space, so "macOS Window Bar" passes.
        for (const QString& word :
             {QStringLiteral("in Finder"), QStringLiteral("Finder'da"), QStringLiteral("⌘"), QStringLiteral("Mac ")}) {
            EXPECT_FALSE(en.contains(word) || tr.contains(word)) << text.name;
        }
    }
    // The set drops duplicates, so 285 entries out of 285 texts means that no name is used twice.
    EXPECT_EQ(names.size(), 285);
    EXPECT_EQ(S::revealInFinder(AppLanguage::en), QStringLiteral("Show in File Manager"));
    EXPECT_EQ(S::revealInFinder(AppLanguage::tr), QStringLiteral("Dosya Yöneticisinde Göster"));
    EXPECT_EQ(S::appSubtitle(AppLanguage::en), QStringLiteral("Fast Linux Photo Viewer & Pro Editing Studio"));
    EXPECT_EQ(S::pasteFromClipboard(AppLanguage::en), QStringLiteral("Paste Image (Ctrl+V)"));
    EXPECT_EQ(S::pasteFromClipboard(AppLanguage::tr), QStringLiteral("Panodan Yapıştır (Ctrl+V)"));
    EXPECT_EQ(S::appSubtitle(AppLanguage::tr),
              QStringLiteral("Hızlı Linux Fotoğraf Görüntüleyici & Pro Düzenleme Stüdyosu"));
    EXPECT_EQ(S::showWindowBar(AppLanguage::en), QStringLiteral("macOS Window Bar (● ● ●)"));  // the name of a look
}

TEST(AppStrings, TurkishTextsOfTheTellingRows) {
    const AppLanguage tr = AppLanguage::tr;
    EXPECT_EQ(S::tabAI(tr), QStringLiteral("AI & Zemin"));
    EXPECT_EQ(S::tabInfo(tr), QStringLiteral("EXIF"));
    EXPECT_EQ(S::histogramTitle(tr), QStringLiteral("RGB Histogram"));
    EXPECT_EQ(S::clarity(tr), QStringLiteral("Netlik (Clarity)"));
    EXPECT_EQ(S::watermarkTitle(tr), QStringLiteral("Filigran (Watermark)"));
    EXPECT_EQ(S::dropFormatsHint(tr),
              QStringLiteral("JPG, PNG, HEIC, WebP, AVIF, GIF, TIFF, RAW, PSD · ← / → Klasör · G Galeri · 2 Yan Yana"));
    EXPECT_EQ(S::actualSize(tr), QStringLiteral("1:1 Gerçek Boyut (1)"));
    EXPECT_EQ(S::openInMaps(tr), QStringLiteral("Google Maps'te Aç"));
    EXPECT_EQ(S::socialCanvasRatio(tr), QStringLiteral("Sosyal Medya Oranı"));
    EXPECT_EQ(S::cancel(tr), QStringLiteral("Vazgeç"));
    EXPECT_EQ(S::markupHint(tr), QStringLiteral("Çizmek için sürükleyin. 'Seç' ile mevcut işaretlere tıklayıp "
                                                "taşıyabilir veya Delete ile silebilirsiniz."));
    EXPECT_EQ(S::bgRemoved(tr),
              QStringLiteral("Arka plan işlendi — alttan yeni zemin seçebilir veya PNG kaydedebilirsiniz"));
    EXPECT_EQ(S::openPhotoOrFolder(AppLanguage::en), QStringLiteral("Open"));
    // With a null Turkish text, t() shows the English one even when Turkish is asked for, the same
    // rule resolve() follows.
    EXPECT_EQ(S::t(QStringLiteral("3 files"), QString(), tr), QStringLiteral("3 files"));
}

// A sample of the window's own wording, from the inspector, the sheets, the menus and the toasts: the table once
// held free translations of these, and the views must read the same words everywhere.
TEST(AppStrings, TurkishTextsAsTheViewsShowThem) {
    const struct {
        // Pointers to the text functions let one loop call them all, so a function listed here
        // must take just an AppLanguage and return a QString.
        QString (*text)(AppLanguage);
        const char* tr;
    } rows[] = {
        {S::tabAdjust, "Düzenle"},
        {S::copyEdits, "Ayarları Kopyala"},
        {S::pasteEdits, "Ayarları Yapıştır"},
        {S::batchProcess, "Toplu"},
        {S::moveToTrash, "Çöpe Taşı"},
        {S::flipH, "Yatay"},
        {S::clearCubeLUT, "LUT Kaldır"},
        {S::exportTitle, "Görseli Dışa Aktar"},
        {S::runBatch, "Klasöre Dışa Aktar…"},
        {S::stripMetadataExport, "EXIF & GPS konum verilerini temizle"},
        {S::exifStripped, "EXIF & GPS verileri temizlendi"},
        {S::copiedToClipboard, "Görsel panoya kopyalandı"},
    };
    // EXPECT keeps the loop going after a mismatch, and the streamed text tells which row failed.
    for (const auto& row : rows)
        EXPECT_EQ(row.text(AppLanguage::tr), QString::fromUtf8(row.tr)) << row.tr;
}

// The expected texts belong to the first value of allCases(), so reordering an enum breaks this
// test as well as rewording a name.
TEST(AppStrings, DisplayNamesCoverEveryCase) {
    // Pins the first case in both languages, then collects the English names in a set. If two
    // cases shared a name, or both gave an empty one, the set would be smaller than the list. The
    // list must not be empty, since front() is called on it.
    const auto check = [](auto values, auto name, const char* firstEn, const char* firstTr) {
        EXPECT_EQ(name(values.front(), AppLanguage::en), QString::fromUtf8(firstEn));
        EXPECT_EQ(name(values.front(), AppLanguage::tr), QString::fromUtf8(firstTr));
        QSet<QString> english;
        for (auto value : values)
            english.insert(name(value, AppLanguage::en));
        EXPECT_EQ(english.size(), qsizetype(values.size()));
    };
    check(
        allCases<BackgroundCutoutEngine>(), [](auto v, AppLanguage l) { return S::engineName(v, l); }, "Auto AI",
        "Oto AI");
    check(
        allCases<BackgroundFillStyle>(), [](auto v, AppLanguage l) { return S::fillStyleName(v, l); }, "Transparent",
        "Şeffaf PNG");
    check(
        allCases<PhotoFilterPreset>(), [](auto v, AppLanguage l) { return S::presetName(v, l); }, "Original",
        "Orijinal");
    check(
        allCases<AnnotationTool>(), [](auto v, AppLanguage l) { return S::toolName(v, l); }, "Select", "Seç / Taşı");
    check(
        allCases<WatermarkPosition>(), [](auto v, AppLanguage l) { return S::watermarkPositionName(v, l); },
        "Bottom Right", "Sağ Alt");
    check(
        allCases<FolderSortOrder>(), [](auto v, AppLanguage l) { return S::sortOrderName(v, l); }, "Name (A–Z)",
        "Ad (A–Z)");
    check(
        allCases<PhotoColorLabel>(), [](auto v, AppLanguage l) { return S::colorLabelName(v, l); }, "None", "Yok");
    EXPECT_EQ(S::toolName(AnnotationTool::pixelateRedact, AppLanguage::tr), QStringLiteral("Pikselle"));
    EXPECT_EQ(S::sortOrderName(FolderSortOrder::ratingHighest, AppLanguage::tr), QStringLiteral("En Yüksek Puan ★"));
    EXPECT_EQ(S::colorLabelName(PhotoColorLabel::purple, AppLanguage::tr), QStringLiteral("Mor"));
    // This preset name is the same in all four languages, so a pack must not translate it.
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::tr, AppLanguage::de, AppLanguage::ja}) {
        EXPECT_EQ(S::presetName(PhotoFilterPreset::portra, language), QStringLiteral("Portra"));
    }
}

// Checks that both languages of a template use the same markers, so that no value is lost or left
// unfilled when the language changes.
TEST(AppStrings, NamedTemplatesFillBothLanguagesBeforeTheLookup) {
    QSet<QString> names;
    for (const S::NamedText& text : S::namedTemplates()) {
        names.insert(QString::fromLatin1(text.name));
        const QString en = QString::fromUtf8(text.en);
        const QString tr = QString::fromUtf8(text.tr);
        const QRegularExpression marker(QStringLiteral("%[1-9]"));
        QStringList enMarkers, trMarkers;
        for (const auto& m : marker.globalMatch(en))
            enMarkers << m.captured();
        for (const auto& m : marker.globalMatch(tr))
            trMarkers << m.captured();
        // Sorted because word order differs: Turkish may name the folder before the verb where
        // English puts it last. The lists keep repeats, so a marker used twice in one language
        // must be used twice in the other.
        enMarkers.sort();
        trMarkers.sort();
        EXPECT_FALSE(enMarkers.isEmpty()) << text.name << ": a template without values belongs among the named texts";
        EXPECT_EQ(enMarkers, trMarkers) << text.name;
    }
    EXPECT_EQ(names.size(), qsizetype(S::namedTemplates().size()));
    // One pass: a value that holds a marker itself is written as it stands, whatever the order of the markers.
    EXPECT_EQ(S::batchExported(
                  {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("/out/%2 %1"), QStringLiteral("1.0 s")},
                  AppLanguage::en),
              QStringLiteral("✓ Exported 2 / 3 images to /out/%2 %1 (1.0 s)"));
    // The same four values in the same order as for English; the markers, not the caller, decide
    // where each one lands in the sentence.
    EXPECT_EQ(
        S::batchExported({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("/out"), QStringLiteral("1.0 s")},
                         AppLanguage::tr),
        QStringLiteral("✓ 2 / 3 görsel /out klasörüne aktarıldı (1.0 s)"));
}

// Uses the real German pack, first as the plain file and then compressed by the test, and expects
// the same answers from both. The lookups go by the English text, so rewording a named text in S
// without changing its key in de.json loses the translation.
TEST(AppStrings, GermanTextsComeFromTheShippedPackPlainAndCompressed) {
    const QString shipped = QStringLiteral(LENSMERE_SOURCE_DIR "/resources/Localizations");
    QTemporaryDir dir;
    // The data folder is an unused path in the temporary directory and the build folder is left
    // empty, so packs installed on the machine cannot change the result.
    AppStringCatalog plain(KestLanguagePackFolders{dir.filePath(QStringLiteral("data")), shipped, {}});
    const auto german = [](AppStringCatalog& catalog, const S::NamedText& text) {
        return catalog.resolve(QString::fromUtf8(text.en), QString::fromUtf8(text.tr), AppLanguage::de);
    };
    // Finds a text by its name, so the test need not repeat the English key. An unknown name comes
    // back with two empty texts rather than ending the test.
    const auto named = [](const char* name) {
        for (const S::NamedText& text : S::namedTexts()) {
            if (qstrcmp(text.name, name) == 0) return text;
        }
        return S::NamedText{name, "", ""};
    };
    EXPECT_EQ(german(plain, named("openPhotoOrFolder")), QStringLiteral("Öffnen"));
    EXPECT_EQ(german(plain, named("revealInFinder")), QStringLiteral("Im Dateimanager anzeigen"));
    EXPECT_EQ(german(plain, named("pasteFromClipboard")), QStringLiteral("Bild einfügen (Strg+V)"));
    // The English text is expected here, which is also what resolve() gives for a key that no
    // table holds.
    EXPECT_EQ(german(plain, named("dropHint")), QStringLiteral("Drop photos or a folder here to start browsing"));

    QFile source(shipped + QStringLiteral("/de.json"));
    // Stops here if the pack cannot be opened; otherwise an empty file would be compressed and the
    // later failures would mislead.
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString compressedFolder = dir.filePath(QStringLiteral("compressed"));
    writeFile(compressedFolder + QStringLiteral("/de.json.lzfse"), lzfse(source.readAll()));
    // A decoy: if the compressed pack were not read, this text would appear in place of "Öffnen".
    writeFile(compressedFolder + QStringLiteral("/de.json"), R"J({"Open":"hidden by the compressed pack"})J");
    AppStringCatalog compressed(KestLanguagePackFolders{dir.filePath(QStringLiteral("data")), compressedFolder, {}});
    EXPECT_EQ(german(compressed, named("openPhotoOrFolder")), QStringLiteral("Öffnen"));
    EXPECT_EQ(german(compressed, named("undo")), QStringLiteral("Widerrufen"));
    EXPECT_EQ(german(compressed, named("openPhotoOrFolder")), german(plain, named("openPhotoOrFolder")));
}
