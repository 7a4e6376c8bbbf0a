/*
 * Drives the library store through its public calls and through the JSON file it keeps, pinning
 * both the answers in memory and the bytes on disk. Each test works in its own temporary folder,
 * makes changes through one or two stores, and often opens another store on the same folder to see
 * what survived. Signals for failed saves and set-aside files go to a small recorder that is
 * attached after the store is built. The later tests put two stores on one folder, as two programs
 * would, and show that changes meet in the file rather than overwrite each other.
 */
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <clocale>
#include <numeric>

namespace {

// Gives empty bytes when the file cannot be opened, so a missing file fails a comparison with
// non-empty text instead of stopping the test.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Opening for writing creates the file but not its folder, so tests that write the library file
// first make the folder. The ASSERT macros return from this helper alone; the calling test goes on
// after a failure here.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Members are initialised in the order they are declared: `folder` is built from `dir` and `file`
// from `folder`, so that order must stay. The folder itself is not created here; a store makes it
// on its first save. Declare this before the stores, so that the temporary directory is removed
// after they are gone.
struct Library {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Lensmere"));
    QString file = folder + QStringLiteral("/library_state.json");
    // Builds a path and creates nothing: marks are kept by path, so no photo has to exist.
    QString photo(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Every file the folder holds, by name.
    QMap<QString, QByteArray> contents() const {
        QMap<QString, QByteArray> all;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (name == QLatin1String("library_state.json.lock")) continue;  // the windows' shared lock, empty
            all.insert(name, readFile(folder + QLatin1Char('/') + name));
        }
        return all;
    }
};

// Records the store's reports.
struct Reports {
    QStringList failures;
    QStringList setAside;
    explicit Reports(FavoritesAndPresetsStore& store) {
        // The lambdas hold `this` and the connection has no context object, so it is not cut when
        // the recorder is destroyed. The store must report nothing after that point, and the
        // recorder must not be copied or moved while connected.
        QObject::connect(&store, &FavoritesAndPresetsStore::saveFailed, [this](const QString& d) { failures << d; });
        QObject::connect(&store, &FavoritesAndPresetsStore::unreadableFileSetAside,
                         [this](const QString& p) { setAside << p; });
    }
};

// Mixes geometry (turns, straightening, flips, crop) with look settings (exposure, contrast,
// filter, LUT), so a test can tell which half a preset keeps. 0.25 and 1.5 are exact in binary,
// which lets the tests compare them with plain equality and search for them as short text.
EditAdjustments turnedAndCropped() {
    EditAdjustments adjustments;
    adjustments.exposure = 0.25;
    adjustments.contrast = 1.5;
    adjustments.filterPreset = PhotoFilterPreset::cinematic;
    adjustments.quarterTurns = 3;
    adjustments.straightenDegrees = 4.5;
    adjustments.flipHorizontal = true;
    adjustments.flipVertical = true;
    adjustments.cropRect = NormalizedCropRect(0.1, 0.2, 0.5, 0.5);
    adjustments.customLUTPath = QStringLiteral("/luts/film.cube");
    return adjustments;
}

}  // namespace

