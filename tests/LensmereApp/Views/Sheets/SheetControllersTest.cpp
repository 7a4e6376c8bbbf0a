// The three work sheets' controllers over a view model of fakes and scripted panels: what each shows, what each
// edit writes and calls, and the bad input the sheets must survive.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"
#include "LensmereApp/Views/Sheets/BatchExportSheetController.h"
#include "LensmereApp/Views/Sheets/DuplicatesSheetController.h"
#include "LensmereApp/Views/Sheets/ExportSheetController.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QSignalSpy>

namespace {

// Gives a path in the standardized spelling, for handing favourites to the view model. A
// differently spelled path to the same file could fail to match.
QString key(const QString& path) {
    return FolderBrowserService::standardizedPath(path);
}

// Calls the controllers directly, with no QML view, so a failure here lies in the controller or
// the view model and not in a binding.
class SheetControllers : public OutputFixture {
protected:
    // Creates a controller and attaches it to the fixture's view model. Several controllers made
    // in one test share that model, so a change made through one is seen by the others. The model
    // belongs to the fixture and outlives a controller held in a test body.
    template <typename Controller>
    std::unique_ptr<Controller> make() {
        auto controller = std::make_unique<Controller>();
        controller->setViewModel(&vm());
        return controller;
    }
    // Finds a format's row by its label. An unknown label gives -1, so a renamed format shows up
    // as a wrong choice in the test.
    int formatRow(const QStringList& names, const char* name) { return int(names.indexOf(QString::fromUtf8(name))); }
    // An estimate that has started shows "…" until the fake clock runs it.
    bool estimating() { return vm().estimatedExportSizeText() == QStringLiteral("…"); }
    // Moves the fake clock on so that the waiting estimate starts, then settles so that its result
    // arrives. The order matters: before the clock moves there is no estimate to wait for.
    void finishEstimate() {
        scheduler->advance(200);
        settle();
    }
};

}  // namespace

TEST_F(SheetControllers, ExportGroupsFollowTheFormatAndKeepTheirValues) {
    open(writePhoto("a.jpg", 40, 30));
    vm().presentExportSheet();
    auto c = make<ExportSheetController>();
    ASSERT_TRUE(vm().showExportSheet());
    // Presenting the sheet fills the size from the opened photo.
    EXPECT_EQ(c->targetWidth(), 40);
    EXPECT_EQ(c->targetHeight(), 30);
    EXPECT_EQ(c->capsuleText(), QStringLiteral("Estimated Size: …"));
    EXPECT_TRUE(c->qualityVisible());
    EXPECT_TRUE(c->formatNames().contains(QStringLiteral("PDF (.pdf)")));

    c->setQuality(0.5);
    c->setBudgetEnabled(true);
    c->commitBudget(700);
    EXPECT_TRUE(c->budgetRowVisible());
    // PNG has neither quality nor budget. Both were set just before, so going back to JPEG shows
    // that hiding the rows does not reset their values.
    c->chooseFormat(formatRow(c->formatNames(), "PNG (.png)"));
    EXPECT_FALSE(c->qualityVisible());
    EXPECT_FALSE(c->budgetRowVisible());
    c->chooseFormat(formatRow(c->formatNames(), "JPEG (.jpg)"));
    EXPECT_TRUE(c->budgetRowVisible());
    EXPECT_EQ(c->qualityText(), QStringLiteral("50%"));
    EXPECT_EQ(c->budgetKB(), 700);

    // Out-of-range values are held in range; a slider value that is not a number changes nothing.
    c->setQuality(0.01);
    // 0.01 is raised to the lowest quality this sheet allows, 0.15.
    EXPECT_DOUBLE_EQ(vm().exportOptions().quality, 0.15);
    // NaN compares false with both ends of a range, so holding a value between two bounds does not
    // stop it. It has to be rejected on its own, or it would end up in the options.
    c->setQuality(std::nan(""));
    EXPECT_DOUBLE_EQ(vm().exportOptions().quality, 0.15);
    // The estimate must be finished first. Otherwise the "…" checked after the next commit could
    // be left over from an earlier edit.
    finishEstimate();
    EXPECT_FALSE(estimating());
    c->commitBudget(5);
    EXPECT_EQ(vm().exportTargetMaxKB(), 16);
    EXPECT_TRUE(estimating()) << "a committed budget restarts the estimate";
    c->commitBudget(90000);
    // The upper end is held as well: 90000 becomes 50000.
    EXPECT_EQ(vm().exportTargetMaxKB(), 50000);
}

