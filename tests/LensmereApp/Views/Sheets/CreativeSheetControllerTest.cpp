/*
 * Exercises the creative sheet's controller: stepper ranges, settings kept per kind of output,
 * favourites, and jobs that succeed, fail or are refused. Settings go through the controller to
 * the view model and are read back from either. generate() asks the fake save panel for a
 * destination and then queues the job; runPosted() brings it to the running state and settle()
 * finishes it. The fake panel and file manager record what they were asked, which shows when a
 * call was ignored.
 */
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"
#include "LensmereApp/Views/Sheets/CreativeSheetController.h"

namespace {

using Tab = EditorViewModel::CreativeOutputTab;

class CreativeSheetControllerTest : public OutputFixture {
protected:
    // Made on first use and wired to the fake file manager, so that reveal() calls are recorded
    // instead of opening a window.
    CreativeSheetController& sheet() {
        if (!controller) {
            controller = std::make_unique<CreativeSheetController>();
            controller->setFileManagerReveal(reveal);
            controller->setViewModel(&vm());
        }
        return *controller;
    }
    // One landscape and one portrait photo; opening the first brings in the other from the same
    // folder.
    QStringList twoPhotos() {
        const QStringList files{writePhoto("a.png", 40, 30), writePhoto("b.png", 30, 40)};
        open(files.first());
        return files;
    }
    std::unique_ptr<CreativeSheetController> controller;
};

}  // namespace

TEST_F(CreativeSheetControllerTest, SteppersHoldTheirRangesAndEachKindKeepsItsSettings) {
    CreativeSheetController& c = sheet();
    // More steps than the range holds, so the value runs into its limit: from the default of 4
    // columns, ten steps up would give 14 but stop at 8.
    for (int i = 0; i < 10; ++i)
        c.stepColumns(1);
    EXPECT_EQ(vm().contactColumns(), 8);
    for (int i = 0; i < 10; ++i)
        c.stepColumns(-1);
    EXPECT_EQ(vm().contactColumns(), 1);
    for (int i = 0; i < 12; ++i)
        c.stepRows(1);
    EXPECT_EQ(vm().contactRows(), 10);
    EXPECT_EQ(c.rowsText(), "Rows: 10");
    c.stepGap(1);
    EXPECT_EQ(vm().stripSpacing(), 20);
    // A step is 4 px, as the last check shows, so 40 steps would add 160 to the 20 and are held at
    // 120.
    for (int i = 0; i < 40; ++i)
        c.stepGap(1);
    EXPECT_EQ(vm().stripSpacing(), 120);
    for (int i = 0; i < 40; ++i)
        c.stepGap(-1);
    EXPECT_EQ(vm().stripSpacing(), 0);

    c.setHeaderTitle("Trip");
    c.chooseTab(1);
    c.chooseDirection(1);
    c.stepGap(1);
    c.chooseTab(2);
    c.chooseTab(7);  // not a kind: ignored
    EXPECT_EQ(c.tab(), 2);
    // Back to the first kind: the title set there and the single column left by the steps above
    // must have survived the switches.
    c.chooseTab(0);
    EXPECT_EQ(c.headerTitle(), "Trip");
    EXPECT_EQ(c.columns(), 1);
    c.chooseTab(1);
    EXPECT_EQ(c.direction(), 1);
    EXPECT_EQ(c.gapText(), "4 px");
}

TEST_F(CreativeSheetControllerTest, TheEdgeIsHeldAtZeroAndTheTextsFollowTheLanguage) {
    CreativeSheetController& c = sheet();
    c.setUniformEdge(-5);
    EXPECT_EQ(vm().stripUniformEdge(), 0);
    // The setter has a lower limit but lets a huge edge through; the job is what refuses it, as
    // the last test checks.
    c.setUniformEdge(1000000);
    EXPECT_EQ(c.uniformEdge(), 1000000);
    vm().setLanguage(AppLanguage::tr);
    // The same controller gives its texts in the new language; it need not be made again.
    EXPECT_EQ(c.columnsText(), QString::fromUtf8("Sütun: 4"));
    EXPECT_EQ(c.buildingText(), QString::fromUtf8("Oluşturuluyor: "));
    EXPECT_EQ(c.texts().value("reveal").toString(), QString::fromUtf8("Dosya Yöneticisinde Göster"));
    EXPECT_EQ(c.segments().at(1), QString::fromUtf8("Görsel Birleştir"));
}

