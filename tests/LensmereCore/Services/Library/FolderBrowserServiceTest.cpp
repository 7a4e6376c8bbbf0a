/*
 * Tests the folder service against real files: which images a folder listing holds and which one
 * is selected, how each sort order ranks them, and what document information and pixels an image
 * file yields. A fresh temporary root and a service are made for each test; helpers create files
 * below the root and strip it from results, so expectations read as short relative names. The
 * image tests write small pictures of four coloured quarters with different orientation tags and
 * check sizes and colours after decoding. Two tests change the working directory of the whole
 * process and put it back before checking their results.
 */
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "support/TestImages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>
#include <array>
#include <ostream>

// Readable failure messages for paths.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

class FolderBrowserServiceTest : public ::testing::Test {
protected:
    // Joins text without cleaning it, so dot segments reach the service as written.
    QString path(const QString& relative) const { return root.path() + QLatin1Char('/') + relative; }

    // An empty file (or one of `size` bytes), with its folders.
    QString touch(const QString& relative, qint64 size = 0) const {
        // Creates missing parent folders too. The open is checked with EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        out.write(QByteArray(static_cast<qsizetype>(size), 'x'));
        return file;
    }

    QString makeFolder(const QString& relative) const {
        QDir().mkpath(path(relative));
        return path(relative);
    }

    // Modification time to the nanosecond, so ties and near-ties are exact.
    static void setModified(const QString& file, qint64 seconds, long nanoseconds = 0) {
        // The first entry is the access time and the second the modification time. `utimensat`
        // takes nanoseconds, while a QDateTime stops at milliseconds and would lose the 500 ns
        // step that the date test relies on.
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }

    // Strips the root and its slash. A path outside the root stays whole, so a stray result stands
    // out in the failure message.
    QStringList names(const QStringList& paths) const {
        QStringList result;
        for (const QString& p : paths)
            result.append(p.startsWith(root.path() + '/') ? p.mid(root.path().size() + 1) : p);
        return result;
    }

    QTemporaryDir root;
    FolderBrowserService service;
};

// Stored landscape, 40 × 20, four distinct quarters, so any wrong turn or flip shows.
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);
// The colours go in as top left, top right, bottom left and bottom right. Unequal sides make a
// swapped width and height show as well.
QImage landscapeQuarters() {
    return TestImages::makeQuadrants(40, 20, kRed, kGreen, kBlue, kWhite);
}

}  // namespace

TEST_F(FolderBrowserServiceTest, SortOrderRawValuesAndCaptions) {
    // The two lists run side by side in the order of the enum cases; index i in each belongs to
    // `cases[i]`.
    const QStringList raw{"nameAsc",     "nameDesc",     "dateNewest",   "dateOldest",
                          "sizeLargest", "sizeSmallest", "ratingHighest"};
    const QStringList captions{"Name (A–Z)",   "Name (Z–A)",    "Newest First",    "Oldest First",
                               "Largest Size", "Smallest Size", "Highest Rating ★"};
    const auto cases = allCases<FolderSortOrder>();
    // Stops here on a mismatch, because the loop uses the same index in all three lists.
    ASSERT_EQ(cases.size(), 7u);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rawValue(cases[i]), raw[qsizetype(i)]);
        EXPECT_EQ(id(cases[i]), raw[qsizetype(i)]);
        EXPECT_EQ(fromRawValue<FolderSortOrder>(raw[qsizetype(i)]), cases[i]);
        EXPECT_EQ(englishDisplayName(cases[i]), captions[qsizetype(i)]);
    }
    // Lookup by raw value is exact: a capital first letter or an empty text gives no value, not a
    // default order.
    EXPECT_FALSE(fromRawValue<FolderSortOrder>(u"NameAsc").has_value());
    EXPECT_FALSE(fromRawValue<FolderSortOrder>(u"").has_value());
}

