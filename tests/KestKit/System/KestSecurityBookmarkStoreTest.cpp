/*
 * Checks a store that keeps path bookmarks as one map inside a QSettings value and tracks which of
 * them are under access. Every test builds its own fixture with a temporary folder, an INI file
 * and a callback that stands for the system's yes or no to an access request. Tests save a
 * bookmark first, then resolve it or start access, and some read or write the raw settings value
 * to see exactly what is stored.
 */
#include "KestKit/System/KestSecurityBookmarkStore.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

// Member order matters: the settings file lies in dir, and the store is given a pointer to
// settings and a callback that uses this. Being built last, the store is also destroyed first. The
// callback reads grant at each request, so a test can change the answer between calls.
struct Fixture {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    QStringList accessAsked;
    bool grant = true;
    KestSecurityBookmarkStore store{"bookmarks", &settings, [this](const QString& path) {
                                        accessAsked.append(path);
                                        return grant;
                                    }};

    QString folder(const QString& name) {
        QDir(dir.path()).mkpath(name);
        // Cleaned so that the returned text equals the store's key and can be compared with it
        // directly.
        return QDir::cleanPath(dir.filePath(name));
    }
    // The local QFile closes on return, so the bytes are on disk before the caller uses the path.
    QString file(const QString& name, const QByteArray& bytes = "x") {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return QDir::cleanPath(dir.filePath(name));
    }
};

}  // namespace

TEST(KestSecurityBookmarkStoreTest, OnePathWrittenManyWaysNamesOneEntry) {
    Fixture f;
    const QString folder = f.folder("photos");
    f.store.saveBookmark(folder + "/");
    // No folder named "sub" exists, so "/sub/.." has to be resolved from the text and not by
    // asking the disk.
    for (const QString& form : {folder, folder + "/", folder + "/./", folder + "/sub/..", folder + "//"})
        EXPECT_TRUE(f.store.hasBookmark(form)) << form.toStdString();
    EXPECT_EQ(f.store.savedPaths(), QStringList{folder});

    EXPECT_EQ(KestSecurityBookmarkStore::keyForPath("~"), QDir::homePath());
    EXPECT_EQ(KestSecurityBookmarkStore::keyForPath("~/Pictures/"), QDir::homePath() + "/Pictures");
    // Another user's home is not expanded: it is a name relative to the working folder.
    EXPECT_EQ(KestSecurityBookmarkStore::keyForPath("~user/x"), QDir::current().absoluteFilePath("~user/x"));
    EXPECT_EQ(KestSecurityBookmarkStore::keyForPath("rel/a"), QDir::current().absoluteFilePath("rel/a"));
    // A path with a NUL inside has no key, just like an empty one.
    EXPECT_EQ(KestSecurityBookmarkStore::keyForPath(QString("/a") + QChar(u'\0') + "b"), QString());
    EXPECT_EQ(KestSecurityBookmarkStore::keyForPath(QString()), QString());
}

TEST(KestSecurityBookmarkStoreTest, SavedPathsAreInCodePointOrderAndMissingLocationsAreRefused) {
    Fixture f;
    EXPECT_TRUE(f.store.savedPaths().isEmpty());
    const QString b = f.folder("b");
    const QString a = f.folder("a");
    // U+1F600 is above U+FFFF: UTF-16 code units would put it before U+FF5E.
    const QString wide = f.folder(QString::fromUcs4(U"\U0001F600"));
    const QString fullWidth = f.folder(QString::fromUcs4(U"\uFF5E"));
    for (const QString& path : {b, a, wide, fullWidth})
        f.store.saveBookmark(path);
    // The emoji's first UTF-16 unit is 0xD83D, below 0xFF5E, while its code point 0x1F600 is above
    // it; a plain QString sort would therefore swap the last two.
    EXPECT_EQ(f.store.savedPaths(), (QStringList{a, b, fullWidth, wide}));

    EXPECT_THROW(f.store.saveBookmark(f.dir.filePath("missing")), KestError);
    EXPECT_THROW(f.store.saveBookmark(QString()), KestError);
    // Both refused saves must leave the four earlier entries as the only ones.
    EXPECT_EQ(f.store.savedPaths().size(), 4);
}

TEST(KestSecurityBookmarkStoreTest, ABadEntryCostsOnlyItselfAndIsKeptAsStored) {
    Fixture f;
    const QString good = f.folder("good");
    QVariantMap stored;
    stored.insert("/not-bytes", 42);
    stored.insert("/other-version",
                  QByteArray(R"({"kind":"kest-bookmark","version":2,"path":"/x","device":"1","inode":"2"})"));
    // The explicit length of 8 keeps the NUL: seven visible characters plus the NUL itself.
    // Without it the array would stop at seven.
    stored.insert("/nul", QByteArray("{\"kind\"\0", 8));
    stored.insert("/garbage", QByteArray("not json"));
    f.settings.setValue("bookmarks", stored);

    EXPECT_TRUE(f.store.savedPaths().isEmpty());
    EXPECT_FALSE(f.store.hasBookmark("/garbage"));
    f.store.saveBookmark(good);
    EXPECT_EQ(f.store.savedPaths(), QStringList{good});
    const QVariantMap after = f.settings.value("bookmarks").toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value());
    f.store.removeBookmark(good);
    // Adding and then removing a good entry gives back the map as it was, bad entries included.
    EXPECT_EQ(f.settings.value("bookmarks").toMap(), stored);

    // A stored value that is not a map at all is replaced by the new entry alone.
    f.settings.setValue("bookmarks", QStringLiteral("text"));
    f.store.saveBookmark(good);
    EXPECT_EQ(f.settings.value("bookmarks").toMap().keys(), QStringList{good});
}