TEST_F(SheetControllers, ExportPresetsAndLockOnlyRecordAndSizesStayBounded) {
    // A 400 × 10 result: a locked height of 16000 would derive a width of 640000 without the bound.
    open(writePhoto("wide.png", 400, 10));
    vm().presentExportSheet();
    auto c = make<ExportSheetController>();
    // Lets the first estimate finish, so the saved text is a real result and any restart would
    // replace it with "…".
    finishEstimate();
    const QString estimate = vm().estimatedExportSizeText();
    ASSERT_NE(estimate, QStringLiteral("…"));

    EXPECT_TRUE(c->dpiPresets().at(0).toMap().value("highlighted").toBool()) << "Auto while no resolution is set";
    c->chooseDpi(3);
    EXPECT_EQ(vm().exportOptions().targetDPI, std::optional<qint64>(300));
    EXPECT_TRUE(c->dpiPresets().at(3).toMap().value("highlighted").toBool());
    EXPECT_FALSE(c->dpiPresets().at(0).toMap().value("highlighted").toBool());
    EXPECT_EQ(vm().estimatedExportSizeText(), estimate) << "a resolution does not restart the estimate";
    // Row 0 is Auto: it clears the resolution and leaves the option without a value, not with a
    // zero.
    c->chooseDpi(0);
    EXPECT_FALSE(vm().exportOptions().targetDPI.has_value());
    c->chooseDpi(9);  // no such preset
    EXPECT_FALSE(vm().exportOptions().targetDPI.has_value());

    c->commitHeight(16000);
    // The height is accepted as typed, and the derived width stops at 16000. The two fields no
    // longer have the photo's ratio.
    EXPECT_EQ(QSize(c->targetWidth(), c->targetHeight()), QSize(16000, 16000));
    // The height is derived from the photo's 40:1 ratio and not from the 1:1 now in the fields:
    // 200 × 10 / 400 = 5, which is raised to the minimum of 16. Working from the fields would have
    // given 200.
    c->commitWidth(200);
    EXPECT_EQ(QSize(c->targetWidth(), c->targetHeight()), QSize(200, 16));

    EXPECT_EQ(c->lockSymbol(), QStringLiteral("lock.fill"));
    c->toggleLock();
    EXPECT_EQ(c->lockSymbol(), QStringLiteral("lock.open"));
    EXPECT_EQ(QSize(c->targetWidth(), c->targetHeight()), QSize(200, 16)) << "turning the lock corrects nothing";
    c->commitWidth(300);
    EXPECT_EQ(QSize(c->targetWidth(), c->targetHeight()), QSize(300, 16)) << "unlocked, only the typed side moves";
}

TEST_F(SheetControllers, ExportSavesThroughThePanelAndAFailureKeepsTheSheetOpen) {
    open(writePhoto("a.jpg", 40, 30));
    vm().presentExportSheet();
    auto c = make<ExportSheetController>();
    c->setQuality(0.7);
    // Kept for comparison after the failed save, which must leave the options as they are so that
    // the user can try again from the same sheet.
    const ImageExportOptions before = vm().exportOptions();

    // A destination inside a file that stands where a folder should be cannot be written.
    writeBytes("blocker", "x");
    savePanels->answer = photo("blocker/out.jpg");
    c->save();
    settle();
    EXPECT_EQ(savePanels->proposed.value(0), QStringLiteral("a-edited.jpg"));
    EXPECT_TRUE(vm().showExportSheet());
    EXPECT_TRUE(vm().toastIsError());
    EXPECT_TRUE(vm().exportOptions() == before);

    // The second attempt uses the same controller and the same open sheet, so the failure must not
    // have left it stuck.
    savePanels->answer = scratch.filePath("out.jpg");
    c->save();
    settle();
    EXPECT_FALSE(vm().showExportSheet());
    EXPECT_TRUE(isJpeg(scratch.filePath("out.jpg")));
    EXPECT_EQ(vm().toastMessage().value_or(""), QStringLiteral("Image exported successfully: out.jpg"));

    // Reopened through the flag alone, so presentExportSheet has no part in the options checked
    // after the cancel.
    vm().setShowExportSheet(true);
    c->cancel();
    EXPECT_FALSE(vm().showExportSheet());
    EXPECT_TRUE(vm().exportOptions().quality == 0.7) << "cancelling keeps the options";
}

