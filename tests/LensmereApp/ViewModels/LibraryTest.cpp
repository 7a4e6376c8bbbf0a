// The library: opening files and folders, selection, navigation, sorting, subfolders, the Trash,
// thumbnails, and what its background results may still land on, on real generated files with the fake
// clock. (Read-ahead and kept edits as the load uses them: LoadingTest.)
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QFile>

namespace {

class Opening : public EditorFixture {
protected:
    // a.jpg, b.jpg, c.jpg (c is the largest file).
    void threePhotos() {
        writePhoto("a.jpg");
        writePhoto("b.jpg", 30, 20);
        writePhoto("c.jpg", 60, 40);
    }
};

TEST_F(Opening, OneFileListsItsFolderInSortOrderAndSelectsIt) {
    threePhotos();
    writeBytes("notes.txt", "not an image");
    writePhoto("nested/d.jpg");
    struct Case {
        FolderSortOrder order;
        bool subfolders;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {FolderSortOrder::nameAsc, false, {"a.jpg", "b.jpg", "c.jpg"}},
        {FolderSortOrder::nameDesc, false, {"c.jpg", "b.jpg", "a.jpg"}},
        {FolderSortOrder::sizeLargest, false, {"c.jpg", "b.jpg", "a.jpg"}},
        {FolderSortOrder::nameAsc, true, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}},
    };
    for (const Case& c : cases) {
        model.reset();
        vm().setSortOrder(c.order);
        vm().setIncludeSubfolders(c.subfolders);
        vm().setViewMode(EditorViewModel::WorkspaceViewMode::grid);
        vm().openURLs({photo("b.jpg")});
        EXPECT_EQ(names(), c.expected) << int(c.order);
        EXPECT_EQ(current(), "b.jpg");
        EXPECT_EQ(vm().rootOpenedURL(), photo("b.jpg"));
        EXPECT_EQ(vm().viewMode(), EditorViewModel::WorkspaceViewMode::single);
        EXPECT_TRUE(vm().hasImage());
    }
}

TEST_F(Opening, FolderSelectsTheFirstFileNameWhereverTheOrderPutsIt) {
    threePhotos();
    for (auto [order, index] : {std::pair{FolderSortOrder::nameAsc, 0}, std::pair{FolderSortOrder::nameDesc, 2}}) {
        model.reset();
        vm().setSortOrder(order);
        vm().openURLs({scratch.filePath("photos")});
        EXPECT_EQ(vm().currentIndex(), index);
        EXPECT_EQ(current(), "a.jpg");
    }
}

TEST_F(Opening, SeveralFilesBrowseTheSupportedOnesInFileNameOrder) {
    writePhoto("b.jpg");
    writePhoto("a.png");
    writePhoto("img10.jpg");
    writePhoto("img2.jpg");
    writeBytes("notes.txt", "x");
    writeBytes("readme.txt", "x");
    vm().setRootOpenedURL(QString("/earlier"));

    vm().openURLs({photo("b.jpg"), photo("a.png"), photo("notes.txt")});
    EXPECT_EQ(names(), (QStringList{"a.png", "b.jpg"}));
    EXPECT_EQ(current(), "a.png");
    EXPECT_EQ(vm().rootOpenedURL(), QString("/earlier"));

    vm().openURLs({photo("img10.jpg"), photo("img2.jpg")});
    EXPECT_EQ(names(), (QStringList{"img2.jpg", "img10.jpg"}));

    // No supported file among them: the first one's folder opens, as passed.
    const QString unclean = scratch.filePath("photos/./readme.txt");
    vm().openURLs({unclean, photo("notes.txt")});
    EXPECT_EQ(vm().rootOpenedURL(), unclean);
    EXPECT_EQ(names(), (QStringList{"a.png", "b.jpg", "img2.jpg", "img10.jpg"}));
    EXPECT_EQ(current(), "a.png");
}

TEST_F(Opening, NothingToShowKeepsThePreviousFolderAndSaysSo) {
    threePhotos();
    vm().openURLs({photo("b.jpg")});
    const QStringList before = vm().folderImages();
    QDir().mkpath(scratch.filePath("empty"));
    for (const QString& target : {scratch.filePath("empty"), scratch.filePath("missing/x.txt")}) {
        vm().openURLs({target});
        EXPECT_EQ(vm().folderImages(), before);
        EXPECT_EQ(current(), "b.jpg");
        EXPECT_EQ(vm().toastMessage(), "No supported images found.");
        EXPECT_TRUE(vm().toastIsError());
    }
    vm().openURLs({});  // nothing at all
    EXPECT_EQ(vm().folderImages(), before);
}