TEST(KestSecurityBookmarkStoreTest, AccessStartsOnceStopsAndIsRetriedAfterARefusal) {
    Fixture f;
    const QString folder = f.folder("shoot");
    EXPECT_EQ(f.store.startAccessing(folder), std::nullopt);  // no bookmark: nothing started
    EXPECT_TRUE(f.accessAsked.isEmpty());
    f.store.saveBookmark(folder);

    f.grant = false;
    // A returned path is therefore no proof of access; isAccessing has to be asked for that.
    EXPECT_EQ(f.store.startAccessing(folder), folder);  // a refusal still gives the location
    EXPECT_FALSE(f.store.isAccessing(folder));
    f.grant = true;
    EXPECT_EQ(f.store.startAccessing(folder + "/"), folder);
    // One request was refused and one granted. The refusal was not remembered, or the second
    // request would not have been made.
    EXPECT_EQ(f.accessAsked.size(), 2);
    EXPECT_EQ(f.store.startAccessing(folder), folder);  // already under access: not asked again
    EXPECT_EQ(f.accessAsked.size(), 2);
    EXPECT_TRUE(f.store.isAccessing(folder));

    f.store.stopAccessing(f.dir.filePath("never"));
    // Access is still on here, so removing the bookmark has to end it as well as delete the entry.
    f.store.removeBookmark(folder);
    EXPECT_FALSE(f.store.isAccessing(folder));
    EXPECT_FALSE(f.store.hasBookmark(folder));

    const QString one = f.folder("one");
    const QString two = f.folder("two");
    f.store.saveBookmark(two);
    f.store.saveBookmark(one);
    // Saved as two, one but returned in path order.
    EXPECT_EQ(f.store.startAccessingAllSavedBookmarks(), (QStringList{one, two}));
    EXPECT_TRUE(f.store.isAccessing(one) && f.store.isAccessing(two));
    f.store.stopAccessingAll();
    EXPECT_FALSE(f.store.isAccessing(one) || f.store.isAccessing(two));
}

TEST(KestSecurityBookmarkStoreTest, AStaleRecordIsRenewedAndAVanishedOneStaysStored) {
    Fixture f;
    const QString photo = f.file("photo.jpg", "old");
    f.store.saveBookmark(photo);
    const QByteArray first = f.settings.value("bookmarks").toMap().value(photo).toByteArray();
    // A new file renamed over the old one: both existed at once, so the inode differs.
    const QString replacement = f.file("photo.tmp", "new");
    // The POSIX call replaces an existing target, which QFile::rename refuses to do.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(photo).constData()), 0);
    EXPECT_EQ(f.store.resolveBookmark(photo), photo);
    const QByteArray renewed = f.settings.value("bookmarks").toMap().value(photo).toByteArray();
    EXPECT_NE(renewed, first);
    // The renewed record now matches the file, so a second resolve must leave its bytes alone.
    EXPECT_EQ(f.store.resolveBookmark(photo), photo);
    EXPECT_EQ(f.settings.value("bookmarks").toMap().value(photo).toByteArray(), renewed);

    QFile::remove(photo);
    EXPECT_EQ(f.store.resolveBookmark(photo), std::nullopt);
    EXPECT_TRUE(f.store.resolveAllBookmarks().isEmpty());
    // hasBookmark tells of the stored entry, not of the file, so it stays true after the file is
    // gone.
    EXPECT_TRUE(f.store.hasBookmark(photo));
}

TEST(KestSecurityBookmarkStoreTest, ScopedAccessEndsAfterTheBodyEvenWhenItThrows) {
    Fixture f;
    const QString folder = f.folder("scoped");
    // No bookmark is saved in this test: scoped access does not need one, unlike startAccessing.
    // The body's return value is handed through, here the count of 1 seen inside.
    EXPECT_EQ(f.store.withScopedAccess(folder, [&] { return f.store.scopedAccesses(); }), 1);
    EXPECT_THROW(f.store.withScopedAccess(folder,
                                          [&]() -> int {
                                              EXPECT_EQ(f.store.scopedAccesses(), 1);
                                              throw std::runtime_error("body failed");
                                          }),
                 std::runtime_error);
    EXPECT_EQ(f.store.scopedAccesses(), 0);
    f.grant = false;
    bool ran = false;
    // A refusal does not skip the body; it runs with no scoped access counted, so a body cannot
    // take access for granted.
    f.store.withScopedAccess(folder, [&] {
        ran = true;
        EXPECT_EQ(f.store.scopedAccesses(), 0);
    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(f.store.isAccessing(folder));
}