TEST_F(SheetControllers, ALanguageSwitchRedrawsEverySheet) {
    open(writePhoto("a.jpg"));
    auto exportSheet = make<ExportSheetController>();
    auto batch = make<BatchExportSheetController>();
    auto duplicates = make<DuplicatesSheetController>();
    // The spies are connected before the language changes, since a QSignalSpy records only what is
    // sent after it was made.
    QSignalSpy exportChanged(exportSheet.get(), &SheetController::changed);
    QSignalSpy cardsChanged(duplicates.get(), &DuplicatesSheetController::groupsChanged);
    vm().setShowExportSheet(true);
    vm().setLanguage(AppLanguage::tr);
    EXPECT_FALSE(exportChanged.isEmpty());
    // The cards have a change signal of their own. Their titles are translated text, so a language
    // switch has to send it too.
    EXPECT_FALSE(cardsChanged.isEmpty());
    EXPECT_EQ(exportSheet->texts().value("cancel").toString(), QStringLiteral("Vazgeç"));
    EXPECT_EQ(batch->capsuleText(), QStringLiteral("1 görsel"));
    EXPECT_EQ(batch->ratingChoices().first(), QStringLiteral("Tümü"));
    EXPECT_EQ(duplicates->texts().value("view").toString(), QStringLiteral("Aç"));
    EXPECT_EQ(duplicates->thresholdCaption(), QStringLiteral("≤ 6 bit = Birebir + seri benzer çekimler"));
}

TEST_F(SheetControllers, BatchShowsTheWholeFolderAndItsButtonsFollowTheRun) {
    const QString a = writePhoto("a.jpg", 20, 10);
    writePhoto("b.jpg", 20, 10);
    open(a);
    auto c = make<BatchExportSheetController>();
    EXPECT_EQ(c->capsuleText(), QStringLiteral("2 images"));
    EXPECT_EQ(c->favouritesText(), QStringLiteral("Favorites Only ♥ (0)"));
    EXPECT_FALSE(c->favouritesEnabled());
    c->setFavouritesOnly(true);
    EXPECT_FALSE(vm().batchFavoritesOnly()) << "no favourites, no switching on";
    // Favourites arriving later must enable the toggle on the controller that already exists.
    vm().setFavoritePaths({key(a)});
    EXPECT_TRUE(c->favouritesEnabled());
    EXPECT_EQ(c->favouritesText(), QStringLiteral("Favorites Only ♥ (1)"));

    c->chooseFormat(formatRow(c->formatNames(), "PNG (.png)"));
    EXPECT_FALSE(c->qualityVisible());
    c->chooseFormat(formatRow(c->formatNames(), "JPEG (.jpg)"));
    c->setQuality(0.1);
    // The batch sheet has a higher floor than the single export: 0.1 becomes 20%, where the other
    // sheet goes down to 15%.
    EXPECT_EQ(c->qualityText(), QStringLiteral("20%"));
    // A small edge is stored as typed, unlike the export sheet's width and height, which are
    // raised to 16.
    c->commitMaxEdge(10);
    EXPECT_EQ(c->maxEdge(), 10) << "the field keeps what was typed";
    c->chooseMinRating(3);
    c->chooseColor(1);
    EXPECT_EQ(vm().batchMinRating(), 3);
    EXPECT_EQ(vm().batchColorFilter(), PhotoColorLabel::red);
    // Rating 6 and colour row -1 do not exist. They are ignored, not moved to the nearest choice,
    // so 3 and red stay.
    c->chooseMinRating(6);
    c->chooseColor(-1);
    EXPECT_EQ(vm().batchMinRating(), 3);
    EXPECT_EQ(vm().batchColorFilter(), PhotoColorLabel::red);

    // Nothing passes: the orange box.
    savePanels->answer = scratch.filePath("Out");
    QDir().mkpath(scratch.filePath("Out"));
    // The photos have been given neither a rating nor a colour, so the filters for 3 and red let
    // none through.
    c->exportToFolder();
    settle();
    EXPECT_EQ(c->outcomeTint(), QStringLiteral("orange"));
    EXPECT_TRUE(c->outcomeText().startsWith(QStringLiteral("⚠")));

    // Row 0 of each filter lets everything through, so the next run has both photos to export.
    c->chooseMinRating(0);
    c->chooseColor(0);
    vm().setShowBatchSheet(true);
    c->exportToFolder();
    // Starts the run without finishing it, so the locked buttons can be checked. settle() further
    // down completes it.
    scheduler->runPosted();
    ASSERT_TRUE(c->running());
    EXPECT_FALSE(c->closeEnabled());
    EXPECT_FALSE(c->exportEnabled());
    // The orange message of the previous run must be gone as soon as a new one starts.
    EXPECT_TRUE(c->outcomeText().isEmpty());
    c->close();
    EXPECT_TRUE(vm().showBatchSheet()) << "no closing while the run goes on";
    // The run keeps the settings it began with. This new minimum does not touch it, and the result
    // below still counts 2 of 2.
    c->chooseMinRating(2);  // settings stay editable
    EXPECT_EQ(vm().batchMinRating(), 2);
    settle();
    EXPECT_FALSE(c->running());
    EXPECT_TRUE(c->closeEnabled());
    EXPECT_EQ(c->outcomeTint(), QStringLiteral("green"));
    EXPECT_TRUE(c->outcomeText().startsWith(QStringLiteral("✓ Exported 2 / 2 images to Out")))
        << c->outcomeText().toStdString();
    c->close();
    EXPECT_FALSE(vm().showBatchSheet());
}