TEST_F(Opening, NavigationWrapsAndSelectionSkipsTheImageInView) {
    threePhotos();
    vm().openURLs({photo("a.jpg")});
    vm().navigatePrevious();
    EXPECT_EQ(current(), "c.jpg");
    vm().navigateNext();
    EXPECT_EQ(current(), "a.jpg");

    const int decodesBefore = int(loading->decodes.size());
    vm().setViewMode(EditorViewModel::WorkspaceViewMode::grid);
    vm().selectImage(0, false);
    EXPECT_EQ(vm().viewMode(), EditorViewModel::WorkspaceViewMode::grid);
    vm().selectImage(0, true);
    EXPECT_EQ(vm().viewMode(), EditorViewModel::WorkspaceViewMode::single);
    EXPECT_EQ(int(loading->decodes.size()), decodesBefore);  // not loaded again
    vm().selectImage(3, true);                               // outside: nothing
    vm().selectImage(-1, true);
    EXPECT_EQ(current(), "a.jpg");
    vm().selectImage(2, false);
    EXPECT_EQ(current(), "c.jpg");

    // One image: navigation does nothing.
    vm().openURLs({photo("a.jpg"), photo("a.jpg")});
    EXPECT_EQ(vm().folderImages().size(), 2);  // the same file twice still reloads
    const int before = loading->decodeCount("a.jpg:1800");
    vm().navigateNext();
    EXPECT_EQ(loading->decodeCount("a.jpg:1800"), before + 1);
    vm().openURLs({photo("a.jpg"), photo("notes.md")});
    EXPECT_EQ(vm().folderImages().size(), 1);
    vm().navigateNext();
    vm().navigatePrevious();
    EXPECT_EQ(current(), "a.jpg");
}

TEST_F(Opening, SortOrderKeepsTheSameFileInView) {
    threePhotos();
    vm().openURLs({photo("b.jpg")});
    loading->decodes.clear();
    vm().applySortOrder(FolderSortOrder::sizeSmallest);
    EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    vm().applySortOrder(FolderSortOrder::sizeLargest);
    EXPECT_EQ(names(), (QStringList{"c.jpg", "b.jpg", "a.jpg"}));
    EXPECT_EQ(current(), "b.jpg");
    EXPECT_EQ(vm().sortOrder(), FolderSortOrder::sizeLargest);
    EXPECT_EQ(loading->decodeCount("b.jpg:full") + loading->decodeCount("b.jpg:1800"), 0);
}

TEST_F(Opening, SubfolderToggleReopensAndCountsInBothLanguages) {
    vm().toggleIncludeSubfolders();  // nothing opened: the flag flips, no toast
    EXPECT_TRUE(vm().includeSubfolders());
    EXPECT_FALSE(vm().toastMessage());
    vm().setIncludeSubfolders(false);

    threePhotos();
    writePhoto("nested/d.jpg");
    vm().openURLs({scratch.filePath("photos")});
    vm().toggleIncludeSubfolders();
    EXPECT_EQ(vm().folderImages().size(), 4);
    EXPECT_EQ(vm().toastMessage(), "Subfolders included (4 images)");
    EXPECT_FALSE(vm().toastIsError());

    AppLanguage::setCurrent(AppLanguage::tr);
    vm().toggleIncludeSubfolders();
    EXPECT_EQ(vm().toastMessage(), "Yalnızca geçerli klasör (3 görsel)");
    vm().openURLs({scratch.filePath("nothing-here")});
    EXPECT_EQ(vm().toastMessage(), "Desteklenen görsel bulunamadı.");
    AppLanguage::setFollowSystem();
}