TEST_F(FolderBrowserServiceTest, SupportTestLooksAtTheExtensionOnly) {
    const QStringList extensions = FolderBrowserService::supportedExtensions();
    ASSERT_EQ(extensions.size(), 33);
    EXPECT_EQ(extensions.first(), "jpg");
    // Together with the first and last checks this pins the order of the list as well as its
    // length.
    EXPECT_EQ(extensions[18], "svg");
    EXPECT_EQ(extensions.last(), "rwl");

    struct Case {
        const char* name;
        bool supported;
    };
    // None of these files is created; the answer comes from the name. Letter case is ignored, and
    // the extension is taken from the last path component, so `folder.jpg/inner` has none.
    const Case cases[] = {
        {"/nowhere/IMG_0001.JPG", true},
        {"a.Jpe", true},
        {"raw.3FR", true},
        {"scan.ppm", true},  // not among the 33, but shared-mime-info calls it an image
        {"layers.xcf", true},
        {"a.qqq", false},  // an extension the system does not know
        {"notes.txt", false},
        {"doc.pdf", false},
        {"noextension", false},
        {"folder.jpg/inner", false},
        {"trailing.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.isSupportedImage(QString::fromUtf8(c.name)), c.supported) << c.name;
}

TEST_F(FolderBrowserServiceTest, ListsTheOpenedFilesFolderInNameOrder) {
    touch("IMG_0001.JPG");
    const QString opened = touch("img10.jpg");
    touch("img2.png");
    touch("scan.ppm");
    touch("notes.txt");
    touch("weird.qqq");
    touch(".hidden.jpg");
    makeFolder("folder.jpg");                                          // a directory named like an image
    touch("sub/inner.jpg");                                            // not without subfolders
    ASSERT_TRUE(QFile::link(path("img2.png"), path("zlink.png")));     // link to a file: listed
    ASSERT_TRUE(QFile::link(path("gone.jpg"), path("dangling.jpg")));  // dangling: not

    const auto listing = service.siblingImages(opened, false);
    // `img2` comes before `img10` because digit runs compare as numbers; plain text order would
    // put `img10` first. The index 2 points at the opened `img10.jpg`.
    EXPECT_EQ(names(listing.images), (QStringList{"IMG_0001.JPG", "img2.png", "img10.jpg", "scan.ppm", "zlink.png"}));
    EXPECT_EQ(listing.selectedIndex, 2);

    // Dot segments and a relative spelling name the same file.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    // `sub` really exists here, made along with `sub/inner.jpg`. The result must hold the same
    // absolute paths as the listing above, although the input was relative.
    const auto relative = service.siblingImages("sub/../scan.ppm", false);
    // The working directory belongs to the whole process, so it is restored before the checks.
    QDir::setCurrent(previous);
    EXPECT_EQ(relative.images, listing.images);
    EXPECT_EQ(relative.selectedIndex, 3);
}

TEST_F(FolderBrowserServiceTest, NamesThatAreNotUtf8AreLeftOut) {
    touch("a.jpg");
    // The raw name "b\xff.jpg" reads as "b\uFFFD.jpg", a name that as text opens another file.
    const QByteArray raw = QFile::encodeName(root.path()) + "/b\xff.jpg";
    // Goes through the system call because a QString cannot carry the lone 0xff byte; Qt would
    // turn it into the replacement character and create a different file.
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(names(service.siblingImages(root.path(), false).images), (QStringList{"a.jpg"}));
    // The flat listing and the subfolder walk are both checked, so neither may let the name
    // through.
    EXPECT_EQ(names(service.siblingImages(root.path(), true).images), (QStringList{"a.jpg"}));

    // When the look-alike exists it is listed, once.
    const QString lookAlike = QStringLiteral("b\uFFFD.jpg");
    touch(lookAlike);
    // Both files are now on disk and read as the same text, but only the look-alike can be opened
    // under it. Listing the raw name too would show it twice.
    EXPECT_EQ(names(service.siblingImages(root.path(), false).images), (QStringList{"a.jpg", lookAlike}));
}

TEST_F(FolderBrowserServiceTest, FoldersHiddenFilesAndMissingPaths) {
    touch("b.jpg");
    touch("a.jpg");
    makeFolder("empty");

    // The trailing `/./` is cleaned away, so the results begin with the plain root. Opening a
    // folder selects its first image.
    const auto folder = service.siblingImages(root.path() + "/./", false);
    EXPECT_EQ(names(folder.images), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(folder.selectedIndex, 0);

    const auto empty = service.siblingImages(path("empty"), true);
    EXPECT_TRUE(empty.images.isEmpty());
    // The index is 0 even when the list is empty, so a caller has to check the list before using
    // it.
    EXPECT_EQ(empty.selectedIndex, 0);

    // A hidden file is skipped by the listing, so it is shown alone.
    const QString hidden = touch(".secret.png");
    const auto alone = service.siblingImages(hidden, false);
    EXPECT_EQ(alone.images, QStringList{hidden});
    EXPECT_EQ(alone.selectedIndex, 0);

    // A path that does not exist counts as a file of its parent folder.
    const auto missingImage = service.siblingImages(path("missing.heic"), false);
    EXPECT_EQ(missingImage.images, QStringList{path("missing.heic")});
    EXPECT_EQ(missingImage.selectedIndex, 0);
    // The name has no image extension, so the file is not shown alone as `missing.heic` was; the
    // parent's images are listed from the first one.
    const auto missingOther = service.siblingImages(path("missing.txt"), false);
    EXPECT_EQ(names(missingOther.images), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(missingOther.selectedIndex, 0);

    // A file where the folder should be, and a folder that does not exist, list nothing.
    const auto underFile = service.siblingImages(path("a.jpg/c.jpg"), true);
    // `a.jpg` is a file, so there is no folder to list, but the path is named like an image and is
    // therefore returned alone.
    EXPECT_EQ(underFile.images, QStringList{path("a.jpg/c.jpg")});
    // No folder to list and no image name to fall back on, so the result is empty.
    const auto nowhere = service.siblingImages(path("no/such/folder/"), true);
    EXPECT_TRUE(nowhere.images.isEmpty());
    EXPECT_EQ(nowhere.selectedIndex, 0);
}

TEST_F(FolderBrowserServiceTest, SubfolderWalkSkipsHiddenFoldersAndSurvivesLinkLoops) {
    touch("top.jpg");
    const QString nested = touch("a/b/deep.png");
    touch("a/.cache/thumb.jpg");
    touch(".git/icon.png");
    touch("a/note.txt");
    ASSERT_TRUE(QFile::link(root.path(), path("a/b/loop")));  // back to the top
    ASSERT_TRUE(QFile::link(path("a"), path("alias")));       // a linked folder is not entered

    // Entering `.cache` or `.git` would add their images, and following `alias` or `loop` would
    // list `deep.png` again under another path.
    const auto tree = service.siblingImages(root.path(), true);
    EXPECT_EQ(names(tree.images), (QStringList{"a/b/deep.png", "top.jpg"}));
    EXPECT_EQ(tree.selectedIndex, 0);
    // Opening a file walks its own folder; the link back to the top is not followed.
    const auto below = service.siblingImages(nested, true);
    // The walk starts in `a/b`, where `loop` leads back to the root; following it would bring in
    // `top.jpg`.
    EXPECT_EQ(below.images, QStringList{nested});
    EXPECT_EQ(below.selectedIndex, 0);
    EXPECT_EQ(names(service.siblingImages(root.path(), false).images), QStringList{"top.jpg"});
}

TEST_F(FolderBrowserServiceTest, SubfolderWalkStopsAfterTwelveThousandEntriesFoldersIncluded) {
    // The top folder holds one subfolder only, so the walk yields it first, then its files:
    // the folder takes one of the 12,000 places.
    const QString sub = makeFolder("sub");
    for (int i = 0; i < 12005; ++i) {
        QFile file(QStringLiteral("%1/f%2.jpg").arg(sub).arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The walk has 12,006 entries before it, one folder and 12,005 files. It stops at 12,000, and
    // the folder uses one place, which leaves 11,999 images.
    EXPECT_EQ(service.siblingImages(root.path(), true).images.size(), 11999);
    // The flat listing is not subject to that limit and returns all 12,005.
    EXPECT_EQ(service.siblingImages(sub, false).images.size(), 12005);
}

TEST_F(FolderBrowserServiceTest, NameOrdersCompareDigitRunsByValueAndKeepTiesInGivenOrder) {
    // The three files called a.jpg or A.jpg are ties, since neither letter case nor the folder
    // counts in the comparison.
    const QStringList given{path("x/img10.jpg"), path("x/a.jpg"), path("y/A.jpg"), path("x/img2.jpg"), path("y/a.jpg")};
    EXPECT_EQ(names(service.sortImages(given, FolderSortOrder::nameAsc, {})),
              (QStringList{"x/a.jpg", "y/A.jpg", "y/a.jpg", "x/img2.jpg", "x/img10.jpg"}));
    // Ties keep the given order here too. Sorting by name and then reversing the list would be
    // wrong: it would put `y/a.jpg` before `y/A.jpg` and `x/a.jpg`.
    EXPECT_EQ(names(service.sortImages(given, FolderSortOrder::nameDesc, {})),
              (QStringList{"x/img10.jpg", "x/img2.jpg", "x/a.jpg", "y/A.jpg", "y/a.jpg"}));
}

TEST_F(FolderBrowserServiceTest, DateAndSizeOrdersReadEachFileAndFallBackToNameOrder) {
    const QString a = touch("a.jpg", 10);
    const QString b = touch("b.jpg", 10);
    const QString c = touch("c.jpg", 30);
    const QString d = touch("d.jpg", 5);
    const QString missing = path("missing.jpg");  // no date: distant past; no size: 0
    setModified(a, 1'000'000);
    setModified(b, 1'000'000);
    setModified(c, 3'000'000);
    setModified(d, 1'000'000, 500);  // half a microsecond after a and b
    // b is given before a, so a result with a first must come from the name order and not from the
    // input order.
    const QStringList given{missing, b, d, c, a};

    struct Case {
        FolderSortOrder order;
        QStringList expected;
    };
    // Equal dates and sizes fall back to ascending names in both directions: a precedes b under
    // newest and oldest, largest and smallest. d is 500 ns newer than a and b, so a comparison in
    // milliseconds would wrongly tie the three and place d after b.
    const Case cases[] = {
        {FolderSortOrder::dateNewest, {"c.jpg", "d.jpg", "a.jpg", "b.jpg", "missing.jpg"}},
        {FolderSortOrder::dateOldest, {"missing.jpg", "a.jpg", "b.jpg", "d.jpg", "c.jpg"}},
        {FolderSortOrder::sizeLargest, {"c.jpg", "a.jpg", "b.jpg", "d.jpg", "missing.jpg"}},
        {FolderSortOrder::sizeSmallest, {"missing.jpg", "d.jpg", "a.jpg", "b.jpg", "c.jpg"}},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(names(service.sortImages(given, entry.order, {})), entry.expected)
            << rawValue(entry.order).toStdString();
}

TEST_F(FolderBrowserServiceTest, RatingOrderLooksUpStandardizedPathsAndReturnsPathsUnchanged) {
    // Cleans to `b.jpg`, the key that holds the 5 below. The lookup uses the clean path, but the
    // list must return this spelling.
    const QString dotted = root.path() + "/sub/../b.jpg";
    const QStringList given{path("d.jpg"), path("c.jpg"), dotted, path("a.jpg"), path("e.jpg")};
    const QHash<QString, int> ratings{{path("a.jpg"), 3}, {path("b.jpg"), 5}, {path("c.jpg"), 3}, {path("e.jpg"), 1}};
    // The order is 5, then the two 3s by name (a before c, although c was given first), then 1. d
    // has no entry and ranks below the lowest rating.
    EXPECT_EQ(service.sortImages(given, FolderSortOrder::ratingHighest, ratings),
              (QStringList{dotted, path("a.jpg"), path("c.jpg"), path("e.jpg"), path("d.jpg")}));
}

TEST_F(FolderBrowserServiceTest, OneInstanceServesManyThreadsAtOnce) {
    QStringList files;
    // Sizes run from 0 to 6 over 40 files, so many are equal and the name fallback takes part in
    // the comparison between threads.
    for (int i = 0; i < 40; ++i)
        files.append(touch(QStringLiteral("sub%1/img%2.jpg").arg(i % 3).arg(i), i % 7));
    const auto expectedListing = service.siblingImages(root.path(), true).images;
    const auto expectedSorted = service.sortImages(files, FolderSortOrder::sizeLargest, {});
    ASSERT_EQ(expectedListing.size(), 40);

    // Sixteen jobs, whose input values are ignored, share the one service. Each repeats the
    // listing and the sort and reports whether both match the answers worked out beforehand on a
    // single thread.
    const QList<bool> agreed = QtConcurrent::blockingMapped(QList<int>(16, 0), [&](int) {
        return service.siblingImages(root.path(), true).images == expectedListing &&
               service.sortImages(files, FolderSortOrder::sizeLargest, {}) == expectedSorted;
    });
    EXPECT_EQ(agreed.count(true), 16);
}

TEST_F(FolderBrowserServiceTest, DocumentInfoOfAQuarterTurnedJpegHoldsTheUprightSize) {
    makeFolder("photos");
    const QString file = path("photos/Portrait.jpg");
    // Stored as 40 × 20 with orientation 6, a quarter turn, so the upright size checked below is
    // 20 × 40.
    ASSERT_TRUE(TestImages::writeJpeg(file, landscapeQuarters(), 90, 6));

    // The dot segments must be gone from the `url` that comes back.
    const auto info = service.readDocumentInfo(root.path() + "/photos/./../photos/Portrait.jpg");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->url, file);
    EXPECT_EQ(info->fileName, "Portrait.jpg");
    // The extension is reported in upper case, while `fileName` keeps the spelling on disk.
    EXPECT_EQ(info->fileExtension, "JPG");
    EXPECT_EQ(info->fileSizeBytes, QFileInfo(file).size());
    EXPECT_EQ(info->pixelWidth, 20);
    EXPECT_EQ(info->pixelHeight, 40);
    EXPECT_EQ(info->frameCount, 1);
    EXPECT_EQ(info->colorModel, "RGB");
    EXPECT_FALSE(info->hasAlpha);
    EXPECT_FALSE(info->isAnimated());
    // Must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(info->modifiedAt.has_value());
    EXPECT_EQ(*info->modifiedAt, QFileInfo(file).lastModified());

    // Orientation 1 keeps the stored size; the resolution is truncated to whole dots per inch.
    ASSERT_TRUE(TestImages::writeJpeg(path("flat.jpeg"), landscapeQuarters(), 90, 1));
    const auto flat = service.readDocumentInfo(path("flat.jpeg"));
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(flat->pixelWidth, 40);
    EXPECT_EQ(flat->pixelHeight, 20);
    EXPECT_EQ(flat->fileExtension, "JPEG");

    ASSERT_TRUE(TestImages::writeWithResolution(path("print.png"), landscapeQuarters(), 300.7));
    const auto print = service.readDocumentInfo(path("print.png"));
    ASSERT_TRUE(print.has_value());
    // Rounding to the nearest number would give 301.
    EXPECT_EQ(print->dpi, 300);

    // The colour's alpha is 100 out of 255, so the PNG has to carry an alpha channel, unlike the
    // JPEG above.
    ASSERT_TRUE(TestImages::writeImage(path("alpha.png"), TestImages::makeSolid(8, 6, QColor(10, 20, 30, 100))));
    const auto alpha = service.readDocumentInfo(path("alpha.png"));
    ASSERT_TRUE(alpha.has_value());
    EXPECT_TRUE(alpha->hasAlpha);
    EXPECT_EQ(alpha->pixelWidth, 8);
    EXPECT_EQ(alpha->pixelHeight, 6);
}

TEST_F(FolderBrowserServiceTest, FilesThatAreNoImagesHaveNoDocumentInfoAndDecodeToNothing) {
    ASSERT_TRUE(TestImages::writeBytes(path("fake.jpg"), "this is plain text, not a JPEG\n"));
    ASSERT_TRUE(TestImages::writeJpeg(path("whole.jpg"), landscapeQuarters(), 90, 6));
    ASSERT_TRUE(TestImages::writeTruncatedCopy(path("whole.jpg"), path("truncated.jpg"), 40));

    // The empty name stands for the root folder itself, which is not an image either.
    for (const QString name : {"fake.jpg", "truncated.jpg", "missing.jpg", ""}) {
        const QString file = name.isEmpty() ? root.path() : path(name);  // a folder, too
        // Each of these must come back as no value or a null image, with a maximum size and
        // without one, so callers can test the result and need no error path.
        EXPECT_FALSE(service.readDocumentInfo(file).has_value()) << name.toStdString();
        EXPECT_TRUE(service.loadOrientedImage(file, std::nullopt).isNull()) << name.toStdString();
        EXPECT_TRUE(service.loadOrientedImage(file, 64).isNull()) << name.toStdString();
    }
}

TEST_F(FolderBrowserServiceTest, DecodesUprightWithAndWithoutAMaximumPixelSize) {
    // Three copies of one picture: tagged with orientation 6, tagged with 1, and without a tag,
    // which has to behave like 1.
    const QString portrait = path("portrait.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(portrait, landscapeQuarters(), 95, 6));
    const QString plain = path("plain.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(plain, landscapeQuarters(), 95, 1));
    const QString untagged = path("untagged.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(untagged, landscapeQuarters(), 95));

    // Orientation 6 turns the stored image a quarter clockwise: the stored bottom-left quarter
    // becomes the top-left one.
    const std::array<QColor, 4> upright{kBlue, kRed, kWhite, kGreen};  // TL, TR, BL, BR
    const std::array<QColor, 4> asStored{kRed, kGreen, kBlue, kWhite};
    struct Case {
        QString file;
        std::optional<int> maxPixelSize;
        QSize size;
        std::array<QColor, 4> quarters;
    };
    // The maximum applies to the longer side and the shape is kept: 20 × 40 with a maximum of 10
    // is scaled by a quarter to 5 × 10. A maximum of 400 leaves the size alone.
    const Case cases[] = {
        {portrait, std::nullopt, {20, 40}, upright},  {portrait, 10, {5, 10}, upright},
        {portrait, 400, {20, 40}, upright},  // never enlarged
        {plain, std::nullopt, {40, 20}, asStored},    {plain, 10, {10, 5}, asStored},
        {untagged, std::nullopt, {40, 20}, asStored},
    };
    for (const Case& c : cases) {
        const std::string label =
            c.file.toStdString() + " max " + (c.maxPixelSize ? std::to_string(*c.maxPixelSize) : "none");
        const QImage image = service.loadOrientedImage(c.file, c.maxPixelSize);
        // Stops before pixels are read, since a null image has none.
        ASSERT_FALSE(image.isNull()) << label;
        // The same pixel format is expected whatever the orientation or scaling, so code that
        // reads the bytes can rely on one layout.
        EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied) << label;
        ASSERT_EQ(image.size(), c.size) << label;
        // The middle of each quarter, clear of the edges where JPEG blurs colours together.
        const int w = image.width();
        const int h = image.height();
        // Listed in the same order as the colours. For the 5 × 10 image, w / 4 is 1 and h / 4 is
        // 2, which gives (1, 2), (3, 2), (1, 7) and (3, 7); the far side is mirrored from the last
        // pixel, so it stays inside the image.
        const QPoint centres[4] = {
            {w / 4, h / 4}, {w - 1 - w / 4, h / 4}, {w / 4, h - 1 - h / 4}, {w - 1 - w / 4, h - 1 - h / 4}};
        for (int q = 0; q < 4; ++q) {
            const QColor seen = TestImages::pixelAt(image, centres[q].x(), centres[q].y());
            // JPEG does not keep colours exactly, hence the tolerance of 40, far less than the
            // distance between the four colours.
            EXPECT_TRUE(TestImages::colorsClose(seen, c.quarters[size_t(q)], 40))
                << label << " quarter " << q << ": " << seen.name().toStdString();
        }
    }

    // Decoding uses the path as given, relative ones included.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    // The upright size also shows that the orientation is read through the relative path and not
    // lost along the way.
    const QImage relative = service.loadOrientedImage("portrait.jpg", std::nullopt);
    QDir::setCurrent(previous);
    EXPECT_EQ(relative.size(), QSize(20, 40));
}