TEST(FavoritesAndPresetsStore, MarksFilesByTheirCleanedPath) {
    Library library;
    FavoritesAndPresetsStore store(library.folder);
    const QString photo = library.photo("a.jpg");
    // Cleans to the same path as `photo`: `sub/..` cancels out and the single dots drop away. The
    // cleaning works on text, so `sub` need not exist.
    const QString samePhoto = library.dir.path() + QStringLiteral("/sub/../././a.jpg");

    EXPECT_TRUE(store.toggleFavorite(photo));
    EXPECT_TRUE(store.isFavorite(samePhoto));
    // The other spelling finds the mark set above and removes it; a store keyed by the raw text
    // would add a second favourite and return true.
    EXPECT_FALSE(store.toggleFavorite(samePhoto));
    EXPECT_TRUE(store.allFavoritePaths().isEmpty());

    EXPECT_EQ(store.rating(photo), 0);
    // Ratings are clamped as they are set: 7 becomes 5. Further down, -2 leaves no entry at all
    // instead of a stored number.
    store.setRating(7, photo);
    EXPECT_EQ(store.rating(samePhoto), 5);
    store.setRating(3, samePhoto);
    EXPECT_EQ(store.allRatings(), (QHash<QString, int>{{FavoritesAndPresetsStore::pathKey(photo), 3}}));
    store.setRating(-2, photo);
    EXPECT_TRUE(store.allRatings().isEmpty());

    store.setColorLabel(PhotoColorLabel::green, samePhoto);
    EXPECT_EQ(store.colorLabel(photo), PhotoColorLabel::green);
    // Setting `none` removes the entry, which is why the map of all labels ends up empty while the
    // single lookup still answers `none`.
    store.setColorLabel(PhotoColorLabel::none, photo);
    EXPECT_EQ(store.colorLabel(photo), PhotoColorLabel::none);
    EXPECT_TRUE(store.allColorLabels().isEmpty());
    EXPECT_EQ(FavoritesAndPresetsStore::pathKey(samePhoto), QDir::cleanPath(photo));
}

TEST(FavoritesAndPresetsStore, MovedMarksFollowSwappedAndChainedNamesInOneSave) {
    Library library;
    FavoritesAndPresetsStore store(library.folder);
    const QString a = library.photo("a.jpg"), b = library.photo("b.jpg"), c = library.photo("c.jpg"),
                  d = library.photo("d.jpg"), e = library.photo("e.jpg");
    // Before the move, a is a favourite with 5, b has 1 and blue, c is a favourite without a
    // rating, d has 3, and e is a favourite.
    store.toggleFavorite(e);
    store.toggleFavorite(a);
    store.toggleFavorite(c);
    store.setRating(5, a);
    store.setRating(1, b);
    store.setColorLabel(PhotoColorLabel::blue, b);
    store.setRating(3, d);  // a stale mark under a name that c is about to take
    // a and b swap their names; c takes d's.
    store.moveMarks({{a, b}, {b, a}, {c, d}, {e, e}});
    // The swap works only if the old marks are all taken before new ones are set. Moving a to b
    // first and then b to a would hand a its own 5 back and lose b's 1 and blue.
    EXPECT_EQ(store.rating(b), 5);
    EXPECT_EQ(store.rating(a), 1);
    EXPECT_EQ(store.colorLabel(a), PhotoColorLabel::blue);
    EXPECT_EQ(store.colorLabel(b), PhotoColorLabel::none);
    EXPECT_EQ(store.rating(d), 0) << "the moved file brings its own marks: none";
    EXPECT_EQ(store.rating(c), 0);
    // The pair {e, e} maps a name to itself and must not erase its mark. The favourites a and c
    // now go by the names b and d.
    const QStringList order{FavoritesAndPresetsStore::pathKey(e), FavoritesAndPresetsStore::pathKey(b),
                            FavoritesAndPresetsStore::pathKey(d)};
    EXPECT_EQ(store.allFavoritePaths(), QSet<QString>(order.begin(), order.end()));
    // A second store reads from disk, so these checks show that the move was saved and not just
    // held in memory.
    const FavoritesAndPresetsStore reread(library.folder);
    EXPECT_EQ(reread.rating(b), 5);
    EXPECT_TRUE(reread.isFavorite(d));
    EXPECT_FALSE(reread.isFavorite(a));
}