TEST_F(CreativeSheetControllerTest, AnEmptyFolderOrNoFavouriteGivesNothingToRun) {
    CreativeSheetController& c = sheet();
    EXPECT_FALSE(c.generateEnabled());
    EXPECT_EQ(c.capsuleText(), "0 images");
    twoPhotos();
    EXPECT_TRUE(c.generateEnabled());
    EXPECT_EQ(c.favouritesText(), QString::fromUtf8("Favorites Only ♥ (0)"));
    EXPECT_FALSE(c.favouritesEnabled());
    c.setFavouritesOnly(true);
    EXPECT_FALSE(vm().creativeUseFavoritesOnly()) << "a disabled toggle does not switch";

    // Switched on while the folder had a favourite, which then left.
    vm().toggleCurrentFavorite();
    EXPECT_TRUE(c.favouritesEnabled());
    c.setFavouritesOnly(true);
    vm().toggleCurrentFavorite();
    // Favourites only is still on but no photo matches, so the run ends with a warning before a
    // destination is asked for.
    c.generate();
    EXPECT_EQ(c.summary(), QString::fromUtf8("⚠ No images available for export."));
    EXPECT_TRUE(c.summaryOrange());
    EXPECT_FALSE(c.revealShown());
    EXPECT_TRUE(savePanels->proposed.isEmpty()) << "no save panel";
}

TEST_F(CreativeSheetControllerTest, AJobLocksTheFooterAndOnlyASuccessOffersTheWrittenFile) {
    CreativeSheetController& c = sheet();
    twoPhotos();
    c.chooseTab(1);
    savePanels->answer = scratch.filePath("strip.png");
    c.generate();
    EXPECT_EQ(savePanels->proposed.last(), "Lensmere-Stitch.png");
    // Brings the job to its running state with 0 of 2 images done, which is where the locks can be
    // checked.
    scheduler->runPosted();
    EXPECT_TRUE(c.running());
    EXPECT_EQ(c.buildingText(), "Building: 0 / 2");
    EXPECT_FALSE(c.closeEnabled());
    EXPECT_FALSE(c.generateEnabled());
    c.close();
    c.generate();
    EXPECT_EQ(savePanels->proposed.size(), 1) << "no second job while one runs";
    // Raised during the job so that an ignored close() shows: the flag must still be set
    // afterwards.
    vm().setShowCreativeSheet(true);
    c.close();
    EXPECT_TRUE(vm().showCreativeSheet()) << "Close is disabled while the job runs";
    c.stepGap(1);  // settings stay editable
    EXPECT_EQ(vm().stripSpacing(), 20);
    settle();

    EXPECT_FALSE(c.running());
    EXPECT_TRUE(c.summary().startsWith(QString::fromUtf8("✓ strip.png ("))) << c.summary().toStdString();
    EXPECT_FALSE(c.summaryOrange());
    ASSERT_TRUE(c.revealShown());
    c.reveal();
    ASSERT_EQ(reveal->revealed.size(), 1);
    // Exactly the file just written is passed on, and only after a successful job.
    EXPECT_EQ(reveal->revealed.first(), QStringList{scratch.filePath("strip.png")});
    c.close();
    EXPECT_FALSE(vm().showCreativeSheet());

    // A destination in a folder that does not exist fails; the last output is gone with it.
    savePanels->answer = scratch.filePath("missing/strip.png");
    c.generate();
    settle();
    EXPECT_TRUE(c.summary().startsWith(QString::fromUtf8("✕ "))) << c.summary().toStdString();
    EXPECT_TRUE(c.summaryOrange());
    EXPECT_FALSE(c.revealShown());
    // With no output left this does nothing, so the count stays at the one earlier call.
    c.reveal();
    EXPECT_EQ(reveal->revealed.size(), 1);
}

TEST_F(CreativeSheetControllerTest, AnOversizedStripIsRefusedAndNothingIsWritten) {
    CreativeSheetController& c = sheet();
    twoPhotos();
    c.chooseTab(1);
    c.setUniformEdge(1000000);
    savePanels->answer = scratch.filePath("huge.png");
    c.generate();
    // The refusal comes from the job and not from the setter, so the outcome is there only once
    // the work has run.
    settle();
    EXPECT_TRUE(c.summary().startsWith(QString::fromUtf8("✕ "))) << c.summary().toStdString();
    // A refused job must not leave an empty or partial file at the chosen path.
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath("huge.png")));
}