TEST_F(Opening, TrashMovesToTheNextImageAndEmptiesTheStageAfterTheLast) {
    threePhotos();
    vm().openURLs({photo("b.jpg")});
    settle();
    ASSERT_TRUE(vm().thumbnails().contains(photo("b.jpg")));

    vm().moveCurrentToTrash();  // the middle one: the former third is shown
    EXPECT_EQ(names(), (QStringList{"a.jpg", "c.jpg"}));
    EXPECT_EQ(current(), "c.jpg");
    EXPECT_FALSE(vm().thumbnails().contains(photo("b.jpg")));
    EXPECT_EQ(vm().toastMessage(), "Moved to Trash");
    EXPECT_FALSE(vm().toastIsError());

    vm().moveCurrentToTrash();  // the last: the new last
    EXPECT_EQ(current(), "a.jpg");
    auto edited = vm().adjustments();
    edited.exposure = 1;
    vm().setAdjustments(edited);
    vm().moveCurrentToTrash();  // the only one
    EXPECT_TRUE(vm().folderImages().isEmpty());
    EXPECT_EQ(vm().currentIndex(), 0);
    EXPECT_FALSE(vm().hasImage());
    EXPECT_TRUE(vm().renderedDisplayImage().isNull());
    EXPECT_TRUE(vm().originalDisplayImage().isNull());
    EXPECT_FALSE(vm().documentInfo());
    EXPECT_EQ(vm().histogram(), ImageHistogram::empty());
    EXPECT_TRUE(vm().metadata().entries.isEmpty());
    EXPECT_EQ(vm().adjustments().exposure, 1);  // the edit state waits for the next load
    EXPECT_EQ(vm().toastMessage(), "Moved to Trash");
    EXPECT_EQ(trash->requests, (QStringList{photo("b.jpg"), photo("c.jpg"), photo("a.jpg")}));
    vm().moveCurrentToTrash();  // nothing in view: nothing asked
    EXPECT_EQ(trash->requests.size(), 3);
}

TEST_F(Opening, RefusedTrashChangesNothing) {
    threePhotos();
    vm().openURLs({photo("b.jpg")});
    trash->failure = "The Trash folder could not be created, so the file was not moved.";
    vm().moveCurrentToTrash();
    EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(current(), "b.jpg");
    EXPECT_EQ(vm().toastMessage(), trash->failure);
    EXPECT_TRUE(vm().toastIsError());
}

TEST_F(Opening, PanelOpensWhatWasChosenThroughAMainThreadHop) {
    threePhotos();
    vm().promptOpenFileOrFolder();
    ASSERT_TRUE(panels->pending);
    panels->pending(std::nullopt);  // cancelled
    settle();
    EXPECT_TRUE(vm().folderImages().isEmpty());
    vm().promptOpenFileOrFolder();
    panels->pending(QStringList{photo("c.jpg")});
    EXPECT_TRUE(vm().folderImages().isEmpty());  // not before the hop
    scheduler->runPosted();
    EXPECT_EQ(current(), "c.jpg");
}

// ----- thumbnails -----