TEST(FavoritesAndPresetsStore, PresetsAreNewestFirstWithoutGeometryAndAtMost24) {
    Library library;
    FavoritesAndPresetsStore store(library.folder);
    // The name is nothing but white space, so trimming leaves it empty and the store falls back to
    // "Preset".
    const CustomEditPreset first = store.savePreset(QStringLiteral(" \n\t "), turnedAndCropped());
    EXPECT_EQ(first.name, QStringLiteral("Preset"));
    // Geometry belongs to a single photo, so a preset goes back to no turn, no straightening, no
    // flip and the full frame, while the look settings pass through untouched.
    EXPECT_EQ(first.adjustments.quarterTurns, 0);
    EXPECT_EQ(first.adjustments.straightenDegrees, 0);
    EXPECT_FALSE(first.adjustments.flipHorizontal || first.adjustments.flipVertical);
    EXPECT_EQ(first.adjustments.cropRect, NormalizedCropRect::full);
    EXPECT_EQ(first.adjustments.exposure, 0.25);
    EXPECT_EQ(first.adjustments.filterPreset, PhotoFilterPreset::cinematic);
    EXPECT_EQ(first.adjustments.customLUTPath, QStringLiteral("/luts/film.cube"));
    EXPECT_EQ(store.customPresets(), QList<CustomEditPreset>{first});

    // Adds 24 presets to the one above, 25 in all, one more than the limit. The spaces around each
    // name are trimmed: "  Look 25 " is stored as "Look 25".
    for (int i = 2; i <= 25; ++i)
        store.savePreset(QStringLiteral("  Look %1 ").arg(i), EditAdjustments());
    const QList<CustomEditPreset> presets = store.customPresets();
    ASSERT_EQ(presets.size(), 24);
    EXPECT_EQ(presets.front().name, QStringLiteral("Look 25"));
    EXPECT_EQ(presets.back().name, QStringLiteral("Look 2"));  // the oldest one fell off

    // Deleting an id that no preset has must leave the list and the file's bytes as they were.
    const QByteArray before = readFile(library.file);
    store.deletePreset(QUuid::createUuid());
    EXPECT_EQ(store.customPresets().size(), 24);
    EXPECT_EQ(readFile(library.file), before);
    // With the newest first, index 3 is "Look 22"; removing it takes the list from 24 to 23.
    store.deletePreset(presets[3].id);
    EXPECT_EQ(store.customPresets().size(), 23);
}

TEST(FavoritesAndPresetsStore, WritesTheWholeLibraryPrettyAndSorted) {
    Library library;
    {
        FavoritesAndPresetsStore store(library.folder);
        store.setColorLabel(PhotoColorLabel::none, library.photo("x.jpg"));  // no change, still written
        // Pins the layout byte for byte: keys in alphabetical order, two-space indents, a space on
        // both sides of the colon, empty containers on one line and no newline at the end. All
        // four members are written even when empty.
        EXPECT_EQ(readFile(library.file), QByteArray("{\n  \"colorLabels\" : {},\n  \"customPresets\" : [],\n"
                                                     "  \"favoritePaths\" : [],\n  \"ratings\" : {}\n}"));
    }
    FavoritesAndPresetsStore store(library.folder);
    // A fixed path instead of one in the temporary folder, so the expected text can be spelled out
    // below.
    const QString photo = QStringLiteral("/photos/a.jpg");
    store.toggleFavorite(photo);
    store.setRating(4, photo);
    store.setColorLabel(PhotoColorLabel::green, photo);
    const CustomEditPreset preset = store.savePreset(QStringLiteral("Warm"), EditAdjustments());
    const QByteArray text = readFile(library.file);
    // Slashes are written as `\/`. A JSON reader takes both forms as the same character, but the
    // bytes differ, so the test holds the writer to the escaped one.
    EXPECT_TRUE(text.startsWith(
        "{\n  \"colorLabels\" : {\n    \"\\/photos\\/a.jpg\" : \"green\"\n  },\n  \"customPresets\" : [\n    {\n"
        "      \"adjustments\" : {"));
    // Ids are written in upper case without braces, whereas QUuid's own text is lower case.
    EXPECT_TRUE(text.contains("      \"id\" : \"" + preset.id.toString(QUuid::WithoutBraces).toUpper().toLatin1() +
                              "\",\n      \"name\" : \"Warm\"\n    }\n  ],\n"));
    EXPECT_TRUE(
        text.endsWith("  \"favoritePaths\" : [\n    \"\\/photos\\/a.jpg\"\n  ],\n"
                      "  \"ratings\" : {\n    \"\\/photos\\/a.jpg\" : 4\n  }\n}"));

    // The round trip: what was written in this layout must read back as the same marks and the
    // same preset.
    FavoritesAndPresetsStore reopened(library.folder);
    EXPECT_EQ(reopened.allFavoritePaths(), QSet<QString>{photo});
    EXPECT_EQ(reopened.rating(photo), 4);
    EXPECT_EQ(reopened.colorLabel(photo), PhotoColorLabel::green);
    EXPECT_EQ(reopened.customPresets(), QList<CustomEditPreset>{preset});
}

