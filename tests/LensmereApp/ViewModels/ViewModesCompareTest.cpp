// View modes, the slideshow, side-by-side compare (B, the panes, the difference image, blink), the
// window pin and the grid filter. Every timing runs on the fake clock.
#include "LensmereApp/ViewModels/Fakes/CommandFixture.h"

#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include "support/TestImages.h"

#include <QFile>
#include <limits>

namespace {

// Puts the shared command fixture under a suite name of its own and adds no state. The tests act
// on the editor, then call settle for work that waits, such as decodes and differences, or advance
// for the slideshow and blink timers. An expectation written before settle therefore checks what
// the user sees while work is still waiting, and one after it checks what finally landed, so
// moving a settle changes what is tested.
class ViewModesCompare : public CommandFixture {};

TEST_F(ViewModesCompare, SideBySideStartsWithTheNextImageAndWrapsAtTheEnd) {
    EditorViewModel& m = openFolder(5);
    // The last of five images is current, so the next one wraps: (4 + 1) % 5 = 0. The four panes
    // carry on from there as 4, 0, 1, 2.
    m.selectImage(4, false);
    settle();
    m.toggleSideBySideCompare();
    settle();
    EXPECT_EQ(m.viewMode(), EditorViewModel::WorkspaceViewMode::sideBySide);
    EXPECT_EQ(m.compareSecondaryIndex(), 0);
    EXPECT_EQ(m.comparePaneIndices(), (QList<int>{4, 0, 1, 2}));
    EXPECT_EQ(m.secondaryCompareName(), "0.png");
    EXPECT_FALSE(m.secondaryCompareImage().isNull());
    EXPECT_EQ(m.comparePaneImages().size(), 4);

    // B steps back from 0 and wraps to 4, the current image itself: B may be the same file as A.
    // Pane 1 has to follow, because it and the secondary index describe the same picture.
    m.stepSecondaryCompare(-1);
    EXPECT_EQ(m.compareSecondaryIndex(), 4);
    EXPECT_EQ(m.comparePaneIndices().at(1), 4);
    m.toggleSideBySideCompare();
    EXPECT_EQ(m.viewMode(), EditorViewModel::WorkspaceViewMode::single);
}

TEST_F(ViewModesCompare, PanesStepWithWrapAndPaneZeroMovesEveryPane) {
    EditorViewModel& m = openFolder(2);
    m.toggleSideBySideCompare();
    settle();
    // With two images there are two panes, not four; a file is not repeated to fill the rest.
    EXPECT_EQ(m.comparePaneIndices(), (QList<int>{0, 1}));
    m.stepComparePane(1, +1);
    EXPECT_EQ(m.compareSecondaryIndex(), 0);
    m.stepComparePane(1, +1);
    EXPECT_EQ(m.comparePaneIndices(), (QList<int>{0, 1}));
    EXPECT_EQ(m.compareSecondaryIndex(), 1);
    // Pane numbers outside the panes on show, above or below, are ignored and leave the others as
    // they were.
    m.stepComparePane(4, 1);
    m.stepComparePane(-1, 1);
    EXPECT_EQ(m.comparePaneIndices(), (QList<int>{0, 1}));
    model.reset();

    // The folder already holds 0.png and 1.png, so these five files make seven. The old editor was
    // dropped first, and the new one lists the folder afresh.
    for (int i = 2; i < 7; ++i)
        writePhoto(QString::number(i) + ".png");
    EditorViewModel& seven = editor();
    seven.openURLs({photo("0.png")});
    settle();
    seven.toggleSideBySideCompare();
    settle();
    // B is set to 0 so that one step back has to wrap, this time to 6, the last of seven.
    seven.setCompareSecondaryIndex(0);
    seven.stepSecondaryCompare(-1);
    EXPECT_EQ(seven.compareSecondaryIndex(), 6);
    EXPECT_EQ(seven.comparePaneIndices().at(1), 6);
    // Stepping pane 0 moves the current image, here from 0 back to 6, and the other panes are laid
    // out again after it. B's earlier choice of 6 gives way to 0, the image after the new current
    // one.
    seven.stepComparePane(0, -1);
    settle();
    EXPECT_EQ(current(), "6.png");
    EXPECT_EQ(seven.comparePaneIndices(), (QList<int>{6, 0, 1, 2}));
}

TEST_F(ViewModesCompare, SmallFoldersMakeEveryCompareOperationANoOp) {
    // Two images are enough for a real comparison, so for that count the calls only have to run
    // through without harm. The checks below cover the folders with none or one.
    for (int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        model.reset();
        EditorViewModel& m = openFolder(count);
        m.toggleGridView();
        m.toggleSideBySideCompare();
        m.toggleSlideshow();
        m.stepSecondaryCompare(1);
        m.stepComparePane(0, 1);
        m.stepComparePane(3, -1);
        m.loadSecondaryCompareImage();
        m.syncComparePanesFromCurrent();
        m.chooseCompareLayout(EditorViewModel::CompareLayoutMode::pixelDiff);
        m.chooseCompareLayout(EditorViewModel::CompareLayoutMode::fourUp);
        m.toggleBlinkAuto();
        // Two seconds span two blink periods of 700 ms, so a blink timer started by the calls
        // above gets to fire on these small folders.
        scheduler->advance(2000);
        settle();
        m.stopBlinkCompare();
        m.stopSlideshow();
        if (count < 2) {
            EXPECT_NE(m.viewMode(), EditorViewModel::WorkspaceViewMode::sideBySide);
            EXPECT_FALSE(m.isSlideshowRunning());
        }
        // With one image the grid may open, so the exact mode is checked only for the empty
        // folder, where even the grid toggle has to leave the single view.
        if (count == 0) {
            EXPECT_EQ(m.viewMode(), EditorViewModel::WorkspaceViewMode::single);
        }
    }
}

TEST_F(ViewModesCompare, SlideshowWaitsAtLeastHalfASecondAndShuffleNeverRepeats) {
    EditorViewModel& m = openFolder(4);
    // NaN is listed beside the too-short and negative values because every ordered comparison with
    // it is false, so a lower limit written the wrong way round would let it through.
    for (double interval : {0.2, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(interval);
        m.setSlideshowIntervalSeconds(interval);
        const int before = m.currentIndex();
        m.toggleSlideshow();
        EXPECT_TRUE(m.isSlideshowRunning());
        // The two advances pin the limit to the millisecond: nothing moves at 499 ms, and the
        // image changes at 500 ms.
        scheduler->advance(499);
        EXPECT_EQ(m.currentIndex(), before);
        scheduler->advance(1);
        EXPECT_EQ(m.currentIndex(), (before + 1) % 4);
        m.toggleSlideshow();
        EXPECT_FALSE(m.isSlideshowRunning());
        // Ten times the shortest interval passes after the stop, so a timer still armed would move
        // the index.
        scheduler->advance(5000);
        EXPECT_EQ(m.currentIndex(), (before + 1) % 4);
    }

    m.setSlideshowIntervalSeconds(1.5);
    m.setSlideshowShuffle(true);
    m.toggleSlideshow();
    // Sixty rounds make a lucky pass unlikely: a plain draw from four images repeats the current
    // one a quarter of the time, and would get through all sixty with a chance of about 3 in 100
    // million.
    for (int i = 0; i < 60; ++i) {
        const int before = m.currentIndex();
        // The advance equals the interval set above, so each round sees a single move. With two
        // moves in a round the show could return to where it began and fail the check without a
        // repeat.
        scheduler->advance(1500);
        settle();
        EXPECT_NE(m.currentIndex(), before);
    }
    m.toggleGridView();  // stops it
    EXPECT_FALSE(m.isSlideshowRunning());
}

TEST_F(ViewModesCompare, ShuffleOnTwoImagesAlternatesInOrder) {
    EditorViewModel& m = openFolder(2);
    m.setSlideshowShuffle(true);
    m.toggleSlideshow();
    QList<int> shown;
    for (int i = 0; i < 4; ++i) {
        // No interval is set in this test, so the step relies on the editor's default. A default
        // that gave no move or an even number of moves in 3000 ms would break the expected 1, 0,
        // 1, 0.
        scheduler->advance(3000);
        shown << m.currentIndex();
    }
    EXPECT_EQ(shown, (QList<int>{1, 0, 1, 0}));
}

TEST_F(ViewModesCompare, BlinkFlipsEverySevenTenthsAndOnlyTheBlinkLayoutKeepsIt) {
    EditorViewModel& m = openFolder(3);
    m.toggleSideBySideCompare();
    settle();
    // The blink is started before the blink layout is chosen, so the switch to that layout below
    // shows that a running blink is kept and not restarted by hand.
    m.toggleBlinkAuto();
    scheduler->advance(699);
    EXPECT_FALSE(m.isBlinkShowingSecondary());
    scheduler->advance(1);
    EXPECT_TRUE(m.isBlinkShowingSecondary());
    scheduler->advance(700);
    EXPECT_FALSE(m.isBlinkShowingSecondary());
    m.chooseCompareLayout(EditorViewModel::CompareLayoutMode::blink);
    EXPECT_TRUE(m.isBlinkAutoRunning());
    m.chooseCompareLayout(EditorViewModel::CompareLayoutMode::twoUp);
    EXPECT_FALSE(m.isBlinkAutoRunning());
    // Two flips have brought A back, at 700 and 1400 ms. A whole further period without a change
    // shows that the timer itself stopped, not just its flag.
    scheduler->advance(700);
    EXPECT_FALSE(m.isBlinkShowingSecondary());

    m.toggleBlinkAuto();
    scheduler->advance(700);
    m.toggleSideBySideCompare();  // leaving the view stops it; the side shown stays
    EXPECT_FALSE(m.isBlinkAutoRunning());
    EXPECT_TRUE(m.isBlinkShowingSecondary());
}

TEST_F(ViewModesCompare, TheDifferenceImageFollowsTheNewestRequestOnlyInItsLayout) {
    EditorViewModel& m = openFolder(3, 40, 30);
    m.toggleSideBySideCompare();
    settle();
    m.stepSecondaryCompare(1);
    settle();
    EXPECT_TRUE(m.diffCompareImage().isNull());  // two-up: no difference

    m.chooseCompareLayout(EditorViewModel::CompareLayoutMode::pixelDiff);
    // Both requests are made before any work is settled, so the one for gain 2 is already out of
    // date when the one for gain 9 arrives.
    m.setDiffGain(2);
    m.refreshDiffCompareIfNeeded();
    m.setDiffGain(9);
    m.refreshDiffCompareIfNeeded();
    settle();
    ASSERT_FALSE(m.diffCompareImage().isNull());
    EXPECT_EQ(m.diffCompareImage().size(), m.previewBaseCG().size());
    const QImage newest = m.diffCompareImage();
    // The older gains' result, had it run, would not have overwritten the newest.
    m.setDiffGain(1);
    m.refreshDiffCompareIfNeeded();
    m.setDiffGain(9);
    m.refreshDiffCompareIfNeeded();
    settle();
    // QImage compares pixels here, so a difference computed again for gain 9 passes, while one
    // left over from gain 1 fails if its pixels differ.
    EXPECT_EQ(m.diffCompareImage(), newest);
}

TEST_F(ViewModesCompare, ALayoutSwitchWithThePanesCachedDecodesNothing) {
    EditorViewModel& m = openFolder(5);
    m.toggleSideBySideCompare();
    m.chooseCompareLayout(EditorViewModel::CompareLayoutMode::fourUp);
    settle();
    ASSERT_EQ(m.comparePaneImages().size(), 4);
    // The four-up layout has filled every pane by now. Clearing the log here means that any decode
    // found below was caused by a layout switch.
    loading->decodes.clear();
    for (auto layout : {EditorViewModel::CompareLayoutMode::twoUp, EditorViewModel::CompareLayoutMode::blink,
                        EditorViewModel::CompareLayoutMode::fourUp}) {
        m.chooseCompareLayout(layout);
        settle();
    }
    EXPECT_TRUE(loading->decodes.isEmpty()) << loading->decodes.join(' ').toStdString();
}

TEST_F(ViewModesCompare, PanePicturesFollowTheirFilesWhenTheListIsReordered) {
    EditorViewModel& m = openFolder(4);
    m.toggleSideBySideCompare();
    settle();
    const QImage bPicture = m.secondaryCompareImage();
    const QString bFile = m.folderImages().at(m.compareSecondaryIndex());
    const QImage picture0 = m.comparePaneImages().value(0);
    // Reversing four names sends index i to 3 - i: the picture of pane 0 must now be found under
    // 3, and B moves from 1 to 2.
    m.applySortOrder(FolderSortOrder::nameDesc);  // 3 2 1 0
    EXPECT_EQ(m.folderImages().at(m.compareSecondaryIndex()), bFile);
    // Copies of a QImage that share pixels have the same cache key, and a fresh decode would have
    // a new one. Equal keys, with no settle since the sort, show that the pictures were moved to
    // their new indices and not loaded again.
    EXPECT_EQ(m.comparePaneImages().value(3).cacheKey(), picture0.cacheKey());
    EXPECT_EQ(m.secondaryCompareImage().cacheKey(), bPicture.cacheKey());
    EXPECT_EQ(m.comparePaneIndices().at(1), m.compareSecondaryIndex());
}

TEST_F(ViewModesCompare, AFileThatVanishesBeforeItsPaneDecodesLeavesThePaneEmpty) {
    EditorViewModel& m = openFolder(4);
    loading->beforeDecode = [this](const QString& path, std::optional<int> size) {
        // The file goes only when it is decoded at pane size. It is therefore still in the folder
        // list and has a pane, and the failure comes at the decode itself.
        if (size == EditorViewModel::kComparePanePixelSize && path.endsWith("3.png")) QFile::remove(path);
    };
    m.toggleSideBySideCompare();
    settle();
    // A failed decode leaves no entry at all, not a null picture, so the count is three for four
    // panes.
    EXPECT_FALSE(m.comparePaneImages().contains(3));
    EXPECT_EQ(m.comparePaneImages().size(), 3);
}

TEST_F(ViewModesCompare, GridFilterTrimsTheSearchAndReadsTheMarksByPath) {
    for (const char* name : {"img_0001.jpg", "Holiday-IMG.png", "picture.jpg", "unrated.png"})
        writePhoto(name);
    EditorViewModel& m = editor();
    m.openURLs({photo("img_0001.jpg")});
    settle();
    const QStringList files = m.folderImages();
    // Expected indices are looked up by file name, so the test does not depend on how the folder
    // list is sorted.
    auto indicesOf = [&](const QStringList& names) {
        QList<int> out;
        for (int i = 0; i < files.size(); ++i)
            if (names.contains(QFileInfo(files.at(i)).fileName())) out << i;
        return out;
    };
    // The blanks and the line break around the word are trimmed, and case is ignored: "IMG" finds
    // both img_0001.jpg and Holiday-IMG.png.
    m.setGridSearchText("  IMG \n");
    EXPECT_EQ(m.filteredGridIndices(), indicesOf({"img_0001.jpg", "Holiday-IMG.png"}));
    m.setGridSearchText({});
    m.setRating(3, photo("img_0001.jpg"));
    m.setRating(5, photo("picture.jpg"));
    m.setRating(2, photo("Holiday-IMG.png"));
    m.setColorLabel(PhotoColorLabel::red, photo("picture.jpg"));
    // The minimum is inclusive: ratings 3 and 5 stay, while 2 and the file without a rating drop
    // out. The search was cleared first, because a leftover "IMG" would also hide picture.jpg.
    m.setGridMinRating(3);
    EXPECT_EQ(m.filteredGridIndices(), indicesOf({"img_0001.jpg", "picture.jpg"}));
    m.setGridMinRating(0);
    EXPECT_EQ(m.filteredGridIndices().size(), 4);  // label filter none keeps labelled and unlabelled
    m.setGridColorFilter(PhotoColorLabel::red);
    EXPECT_EQ(m.filteredGridIndices(), indicesOf({"picture.jpg"}));
}

TEST_F(ViewModesCompare, PinningFlipsTheFlagWithItsToast) {
    // No folder is opened: pinning belongs to the window and works without an image.
    EditorViewModel& m = editor();
    m.toggleWindowPinnedOnTop();
    EXPECT_TRUE(m.isWindowPinnedOnTop());
    EXPECT_EQ(m.toastMessage(), "Window pinned always on top");
    m.toggleWindowPinnedOnTop();
    EXPECT_FALSE(m.isWindowPinnedOnTop());
    EXPECT_EQ(m.toastMessage(), "Window unpinned");
}

}  // namespace

namespace {
// B's picture and the panes decode as detached work, never while the caller waits, and one file is decoded once.
TEST_F(ViewModesCompare, BDecodesInTheBackgroundOnceAndReusesAPanePicture) {
    EditorViewModel& m = openFolder(5);
    loading->decodes.clear();
    m.toggleSideBySideCompare();
    m.chooseCompareLayout(EditorViewModel::CompareLayoutMode::fourUp);
    // Nothing has been settled since the two calls, so a decode in the log here would have run
    // while the caller waited.
    EXPECT_TRUE(loading->decodes.isEmpty()) << loading->decodes.join(' ').toStdString();
    EXPECT_TRUE(m.secondaryCompareImage().isNull());
    EXPECT_EQ(m.secondaryCompareName(), "1.png");
    settle();
    EXPECT_FALSE(m.secondaryCompareImage().isNull());
    // B and pane 1 both want 1.png, yet it is decoded once; the equal cache keys below show that
    // they share the one picture.
    EXPECT_EQ(loading->decodes.filter(QStringLiteral("1.png")).size(), 1) << loading->decodes.join(' ').toStdString();
    EXPECT_EQ(m.comparePaneImages().value(1).cacheKey(), m.secondaryCompareImage().cacheKey());

    // Stepping B onto a slot already decoded shows that picture at once.
    loading->decodes.clear();
    // B goes from 1 to 2, which is among the decoded panes 0 to 3, so its picture is there without
    // a settle. The next step, by two, reaches 4, which no pane has loaded.
    m.stepSecondaryCompare(1);
    EXPECT_EQ(m.secondaryCompareImage().cacheKey(), m.comparePaneImages().value(2).cacheKey());
    // Onto a file not decoded yet: no other file's picture stays under the new name meanwhile.
    m.stepSecondaryCompare(2);
    EXPECT_EQ(m.secondaryCompareName(), "4.png");
    EXPECT_TRUE(m.secondaryCompareImage().isNull());
    // A later step overtakes it: the older decode fills its pane but is never shown as B.
    m.stepSecondaryCompare(-1);
    settle();
    EXPECT_EQ(m.secondaryCompareName(), "3.png");
    EXPECT_EQ(m.secondaryCompareImage().cacheKey(), m.comparePaneImages().value(3).cacheKey());
    EXPECT_TRUE(m.comparePaneImages().contains(4));
}

// A difference still waiting when its B leaves the list (trashed from a duplicate group) never lands
// on the emptied view.
TEST_F(ViewModesCompare, ADifferenceOfAFileThatLeftTheListNeverLands) {
    EditorViewModel& m = openFolder(3, 40, 30);
    m.toggleSideBySideCompare();
    settle();
    m.chooseCompareLayout(EditorViewModel::CompareLayoutMode::pixelDiff);
    settle();
    ASSERT_FALSE(m.diffCompareImage().isNull());
    // The path is kept because the trash call changes the list, after which the index may stand
    // for another file or none.
    const QString b = m.folderImages().at(m.compareSecondaryIndex());
    m.setDiffGain(8);
    m.refreshDiffCompareIfNeeded();
    m.trashURLFromDuplicateGroup(b);
    ASSERT_FALSE(m.folderImages().contains(b));
    // The view is emptied in the call itself. The check is repeated after settle, when the request
    // for gain 8 has had its chance to run.
    EXPECT_TRUE(m.diffCompareImage().isNull());
    settle();
    EXPECT_TRUE(m.diffCompareImage().isNull());
}

// A drag of the gain slider: one difference runs at a time, the newest waiting request runs next and those it
// overtook never start.
TEST_F(ViewModesCompare, GainChangesMadeWhileADifferenceRunsCollapseIntoTheNewest) {
    // A and B differ a little, so each gain gives a difference of its own.
    ASSERT_TRUE(TestImages::writeImage(photo("0.png"), TestImages::makeSolid(40, 30, QColor(100, 100, 100))));
    // The colours differ by 10, 4 and 0 in red, green and blue. Identical pictures would give the
    // same difference at every gain, and the last check could not tell which request had won.
    ASSERT_TRUE(TestImages::writeImage(photo("1.png"), TestImages::makeSolid(40, 30, QColor(110, 104, 100))));
    EditorViewModel& m = editor();
    m.openURLs({photo("0.png")});
    settle();
    m.toggleSideBySideCompare();
    settle();
    m.chooseCompareLayout(EditorViewModel::CompareLayoutMode::pixelDiff);
    settle();
    const QImage atStart = m.diffCompareImage();
    ASSERT_FALSE(atStart.isNull());
    // Four requests come in with no settle between them: the one for 2 starts, and 5 and 7 are
    // each replaced in the waiting place until 9 is left there.
    for (double gain : {2.0, 5.0, 7.0, 9.0}) {
        m.setDiffGain(gain);
        m.refreshDiffCompareIfNeeded();
    }
    EXPECT_EQ(scheduler->detachedWaiting(), 1u) << "the first runs; the others wait as one";
    settle();
    const QImage b = m.comparePaneImages().value(m.compareSecondaryIndex());
    // The picture must match a difference computed directly for gain 9 and must not match those
    // for 1 and 2. The two mismatches prove that the gain matters, without which the match would
    // say nothing.
    for (double gain : {1.0, 2.0, 9.0})
        EXPECT_EQ(m.diffCompareImage() == *ImageRenderEngine().computeDifferenceMap(m.previewBaseCG(), b, gain),
                  gain == 9.0)
            << "the newest gain's difference is the one left, gain " << gain;
}
}  // namespace
