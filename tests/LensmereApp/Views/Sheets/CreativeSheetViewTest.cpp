/*
 * Drives the creative sheet through its real controls, in a QML view over the fixture's view
 * model. Clicks and typed text go in at the items, and the checks read both the view model and
 * what the sheet shows, so a broken binding in either direction fails. The view is built first,
 * then openSheet raises the flag that opens the sheet. Jobs run in steps: posted work is released
 * to catch the sheet in mid-run, and settle() lets the job end.
 */
#include "LensmereApp/Views/Sheets/SheetViewFixture.h"

namespace {

using Tab = EditorViewModel::CreativeOutputTab;

class CreativeSheetView : public SheetViewFixture {
protected:
    QQuickItem* openSheet(ViewHarness& h) {
        vm().setShowCreativeSheet(true);
        return openedSheet(h, "showCreativeSheet");
    }
};

}  // namespace

TEST_F(CreativeSheetView, TheSheetEditsTheViewModelRunsAJobAndOffersTheWrittenFile) {
    writePhoto("a.png", 40, 30);
    writePhoto("b.png", 30, 40);
    open(photo("a.png"));
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 860));
    QQuickItem* content = openSheet(h);
    ASSERT_TRUE(content);
    EXPECT_EQ(shownSheet->property("width").toDouble(), 490);
    EXPECT_EQ(in(content, "sheetCapsule")->property("text").toString(), "2 images");

    click(h, in(content, "columnsUp"));
    EXPECT_EQ(vm().contactColumns(), 5);
    EXPECT_EQ(in(content, "columnsLabel")->property("text").toString(), "Columns: 5");
    QQuickItem* favourites = in(content, "creativeFavouritesToggle");
    ASSERT_TRUE(favourites);
    // Neither photo is a favourite, so the count is 0 and the toggle has to be disabled.
    EXPECT_FALSE(favourites->isEnabled());
    EXPECT_EQ(favourites->property("text").toString(), QString::fromUtf8("Favorites Only ♥ (0)"));

    click(h, in(content, "creativeSegment-1"));
    EXPECT_EQ(vm().creativeTab(), Tab::stripStitch);
    click(h, in(content, "gapUp"));
    EXPECT_EQ(vm().stripSpacing(), 20);
    QQuickItem* edge = in(content, "edgeField");
    ASSERT_TRUE(ViewHarness::shown(edge));
    edge->setProperty("text", QStringLiteral("1,920"));
    // Setting the text from code does not count as finished editing, so the signal is sent by hand
    // to make the field commit.
    QMetaObject::invokeMethod(edge, "editingFinished");
    EXPECT_EQ(vm().stripUniformEdge(), 1920);
    edge->setProperty("text", QStringLiteral("abc"));
    QMetaObject::invokeMethod(edge, "editingFinished");
    EXPECT_EQ(vm().stripUniformEdge(), 1920);
    EXPECT_EQ(edge->property("text").toString(), "1,920");
    // Back and forth keeps each kind's settings.
    click(h, in(content, "creativeSegment-0"));
    EXPECT_EQ(in(content, "columnsLabel")->property("text").toString(), "Columns: 5");
    click(h, in(content, "creativeSegment-1"));

    // The language switches under the open sheet.
    vm().setLanguage(AppLanguage::tr);
    QCoreApplication::processEvents();
    // The field was fetched before the tab changes and is read again here, so the strip controls
    // must survive them. Turkish groups digits with a dot.
    EXPECT_EQ(edge->property("text").toString(), "1.920");
    EXPECT_EQ(in(content, "sheetCapsule")->property("text").toString(), QString::fromUtf8("2 görsel"));
    vm().setLanguage(AppLanguage::en);
    QCoreApplication::processEvents();

    // The panel's answer has to be in place before the click, because generating asks for a
    // destination.
    savePanels->answer = scratch.filePath("strip.png");
    click(h, in(content, "generateButton"));
    // Runs only the posted work, so the job has started but none of the 2 images is done.
    scheduler->runPosted();
    QCoreApplication::processEvents();
    EXPECT_TRUE(vm().isRunningCreative());
    EXPECT_TRUE(ViewHarness::shown(in(content, "creativeRunningRow")));
    EXPECT_EQ(in(content, "progressText")->property("text").toString(), "Building: 0 / 2");
    EXPECT_FALSE(in(content, "creativeCloseButton")->isEnabled());
    EXPECT_FALSE(in(content, "generateButton")->isEnabled());
    settle();
    QCoreApplication::processEvents();

    QQuickItem* outcome = in(content, "sheetOutcome");
    ASSERT_TRUE(ViewHarness::shown(outcome));
    EXPECT_TRUE(in(outcome, "outcomeText")->property("text").toString().startsWith(QString::fromUtf8("✓ strip.png (")));
    EXPECT_EQ(shownSheet->property("outcomeTint").toString(), "green");
    QTRY_VERIFY(ViewHarness::shown(in(content, "revealButton")));
    EXPECT_TRUE(QFileInfo::exists(scratch.filePath("strip.png")));

    click(h, in(content, "creativeCloseButton"));
    QTRY_VERIFY(!vm().showCreativeSheet());
}

TEST_F(CreativeSheetView, AnEmptyFolderCannotRunAndNothingToExportIsOrangeWithoutAPanel) {
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 860));
    QQuickItem* content = openSheet(h);
    ASSERT_TRUE(content);
    EXPECT_FALSE(in(content, "generateButton")->isEnabled());

    writePhoto("a.png");
    open(photo("a.png"));
    // Set on the view model because the toggle is disabled with no favourites. The folder has one
    // photo, so the button works, but the filter leaves nothing.
    vm().setCreativeUseFavoritesOnly(true);
    QCoreApplication::processEvents();
    click(h, in(content, "generateButton"));
    EXPECT_EQ(vm().creativeResultSummary().value_or(""), QString::fromUtf8("⚠ No images available for export."));
    // No name was proposed, so the check for images comes before the save panel.
    EXPECT_TRUE(savePanels->proposed.isEmpty());
    EXPECT_EQ(shownSheet->property("outcomeTint").toString(), "orange");
    EXPECT_FALSE(ViewHarness::shown(in(content, "revealButton")));
}