TEST(FavoritesAndPresetsStore, ReadsHandWrittenFilesAsTheyStand) {
    Library library;
    QDir().mkpath(library.folder);
    // One file with several oddities that still count as readable: a rating above 5, a whole
    // number written as 2.0, a favourite listed twice, a null member, an unknown member and no
    // presets at all. Null and absent members read as empty.
    writeFile(library.file, R"J({"ratings":{"/p/a.jpg":9,"/p/b.jpg":2.0},"favoritePaths":["/p/a.jpg","/p/a.jpg"],
                             "colorLabels":null,"unknownMember":[1,2]})J");
    FavoritesAndPresetsStore store(library.folder);
    EXPECT_EQ(store.rating(QStringLiteral("/p/a.jpg")), 9);  // clamping applies only when a rating is set
    EXPECT_EQ(store.rating(QStringLiteral("/p/b.jpg")), 2);
    EXPECT_TRUE(store.customPresets().isEmpty());
    // The toggle takes out one of the two equal entries and returns false, although the path is
    // still marked by the other.
    EXPECT_FALSE(store.toggleFavorite(QStringLiteral("/p/a.jpg")));
    EXPECT_TRUE(store.isFavorite(QStringLiteral("/p/a.jpg")));  // the second entry stays
    // None of the oddities makes the file undecodable, so the save made by the toggle had nothing
    // to set aside.
    EXPECT_FALSE(store.setAsideFile());
}

TEST(FavoritesAndPresetsStore, SetsAnUndecodableFileAsideBeforeTheFirstSave) {
    // One bad value anywhere spoils the whole file: it is not read in part. The last entry passes
    // its length explicitly, because its first byte is zero and would otherwise end the text at
    // once.
    const QList<QByteArray> undecodable{
        R"J({"ratings":{"/p/a.jpg":4},"favoritePaths":["/p/a.jpg"]})J",  // valid, then truncated below
        R"J({"colorLabels":{"/p/a.jpg":"magenta"}})J",                   // a label outside the seven
        R"J({"colorLabels":{"/p/a.jpg":"Red"}})J",                       // raw values are case-sensitive
        R"J({"ratings":{"/p/a.jpg":"4"}})J",                             // wrong type
        R"J({"ratings":{"/p/a.jpg":4.5}})J",                             // not an integer
        R"J({"favoritePaths":"/p/a.jpg"})J",                             // wrong shape
        R"J({"customPresets":[{"id":"not-a-uuid","name":"x","adjustments":{}}]})J",
        R"J({"customPresets":[{"name":"x","adjustments":{}}]})J",  // no id
        R"J({"customPresets":[{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"x","adjustments":{"filterPreset":"sepia"}}]})J",
        R"J([1,2,3])J",
        QByteArray(),
        QByteArray("\x00\xff\xfe garbage", 12),
    };
    for (qsizetype i = 0; i < undecodable.size(); ++i) {
        SCOPED_TRACE(i);
        Library library;
        QDir().mkpath(library.folder);
        // Cutting 7 bytes off the first entry removes `.jpg"]}`, so the text stops inside a
        // string. Its rating of 4 comes earlier and is intact, yet the store must not pick it up.
        const QByteArray original = i == 0 ? undecodable[i].left(undecodable[i].size() - 7) : undecodable[i];
        writeFile(library.file, original);

        FavoritesAndPresetsStore store(library.folder);
        // Connecting after construction is early enough, since the file is moved aside by the
        // first save and not by opening it.
        Reports reports(store);
        EXPECT_TRUE(store.allRatings().isEmpty());
        EXPECT_TRUE(store.allFavoritePaths().isEmpty());
        EXPECT_EQ(readFile(library.file), original);  // creating the store touches nothing

        // The first change moves the bad file away and writes a good one; the second finds the
        // good one, so there is a single report for two changes.
        store.setRating(5, QStringLiteral("/p/new.jpg"));
        store.setRating(1, QStringLiteral("/p/other.jpg"));
        ASSERT_EQ(reports.setAside.size(), 1);  // reported once
        EXPECT_TRUE(reports.failures.isEmpty());
        EXPECT_EQ(store.setAsideFile(), reports.setAside.front());
        // The suffix is a date and a time, eight digits and six, for example
        // `corrupt-20250131-235959`.
        EXPECT_TRUE(
            QFileInfo(reports.setAside.front())
                .fileName()
                .contains(QRegularExpression(QStringLiteral("^library_state\\.json\\.corrupt-\\d{8}-\\d{6}$"))));
        EXPECT_EQ(readFile(reports.setAside.front()), original);  // nothing lost
        FavoritesAndPresetsStore reopened(library.folder);
        EXPECT_EQ(reopened.rating(QStringLiteral("/p/new.jpg")), 5);
        EXPECT_EQ(reopened.rating(QStringLiteral("/p/other.jpg")), 1);
    }
}