TEST_F(SheetControllers, BatchIntoItsOwnFolderLosesNoInput) {
    const QString a = writePhoto("a.jpg", 20, 10);
    open(a);
    // Taken before the export, to prove that the source file's bytes stay the same.
    const QByteArray original = digest(a);
    auto c = make<BatchExportSheetController>();
    // The chosen destination is the folder the photos come from, so the output's natural name,
    // a.jpg, is already taken by its own source.
    savePanels->answer = photo("");
    c->exportToFolder();
    settle();
    EXPECT_EQ(digest(a), original);
    // The output steps aside to a-2.jpg, and no temporary file stays behind in the folder.
    EXPECT_EQ(entries(photo("")), (QStringList{"a-2.jpg", "a.jpg"}));
}

TEST_F(SheetControllers, DuplicateCardsFollowTheGroupsAndTheRowsActOnTheirFiles) {
    QStringList files;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        files << writePhoto(name, 30, 20);
    open(files.first());
    const QStringList folder = vm().folderImages();
    ASSERT_EQ(folder.size(), 5);
    // An exact pair and a similar group of three: trashing one file has to dissolve the first and
    // only shrink the second.
    vm().setDuplicateGroups({SimilarImageGroup{QUuid::createUuid(), {folder[0], folder[1]}, true, 0},
                             SimilarImageGroup{QUuid::createUuid(), {folder[2], folder[3], folder[4]}, false, 5}});
    // Only the first file of the second group has a score, so its neighbour shows what a row
    // without one looks like.
    vm().setFolderFocusScores({{folder[2], 64}});
    auto c = make<DuplicatesSheetController>();
    EXPECT_EQ(c->capsuleText(), QStringLiteral("5 images"));
    QVariantList cards = c->groups();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].toMap().value("title").toString(), QStringLiteral("Group #1 · Exact Duplicate"));
    EXPECT_EQ(cards[1].toMap().value("title").toString(), QStringLiteral("Group #2 · Similar (d ≤ 5)"));
    EXPECT_EQ(cards[1].toMap().value("countText").toString(), QStringLiteral("3 files"));
    const QVariantList rows = cards[1].toMap().value("rows").toList();
    EXPECT_EQ(rows[0].toMap().value("focusText").toString(), QStringLiteral("Focus 64/100"));
    EXPECT_EQ(rows[1].toMap().value("focusText").toString(), QString()) << "no score, no Focus line";
    EXPECT_EQ(rows[1].toMap().value("name").toString(), QStringLiteral("d.png"));

    // A refusing Trash changes nothing and says why.
    trash->failure = QStringLiteral("Permission denied");
    c->trash(folder[0]);
    EXPECT_EQ(c->groups().size(), 2);
    EXPECT_EQ(vm().toastMessage().value_or(""), QStringLiteral("Permission denied"));
    EXPECT_TRUE(vm().toastIsError());
    // The fake must accept requests again before the next steps.
    trash->failure.clear();

    // Trashing one of two drops the card; the next one moves up to number 1. One of three leaves a card of two.
    c->trash(folder[0]);
    // Fetched again, because the earlier list is a copy and does not follow the groups.
    cards = c->groups();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].toMap().value("title").toString(), QStringLiteral("Group #1 · Similar (d ≤ 5)"));
    EXPECT_EQ(c->capsuleText(), QStringLiteral("4 images"));
    c->trash(folder[4]);
    ASSERT_EQ(c->groups().size(), 1);
    EXPECT_EQ(c->groups()[0].toMap().value("countText").toString(), QStringLiteral("2 files"));

    // View of a file that left the folder does nothing; of one in it, opens it and closes the sheet.
    vm().setShowDuplicatesSheet(true);
    // This file was trashed above, so its path is no longer in the folder list.
    c->view(folder[0]);
    EXPECT_TRUE(vm().showDuplicatesSheet());
    // A file gone from the disk but still listed opens like any other and the sheet closes without a crash.
    QFile::remove(folder[3]);
    c->view(folder[3]);
    settle();
    EXPECT_FALSE(vm().showDuplicatesSheet());
    // Two files have been trashed, so d.png has moved from index 3 to index 2. The index is
    // therefore looked up by path.
    EXPECT_EQ(vm().currentIndex(), int(vm().folderImages().indexOf(folder[3])));
    EXPECT_EQ(vm().viewMode(), EditorViewModel::WorkspaceViewMode::single);
}