TEST_F(Opening, ThumbnailsArePublishedInFolderOrderAtThumbnailSize) {
    writePhoto("a.jpg", 440, 300);
    writePhoto("b.jpg");
    writePhoto("c.jpg", 300, 600);
    scheduler->workers = 3;
    vm().openURLs({photo("a.jpg")});
    QStringList published;
    QObject::connect(&vm(), &EditorViewModel::thumbnailsChanged, [&] {
        for (const QString& p : vm().thumbnails().keys())
            if (!published.contains(QFileInfo(p).fileName())) published << QFileInfo(p).fileName();
    });
    // Three workers, two read-aheads and the folder's rename recovery.
    ASSERT_EQ(scheduler->detachedOfPriority(TaskPriority::utility), 3 + 2 + 1);
    settle();
    EXPECT_EQ(published, (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(vm().thumbnails().value(photo("a.jpg")).size(), QSize(220, 150));
    EXPECT_EQ(vm().thumbnails().value(photo("c.jpg")).size(), QSize(110, 220));
    EXPECT_EQ(vm().thumbnails().value(photo("b.jpg")).size(), QSize(24, 16));
}

// The folder's thumbnails take every core: they wait until the picture in view is decoded, or has failed to be,
// and then the whole folder gets them.
TEST_F(Opening, ThumbnailsWaitForThePictureInViewThenCoverTheFolder) {
    threePhotos();
    writeBytes("bad.jpg", "not a picture");
    scheduler->inlineJobs = false;  // the picture's decode waits on a worker, as on a real launch
    for (const char* inView : {"b.jpg", "bad.jpg"}) {
        SCOPED_TRACE(inView);
        int thumbnailsWhilePending = 0, thumbnails = 0;
        loading->beforeDecode = [&](const QString&, std::optional<int> size) {
            if (size != 220) return;
            ++thumbnails;
            thumbnailsWhilePending += vm().isPreviewDecodePending();
        };
        vm().openURLs({photo(inView)});
        ASSERT_TRUE(vm().isPreviewDecodePending());
        settle();
        EXPECT_EQ(thumbnailsWhilePending, 0);
        EXPECT_GT(thumbnails, 0);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            EXPECT_TRUE(vm().thumbnails().contains(photo(name))) << name;
    }

    // Another folder opened during a run: the run stops before its next decode, though the new one waits.
    writePhoto("more/p.jpg");
    writePhoto("more/q.jpg");
    writePhoto("other/x.jpg");
    loading->beforeDecode = [&, started = false](const QString& path, std::optional<int> size) mutable {
        if (size == 220 && !started && QFileInfo(path).fileName() == "p.jpg") {
            started = true;
            vm().openURLs({photo("other/x.jpg")});
            EXPECT_TRUE(vm().isPreviewDecodePending());
        }
    };
    vm().openURLs({photo("more/p.jpg")});
    settle();
    EXPECT_EQ(loading->decodeCount("q.jpg:220"), 0);
    EXPECT_EQ(vm().thumbnails().keys(), QStringList{photo("other/x.jpg")});
}

// Every thumbnail of a folder is held, thousands of them: compressed, a small part of their pixels' bytes, while
// each file still gets its own picture and one with transparency keeps its alpha.
TEST_F(Opening, EveryFileOfALargeFolderGetsAThumbnailHeldWellUnderItsPixelsBytes) {
    const int count = 80;
    for (int i = 0; i < count; ++i)
        writePhoto(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), 440, 330);
    QImage clear(60, 40, QImage::Format_ARGB32);
    clear.fill(QColor(0, 0, 255, 0));
    ASSERT_TRUE(TestImages::writeImage(photo("clear.png"), clear));
    vm().openURLs({photo("p000.jpg")});
    settle();
    ASSERT_EQ(vm().thumbnails().size(), count + 1);
    qint64 held = 0;
    for (int i = 0; i < count; ++i) {
        const CompactThumbnail thumbnail =
            vm().thumbnails().value(photo(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
        ASSERT_EQ(thumbnail.size(), QSize(220, 165)) << i;
        held += thumbnail.byteSize();
    }
    // A quarter of a byte a pixel, where the pixels took three.
    EXPECT_LT(held, qint64(count) * 220 * 165 / 4);
    const QImage opaque = vm().thumbnails().value(photo("p007.jpg")).image();
    ASSERT_EQ(opaque.size(), QSize(220, 165));
    // The fixture is a gradient: red follows x, green follows y.
    EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(opaque, 110, 82), QColor(127, 127, 128), 8))
        << TestImages::pixelAt(opaque, 110, 82).name().toStdString();
    const QImage transparent = vm().thumbnails().value(photo("clear.png")).image();
    ASSERT_FALSE(transparent.isNull());
    EXPECT_TRUE(transparent.hasAlphaChannel());
    EXPECT_EQ(transparent.pixelColor(30, 20).alpha(), 0);
}

TEST_F(Opening, ANewRunStopsTheOldOneBeforeItsNextDecode) {
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        writePhoto(n);
    writePhoto("other/x.jpg");
    vm().openURLs({photo("a.jpg")});
    // Run the first thumbnail decode only; the second run starts while the first is under way.
    loading->beforeDecode = [&, started = false](const QString& path, std::optional<int> size) mutable {
        if (size == 220 && !started && QFileInfo(path).fileName() == "a.jpg") {
            started = true;
            vm().openURLs({photo("other/x.jpg")});
        }
    };
    settle();
    EXPECT_EQ(loading->decodeCount("b.jpg:220") + loading->decodeCount("c.jpg:220") + loading->decodeCount("d.jpg:220"),
              0);
    // The map keeps the current list's entries only: a.jpg's decode finished, but its folder left.
    EXPECT_EQ(vm().thumbnails().keys(), QStringList{photo("other/x.jpg")});
}

TEST_F(Opening, UnchangedThumbnailsAreNotDecodedAgainButChangedOnesAre) {
    writePhoto("a.jpg");
    writePhoto("b.jpg");
    vm().openURLs({photo("a.jpg")});
    settle();
    ASSERT_EQ(vm().thumbnails().size(), 2);
    writePhoto("b.jpg", 50, 50);  // rewritten: another size and time
    QFile::remove(photo("a.jpg"));
    writePhoto("a.jpg", 24, 16);
    QFile(photo("a.jpg"))
        .setFileTime(QFileInfo(photo("b.jpg")).lastModified().addSecs(-100), QFileDevice::FileModificationTime);
    loading->decodes.clear();
    vm().preloadThumbnails();
    settle();
    EXPECT_EQ(loading->decodeCount("b.jpg:220"), 1);
    EXPECT_EQ(loading->decodeCount("a.jpg:220"), 1);  // its time changed
    EXPECT_EQ(vm().thumbnails().value(photo("b.jpg")).size(), QSize(50, 50));
    loading->decodes.clear();
    vm().preloadThumbnails();
    settle();
    EXPECT_EQ(loading->decodeCount(":220"), 0);
}

TEST_F(Opening, BadFilesAndAVanishingFolderGiveNoThumbnailAndNoCrash) {
    writePhoto("good.jpg");
    writeBytes("empty.jpg", {});
    writeBytes("text.png", "this is text, not a picture");
    TestImages::writeTruncatedCopy(writePhoto("whole.jpg", 200, 200), photo("truncated.jpg"), 300);
    QFile::remove(photo("whole.jpg"));
    TestImages::writeBytes(photo("locked.jpg"), TestImages::readBytes(photo("good.jpg")));
    QFile::setPermissions(photo("locked.jpg"), QFileDevice::Permissions());

    vm().openURLs({scratch.filePath("photos")});
    EXPECT_EQ(vm().folderImages().size(), 5);
    settle();
    EXPECT_TRUE(vm().thumbnails().contains(photo("good.jpg")));
    EXPECT_FALSE(vm().thumbnails().contains(photo("empty.jpg")));
    EXPECT_FALSE(vm().thumbnails().contains(photo("text.png")));

    // The folder goes away between two runs' decodes.
    model.reset();
    vm().openURLs({scratch.filePath("photos")});
    ASSERT_TRUE(QDir(scratch.filePath("photos")).removeRecursively());
    settle();
    EXPECT_TRUE(vm().thumbnails().isEmpty());
    vm().navigateNext();  // the file is gone: the stage empties, nothing stale stays
    EXPECT_TRUE(vm().renderedDisplayImage().isNull());
    EXPECT_FALSE(vm().documentInfo());
    EXPECT_FALSE(vm().toastMessage());
}

// Read-aheads belong to the list they were started for: a new or reordered list overtakes them, so they
// never decode for it, and each neighbour of the new list is decoded once.
TEST_F(Opening, ANewOrReorderedListOvertakesTheOldListsReadAheads) {
    const QStringList six{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
    for (const QString& n : six)
        writePhoto(n);
    vm().openURLs({photo("a.jpg")});                 // b, c, e and f queued, none decoded yet
    vm().applySortOrder(FolderSortOrder::nameDesc);  // the same four neighbours, in another list
    settle();
    ASSERT_EQ(vm().readAheadPaths().size(), 4);
    for (const QString& p : vm().readAheadPaths())
        EXPECT_EQ(loading->decodeCount(QFileInfo(p).fileName() + ":1800"), 1) << p.toStdString();

    writePhoto("other/x.jpg");
    writePhoto("other/y.jpg");
    vm().navigateNext();  // to f: d is queued as its new neighbour
    loading->decodes.clear();
    vm().openURLs({photo("other/x.jpg")});
    settle();
    for (const QString& n : six)
        EXPECT_EQ(loading->decodeCount(n + ":1800"), 0) << n.toStdString();
    EXPECT_EQ(vm().readAheadPaths(), QStringList{photo("other/y.jpg")});
}

// A load that lands after the arrow has moved on shows nothing of its image: neither its picture nor its
// facts reach the stage of the image then in view.
TEST_F(Opening, ALoadThatLandsAfterTheArrowMovedOnIsDropped) {
    for (int i = 0; i < 6; ++i)
        writePhoto(QString("%1.jpg").arg(QChar('a' + i)), 20 + 10 * i, 16 + 4 * i);
    vm().openURLs({photo("a.jpg")});
    settle();
    scheduler->inlineJobs = false;
    vm().selectImage(3, false);  // d, not read ahead: its facts and its preview are decoded on workers
    while (scheduler->runOneDetached()) {
    }
    EXPECT_EQ(loading->decodeCount("d.jpg:1800"), 1);  // decoded; its landings wait on the main thread
    vm().navigatePrevious();                           // c, read ahead: on the stage at once
    settle();
    EXPECT_EQ(current(), "c.jpg");
    EXPECT_EQ(vm().renderedDisplayImage().size(), QSize(40, 24));
    ASSERT_TRUE(vm().documentInfo());
    EXPECT_EQ(vm().documentInfo()->pixelWidth, 40);
    EXPECT_FALSE(vm().isLoadingImage());
}

}  // namespace