TEST(FavoritesAndPresetsStore, NeverOverwritesAnEarlierSetAsideFile) {
    Library library;
    QDir().mkpath(library.folder);
    // Earlier set-aside files for this second and the next few: whichever second the save falls in,
    // its name is taken.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList earlier;
    // Takes the names for the current second and the three after it. Each file has its own text,
    // so an overwritten one would show.
    for (int s = 0; s < 4; ++s) {
        earlier << library.file + QStringLiteral(".corrupt-") +
                       now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        writeFile(earlier.back(), "earlier " + QByteArray::number(s));
    }
    writeFile(library.file, "{ broken");
    FavoritesAndPresetsStore store(library.folder);
    store.toggleFavorite(QStringLiteral("/p/a.jpg"));
    // Must be an ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(store.setAsideFile());
    // With the plain time-stamped name taken, the store has to pick another one; the broken text
    // must be there in full.
    EXPECT_FALSE(earlier.contains(*store.setAsideFile()));
    EXPECT_EQ(readFile(*store.setAsideFile()), QByteArray("{ broken"));
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(readFile(earlier[s]), "earlier " + QByteArray::number(s));
}

TEST(FavoritesAndPresetsStore, ReportsAFailedWriteAndTriesAgainOnTheNextChange) {
    Library library;
    // A regular file where the folder should be: neither the folder nor the library can be made.
    writeFile(library.folder, "in the way");
    FavoritesAndPresetsStore store(library.folder);
    Reports reports(store);
    // Returns the new state, true, even though the write behind it fails: a failed save does not
    // undo the change.
    EXPECT_TRUE(store.toggleFavorite(QStringLiteral("/p/a.jpg")));
    store.setRating(4, QStringLiteral("/p/a.jpg"));
    // Two changes, two failed writes, two reports. The message names the library file, and
    // `lastSaveError` holds the latest one.
    ASSERT_EQ(reports.failures.size(), 2);
    EXPECT_TRUE(reports.failures.front().contains(library.file));
    EXPECT_EQ(store.lastSaveError(), reports.failures.back());
    EXPECT_TRUE(store.isFavorite(QStringLiteral("/p/a.jpg")));  // kept in memory
    EXPECT_EQ(readFile(library.folder), QByteArray("in the way"));

    // With the obstacle gone, the next change saves everything held in memory: the label set here
    // as well as the favourite and the rating whose own writes failed.
    ASSERT_TRUE(QFile::remove(library.folder));
    store.setColorLabel(PhotoColorLabel::blue, QStringLiteral("/p/a.jpg"));
    EXPECT_EQ(reports.failures.size(), 2);
    // A successful save clears the earlier error.
    EXPECT_FALSE(store.lastSaveError());
    EXPECT_EQ(QFileInfo(library.folder).permissions() & QFileDevice::ReadGroup, 0);  // private folder
    FavoritesAndPresetsStore reopened(library.folder);
    EXPECT_TRUE(reopened.isFavorite(QStringLiteral("/p/a.jpg")));
    EXPECT_EQ(reopened.rating(QStringLiteral("/p/a.jpg")), 4);
    EXPECT_EQ(reopened.colorLabel(QStringLiteral("/p/a.jpg")), PhotoColorLabel::blue);
}

