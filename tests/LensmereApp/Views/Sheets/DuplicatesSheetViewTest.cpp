/*
 * Shows prepared duplicate groups in the real sheet and works it with clicks and keys. No scan
 * runs: openPairs writes the photos, opens their folder and hands the groups straight to the view
 * model. The tests then follow a click on a row to the fake trash or the single view, and check
 * that the cards are numbered anew and that a long list stays short.
 */
#include "LensmereApp/Views/Sheets/SheetViewFixture.h"

namespace {

class DuplicatesSheetView : public SheetViewFixture {
protected:
    // Folder photos p0 … p<n-1>, in groups of two.
    QStringList openPairs(int groups) {
        // Three padded digits make name order and number order agree: p002.png comes before
        // p010.png.
        for (int i = 0; i < 2 * groups; ++i)
            writePhoto(QString("p%1.png").arg(i, 3, 10, QChar('0')), 30, 20);
        open(photo("p000.png"));
        // Read after opening, so the groups hold the paths as the view model spells them.
        const QStringList folder = vm().folderImages();
        EditorViewModel::SimilarGroupList list;
        // Group g takes photos 2g and 2g + 1. Even groups are exact with distance 0, odd ones
        // similar with distance 3, so g = 1 holds p002 and p003 and reads "d ≤ 3".
        for (int g = 0; g < groups; ++g)
            list << SimilarImageGroup{
                QUuid::createUuid(), {folder[2 * g], folder[2 * g + 1]}, g % 2 == 0, g % 2 ? 3 : 0};
        vm().setDuplicateGroups(list);
        return folder;
    }
};

}  // namespace

TEST_F(DuplicatesSheetView, CardsListTheGroupsAndTheRowButtonsTrashAndView) {
    const QStringList folder = openPairs(2);
    harness();
    vm().setShowDuplicatesSheet(true);
    QObject* sheet = openedSheet("showDuplicatesSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->property("width").toInt(), 560);
    QQuickItem* list = inSheet(sheet, "groupList");
    ASSERT_TRUE(ViewHarness::shown(list));
    EXPECT_EQ(list->property("count").toInt(), 2);
    // Item names count from 0 and titles from 1, so groupCard-1 is "Group #2".
    QQuickItem* second = inSheet(sheet, "groupCard-1");
    ASSERT_TRUE(second);
    EXPECT_EQ(textOf(ViewHarness::find(second, "groupTitle")), QString::fromUtf8("Group #2 · Similar (d ≤ 3)"));

    // A row's picture comes through the thumbnail provider, which decodes it on its workers, not on the GUI thread.
    QQuickItem* firstRow = ViewHarness::find(inSheet(sheet, "groupCard-0"), "fileRow-p000.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm().thumbnails().contains(folder[0]); }, 60000));
    QQuickItem* picture = ViewHarness::find(firstRow, "thumbnailImage");
    ASSERT_TRUE(picture);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picture->property("source").toUrl().isEmpty(); }, 60000));
    EXPECT_TRUE(picture->property("source").toUrl().toString().startsWith("image://thumbs/"));

    // Trash on a row of the first card: the card goes, the other moves up to number 1.
    QQuickItem* first = inSheet(sheet, "groupCard-0");
    QQuickItem* row = ViewHarness::find(first, "fileRow-p000.png");
    ASSERT_TRUE(row);
    click(ViewHarness::find(row, "trashButton"));
    EXPECT_EQ(trash->requests, QStringList{folder[0]});
    QCoreApplication::processEvents();
    EXPECT_EQ(list->property("count").toInt(), 1);
    // Looked up again, because groupCard-0 now stands for the other group.
    EXPECT_EQ(textOf(ViewHarness::find(inSheet(sheet, "groupCard-0"), "groupTitle")),
              QString::fromUtf8("Group #1 · Similar (d ≤ 3)"));

    // View opens the file in the single view and closes the sheet.
    QQuickItem* view =
        ViewHarness::find(ViewHarness::find(inSheet(sheet, "groupCard-0"), "fileRow-p003.png"), "viewButton");
    click(view);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !vm().showDuplicatesSheet(); }));
    // Compared by path, since the trashed photo no longer counts in the index.
    EXPECT_EQ(vm().folderImages().value(vm().currentIndex()), folder[3]);
}

TEST_F(DuplicatesSheetView, TheListStopsAt280AndEscapeCloses) {
    // Thirty groups need far more room than the list may take, so it has to scroll.
    openPairs(30);
    harness();
    vm().setShowDuplicatesSheet(true);
    QObject* sheet = openedSheet("showDuplicatesSheet");
    ASSERT_TRUE(sheet);
    QQuickItem* list = inSheet(sheet, "groupList");
    ASSERT_TRUE(ViewHarness::shown(list));
    EXPECT_DOUBLE_EQ(list->height(), 280);
    EXPECT_LT(sheet->property("height").toDouble(), 820) << "the sheet fits the window";
    EXPECT_FALSE(inSheet(sheet, "groupCard-29")) << "cards below the view are not made";
    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !vm().showDuplicatesSheet(); }));
}
