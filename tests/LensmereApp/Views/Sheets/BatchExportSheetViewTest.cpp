/*
 * Drives the batch export sheet through one whole run in a real view: options clicked and typed, a
 * run held midway to look at its locked controls, then the finished outcome and a written file.
 * The run goes through the fixture's scheduler, so the test decides when it advances: runPosted()
 * brings it to the running state and settle() lets it finish.
 */
#include "LensmereApp/Views/Sheets/SheetViewFixture.h"

namespace {
using BatchExportSheetView = SheetViewFixture;
}  // namespace

TEST_F(BatchExportSheetView, ARunShowsItsProgressLocksTheButtonsAndEndsInTheOutcomeBox) {
    writePhoto("a.jpg", 200, 100);
    open(writePhoto("b.jpg", 200, 100));
    harness();
    vm().setShowBatchSheet(true);
    QObject* sheet = openedSheet("showBatchSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->property("width").toInt(), 450);
    EXPECT_EQ(sheet->property("countText").toString(), QStringLiteral("2 images"));
    EXPECT_FALSE(inSheet(sheet, "favouritesToggle")->isEnabled()) << "no favourites in the folder";
    EXPECT_FALSE(ViewHarness::shown(inSheet(sheet, "edgeRow")));
    click(inSheet(sheet, "resizeToggle"));
    typeInto(inSheet(sheet, "edgeField"), QStringLiteral("10"));
    EXPECT_EQ(vm().batchMaxEdge(), 10) << "kept as typed";

    const QString out = scratch.filePath("Out");
    QDir().mkpath(out);
    // Set before the click, which asks the panel for the folder; its last part, Out, comes back in
    // the outcome text.
    savePanels->answer = out;
    click(inSheet(sheet, "exportButton"));
    // Stops between start and finish: settling here would end the export before the progress row
    // and the disabled buttons could be seen.
    scheduler->runPosted();
    ASSERT_TRUE(vm().isRunningBatch());
    EXPECT_TRUE(ViewHarness::shown(inSheet(sheet, "progressRow")));
    EXPECT_FALSE(inSheet(sheet, "closeButton")->isEnabled());
    EXPECT_FALSE(inSheet(sheet, "exportButton")->isEnabled());
    key(Qt::Key_Escape);
    EXPECT_TRUE(vm().showBatchSheet()) << "no shortcut closes the sheet, least of all during a run";

    settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ViewHarness::shown(inSheet(sheet, "progressRow")));
    QQuickItem* outcome = inSheet(sheet, "sheetOutcome");
    ASSERT_TRUE(ViewHarness::shown(outcome));
    EXPECT_EQ(outcome->property("tint").toString(), QStringLiteral("green"));
    EXPECT_TRUE(outcome->property("text").toString().startsWith(QStringLiteral("✓ Exported 2 / 2 images to Out")));
    // The run raised the edge of 10 to 64: the outputs' longer side.
    EXPECT_EQ(QImage(out + "/a.jpg").width(), 64);
    click(inSheet(sheet, "closeButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !vm().showBatchSheet(); }));
}