TEST(FavoritesAndPresetsStore, ConcurrentChangesLeaveAFileThatMatchesMemory) {
    Library library;
    FavoritesAndPresetsStore store(library.folder);
    QList<int> jobs(64);
    std::iota(jobs.begin(), jobs.end(), 0);
    // Sixteen paths share 64 jobs, so four jobs meet on each one. Paths 1, 17, 33 and 49 modulo 16
    // are the same photo, rated 1, 5, 3 and 1, and the last writer depends on timing; hence the
    // file is compared with memory and not with fixed values. The call returns after all jobs are
    // done, so the reads below race with nothing.
    QtConcurrent::blockingMap(jobs, [&](int i) {
        const QString photo = QStringLiteral("/p/%1.jpg").arg(i % 16);
        store.setRating(i % 6, photo);
        store.toggleFavorite(photo);
        // Eight jobs save a preset (0, 8, up to 56), well below the limit of 24, so none falls
        // off.
        if (i % 8 == 0) store.savePreset(QStringLiteral("P%1").arg(i), EditAdjustments());
    });
    FavoritesAndPresetsStore reopened(library.folder);
    EXPECT_EQ(reopened.allRatings(), store.allRatings());
    EXPECT_EQ(reopened.allFavoritePaths(), store.allFavoritePaths());
    EXPECT_EQ(reopened.customPresets(), store.customPresets());
}

// Two windows on one library (two programs, each with its own store): every change is made on
// what the file holds, so neither window's marks replace the other's.
TEST(FavoritesAndPresetsStore, TwoWindowsKeepEachOthersMarks) {
    Library library;
    // Both stores open before any change, so neither learns of the other's marks at construction;
    // each has to pick them up from the file when it makes a change.
    FavoritesAndPresetsStore a(library.folder);
    FavoritesAndPresetsStore b(library.folder);
    EXPECT_TRUE(a.toggleFavorite(QStringLiteral("/p/a.jpg")));
    EXPECT_TRUE(b.toggleFavorite(QStringLiteral("/p/b.jpg")));
    a.setRating(3, QStringLiteral("/p/b.jpg"));
    const CustomEditPreset look = b.savePreset(QStringLiteral("Look"), EditAdjustments());
    a.setColorLabel(PhotoColorLabel::red, QStringLiteral("/p/a.jpg"));
    // A toggle is judged on the file: b's favourite, unmarked in a, is a's to unmark.
    EXPECT_FALSE(a.toggleFavorite(QStringLiteral("/p/b.jpg")));
    EXPECT_TRUE(b.toggleFavorite(QStringLiteral("/p/c.jpg")));

    // b.jpg lost its favourite mark but keeps the rating of 3, since the kinds of mark are changed
    // separately.
    FavoritesAndPresetsStore reopened(library.folder);
    EXPECT_EQ(reopened.allFavoritePaths(), (QSet<QString>{"/p/a.jpg", "/p/c.jpg"}));
    EXPECT_EQ(reopened.rating(QStringLiteral("/p/b.jpg")), 3);
    EXPECT_EQ(reopened.colorLabel(QStringLiteral("/p/a.jpg")), PhotoColorLabel::red);
    EXPECT_EQ(reopened.customPresets(), QList<CustomEditPreset>{look});
    // The last change came from b, which read the file first and so also took in that a had
    // unmarked b.jpg.
    EXPECT_EQ(b.allFavoritePaths(), reopened.allFavoritePaths());
}