TEST_F(SheetControllers, DuplicateScanButtonStepperAndLargeFolders) {
    open(writePhoto("a.png"));
    auto c = make<DuplicatesSheetController>();
    EXPECT_FALSE(c->scanEnabled()) << "one image is not enough to compare";
    // Steps are relative and the sum is held in range: going down by 40 stops at 0, and from 1
    // going up by 40 stops at 16 instead of reaching 41.
    c->stepThreshold(-40);
    EXPECT_EQ(vm().duplicateThreshold(), 0);
    EXPECT_EQ(c->thresholdCaption(), QStringLiteral("0 = Exact visual duplicates only"));
    c->stepThreshold(+1);
    EXPECT_EQ(c->thresholdCaption(), QStringLiteral("≤ 1 bits = Exact + similar burst shots"));
    c->stepThreshold(+40);
    EXPECT_EQ(vm().duplicateThreshold(), 16);

    // Ten thousand files: counts only, nothing decoded.
    QStringList many;
    // These paths are never written to disk. The capsule and the scan button must work from the
    // length of the list alone, without touching the files.
    for (int i = 0; i < 10000; ++i)
        many << photo(QString("n%1.jpg").arg(i));
    vm().setFolderImages(many);
    EXPECT_EQ(c->capsuleText(), QStringLiteral("10000 images"));
    EXPECT_TRUE(c->scanEnabled());
    // The scan's state is set by hand and no scan runs, so each stage can be checked by itself.
    vm().setIsScanningDuplicates(true);
    EXPECT_FALSE(c->scanEnabled());
    EXPECT_FALSE(c->progressShown()) << "no progress row before the first progress text";
    vm().setDuplicateProgressText(QStringLiteral("1/2 Hashing 5 / 10000 images…"));
    EXPECT_TRUE(c->progressShown());
    vm().setIsScanningDuplicates(false);
    vm().setDuplicateResultSummary(QStringLiteral("✕ Scan failed"));
    EXPECT_EQ(c->summaryTint(), QStringLiteral("red"));
    // A scan that finds no duplicates has still succeeded, so it is green.
    vm().setDuplicateResultSummary(QStringLiteral("✓ Scanned 2 photos (0.1s) — 0 duplicates or similar shots found"));
    EXPECT_EQ(c->summaryTint(), QStringLiteral("green"));
    // Made after the folder was filled, so it must read the current state when attached and not
    // wait for a change signal.
    auto batch = make<BatchExportSheetController>();
    EXPECT_EQ(batch->capsuleText(), QStringLiteral("10000 images"));
}