// Two windows marking files at the same moment: the lock beside the file orders their changes,
// so none is lost between one's read and the other's write.
TEST(FavoritesAndPresetsStore, TwoWindowsMarkingAtOnceLoseNoMark) {
    Library library;
    FavoritesAndPresetsStore first(library.folder);
    FavoritesAndPresetsStore second(library.folder);
    constexpr int kMarks = 60;
    QList<int> jobs(2 * kMarks);
    std::iota(jobs.begin(), jobs.end(), 0);
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    // Even jobs go to one store and odd ones to the other, and each job has a path of its own. No
    // toggle can cancel another, so a count below 120 means a lost write.
    QtConcurrent::blockingMap(&pool, jobs, [&](int i) {
        FavoritesAndPresetsStore& store = i % 2 == 0 ? first : second;
        store.toggleFavorite(QStringLiteral("/p/%1.jpg").arg(i));
        // Gives 1 to 5 and never 0, the answer for an unrated photo, so that each path adds an
        // entry to the count.
        store.setRating(1 + i % 5, QStringLiteral("/p/%1.jpg").arg(i));
    });
    FavoritesAndPresetsStore reopened(library.folder);
    EXPECT_EQ(reopened.allFavoritePaths().size(), 2 * kMarks);
    EXPECT_EQ(reopened.allRatings().size(), 2 * kMarks);
    // Waiting for the lock must not turn into a failed save either.
    EXPECT_FALSE(first.lastSaveError());
    EXPECT_FALSE(second.lastSaveError());
}

// An unreadable file that another window left is set aside before this one writes (D13 holds
// between windows too), and what this window had marked is kept.
TEST(FavoritesAndPresetsStore, SetsAsideAnUnreadableFileAnotherWindowLeft) {
    Library library;
    FavoritesAndPresetsStore store(library.folder);
    Reports reports(store);
    store.toggleFavorite(QStringLiteral("/p/a.jpg"));
    // Replaces the good file behind the store's back; a.jpg now lives on in its memory alone.
    writeFile(library.file, "{ not json");
    // The file cannot serve as the base for this change, so the store builds on what it holds:
    // a.jpg stays and b.jpg is added.
    store.toggleFavorite(QStringLiteral("/p/b.jpg"));
    ASSERT_EQ(reports.setAside.size(), 1);
    EXPECT_EQ(readFile(reports.setAside.front()), QByteArray("{ not json"));
    FavoritesAndPresetsStore reopened(library.folder);
    EXPECT_EQ(reopened.allFavoritePaths(), (QSet<QString>{"/p/a.jpg", "/p/b.jpg"}));
}

TEST(FavoritesAndPresetsStore, NumbersAreWrittenTheSameUnderAGermanLocale) {
    Library library;
    // Called with a null locale, `setlocale` just returns the current name. It is copied into a
    // string because a later call may overwrite that buffer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // A default-constructed QLocale takes a copy of the current default. Qt and the C library keep
    // separate locales, so both are switched and both are restored.
    const QLocale previousDefault;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CustomEditPreset saved;
    {
        FavoritesAndPresetsStore store(library.folder);
        saved = store.savePreset(QStringLiteral("Komma"), turnedAndCropped());
        store.setRating(3, QStringLiteral("/p/a.jpg"));
    }
    const QByteArray text = readFile(library.file);
    // Reopened while German is still in force, so that reading the numbers is tested as well as
    // writing them. The locales are process-wide and go back before the checks, so later tests do
    // not inherit them.
    FavoritesAndPresetsStore reopened(library.folder);
    QLocale::setDefault(previousDefault);
    std::setlocale(LC_ALL, previous.c_str());
    // A German decimal comma would give `0,25`, which is not a JSON number.
    EXPECT_TRUE(text.contains("\"exposure\" : 0.25")) << text.constData();
    EXPECT_TRUE(text.contains("\"contrast\" : 1.5"));
    EXPECT_EQ(reopened.customPresets(), QList<CustomEditPreset>{saved});
    EXPECT_EQ(reopened.rating(QStringLiteral("/p/a.jpg")), 3);
}
