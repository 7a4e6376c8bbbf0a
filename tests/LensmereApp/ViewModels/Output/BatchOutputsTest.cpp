// Batch export, creative outputs and batch rename on real files.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"

#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QImageReader>
#include <QRegularExpression>
#include <QSettings>
#include <clocale>

namespace {

using BatchOutputs = OutputFixture;

// Runs batch export, creative outputs and batch rename on real files in a scratch folder, and
// checks both the files and the summaries shown to the user. A command sets its running state and
// returns; settle() finishes the work, so checks placed before it see the start of a run. Digests
// taken beforehand show whether file contents stayed the same or moved along with a name. Ratings,
// labels and favourites set in bulk are keyed by standardized path, hence the conversion here.
QString key(const QString& path) {
    return FolderBrowserService::standardizedPath(path);
}

// Asks the written file and not the view model. A missing or unreadable file gives an invalid
// size, which fails the comparison.
QSize sizeOf(const QString& path) {
    return QImageReader(path).size();
}

TEST_F(BatchOutputs, FiltersDecideWhoTakesPartAndNothingMatchingStartsNoRun) {
    QStringList files;
    for (int i = 0; i < 6; ++i)
        files << writePhoto(QString("p%1.jpg").arg(i), 20, 10);
    open(files.first());
    // Ratings of p0 to p5 are 5, 3, 2, 4, none, none. Red labels are on p0, p1 and p4, blue is on
    // p3, and the favourites are p2 and p5.
    vm().setPhotoRatings({{key(files[0]), 5}, {key(files[1]), 3}, {key(files[2]), 2}, {key(files[3]), 4}});
    vm().setPhotoColorLabels({{key(files[0]), PhotoColorLabel::red},
                              {key(files[1]), PhotoColorLabel::red},
                              {key(files[3]), PhotoColorLabel::blue},
                              {key(files[4]), PhotoColorLabel::red}});
    vm().setFavoritePaths({key(files[2]), key(files[5])});
    QDir().mkpath(scratch.filePath("Out"));

    struct Case {
        bool favourites;
        int minRating;
        PhotoColorLabel label;
        int exported;
    };
    // The filters add up. Favourites alone give p2 and p5; at least 3 and red gives p0 and p1,
    // since p3 is blue and p4 has no rating; at least 4 gives p0 and p3.
    for (const Case& c : {Case{true, 0, PhotoColorLabel::none, 2}, Case{false, 3, PhotoColorLabel::red, 2},
                          Case{false, 4, PhotoColorLabel::none, 2}}) {
        // Starts each case with an empty folder, so that the file count is that of this run alone.
        QDir(scratch.filePath("Out")).removeRecursively();
        QDir().mkpath(scratch.filePath("Out"));
        vm().setBatchFavoritesOnly(c.favourites);
        vm().setBatchMinRating(c.minRating);
        vm().setBatchColorFilter(c.label);
        vm().executeBatchExport(scratch.filePath("Out"));
        EXPECT_TRUE(vm().isRunningBatch());
        // The total is known before any file is written, as the filters are applied within the
        // call.
        EXPECT_EQ(vm().batchProgressText(), QString("0 / %1").arg(c.exported));
        settle();
        const QString n = QString::number(c.exported);
        // Only the beginning is compared, because the elapsed time follows the bracket.
        EXPECT_TRUE(
            vm().batchLastResultText().value_or("").startsWith("✓ Exported " + n + " / " + n + " images to Out ("))
            << vm().batchLastResultText().value_or("").toStdString();
        EXPECT_EQ(entries(scratch.filePath("Out")).size(), c.exported);
        EXPECT_FALSE(vm().isRunningBatch());
    }

    vm().setBatchFavoritesOnly(true);
    // The favourites are rated 2 and not at all, so with a minimum of 5 no photo is left.
    vm().setBatchMinRating(5);
    // A marker text: a refused run must leave the progress line as it was.
    vm().setBatchProgressText("kept");
    vm().executeBatchExport(scratch.filePath("Out"));
    EXPECT_EQ(vm().batchLastResultText().value_or(""), "⚠ No images match the selected batch filters.");
    EXPECT_EQ(vm().toastMessage().value_or(""), "No images match the selected batch filters.");
    EXPECT_TRUE(vm().toastIsError());
    EXPECT_FALSE(vm().isRunningBatch());
    EXPECT_EQ(vm().batchProgressText(), "kept");
    // No background job was queued either.
    EXPECT_EQ(scheduler->detachedWaiting(), 0u);
}

// Turkish summaries, and numbers written the same under a German locale.
TEST_F(BatchOutputs, SummaryInTurkishKeepsThePointUnderAnyLocale) {
    open(writePhoto("t.jpg"));
    QDir().mkpath(scratch.filePath("Çıktı"));
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Kestrolyn", "Lensmere");
    settings.setValue(AppLanguage::defaultsKey, "tr");
    // Writes the language to disk, where another QSettings object for the same file can see it.
    settings.sync();
    // Copied into a string, because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so a duration formatted through the C locale would break the
    // pattern below.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is needed";
    vm().executeBatchExport(scratch.filePath("Çıktı"));
    settle();
    // The locale and the stored language outlive this test, so both are put back. The summary was
    // already built during the run.
    std::setlocale(LC_ALL, saved.c_str());
    settings.remove(AppLanguage::defaultsKey);
    settings.sync();
    const QString text = vm().batchLastResultText().value_or("");
    // The duration must have one decimal after a point, and the whole line must match, not just
    // its beginning.
    EXPECT_TRUE(
        QRegularExpression("^✓ 1 / 1 görsel Çıktı klasörüne aktarıldı \\(\\d+\\.\\ds\\)$").match(text).hasMatch())
        << text.toStdString();
}

TEST_F(BatchOutputs, ScalesDownToTheLongestEdgeButNeverEnlarges) {
    const QString big = writePhoto("big.png", 400, 300);
    writePhoto("small.png", 50, 40);
    writePhoto("wide.png", 300, 201);
    // Opening one file brings in its folder, so the other two pictures take part in the export as
    // well.
    open(big);
    QDir().mkpath(scratch.filePath("Out"));
    vm().setBatchResizeEnabled(true);
    vm().setBatchMaxEdge(10);  // used as 64
    vm().setBatchFormat(ImageExportFormat::png);
    vm().executeBatchExport(scratch.filePath("Out"));
    settle();
    // The factor is 64 / 400 = 0.16, and 300 * 0.16 = 48. The small picture's longest edge is 50,
    // below the limit, so it keeps its size.
    EXPECT_EQ(sizeOf(scratch.filePath("Out/big.png")), QSize(64, 48));
    EXPECT_EQ(sizeOf(scratch.filePath("Out/small.png")), QSize(50, 40));
    EXPECT_EQ(sizeOf(scratch.filePath("Out/wide.png")), QSize(64, 43));  // 42.88 rounds up
}

TEST_F(BatchOutputs, NeverWritesOverAnInputAndSaysWhenAFileFailed) {
    const QString jpg = writePhoto("photo.jpg", 30, 20);
    // The same base name as the JPEG, so both exports want one output name, and that name already
    // belongs to an input.
    const QString png = writePhoto("photo.png", 30, 20);
    const QString gone = writePhoto("gone.jpg", 30, 20);
    open(jpg);
    const QByteArray jpgBefore = digest(jpg), pngBefore = digest(png);
    QFile::remove(gone);  // deleted after the folder was listed
    const QString folder = scratch.filePath("photos");

    vm().executeBatchExport(folder);  // into the source folder itself
    settle();
    // Progress counts the files attempted, including the one that failed; the summary counts those
    // written.
    EXPECT_EQ(vm().batchProgressText(), "3 / 3");
    EXPECT_TRUE(vm().batchLastResultText().value_or("").startsWith("⚠ Exported 2 / 3 images to photos ("));
    EXPECT_TRUE(vm().batchLastResultText().value_or("").endsWith(", 1 failed"));
    EXPECT_EQ(digest(jpg), jpgBefore);
    EXPECT_EQ(digest(png), pngBefore);

    // A second run into the same folder takes fresh names again.
    vm().executeBatchExport(folder);
    settle();
    // The first run took -2 and -3, the second -4 and -5. The exports did not join the batch as
    // new inputs, or there would be more files.
    EXPECT_EQ(entries(folder),
              (QStringList{"photo-2.jpg", "photo-3.jpg", "photo-4.jpg", "photo-5.jpg", "photo.jpg", "photo.png"}));
    EXPECT_EQ(digest(jpg), jpgBefore);

    // A file where the folder should be: nothing written, and the summary says so.
    vm().executeBatchExport(jpg);
    settle();
    // The total is still three: the list dates from when the folder was opened, and the deleted
    // file stays on it.
    EXPECT_TRUE(vm().batchLastResultText().value_or("").startsWith("⚠ Exported 0 / 3 images to photo.jpg ("));
    EXPECT_EQ(digest(jpg), jpgBefore);
    EXPECT_EQ(entries(folder).size(), 6);
}

TEST_F(BatchOutputs, CreativeOutputsWriteEveryPageAndRefuseAnInput) {
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << writePhoto(QString("c%1.png").arg(i), 40, 30);
    open(files.first());
    // Four pictures fit on a page, so five need two pages.
    vm().setContactColumns(2);
    vm().setContactRows(2);

    vm().setCreativeUseFavoritesOnly(true);
    // Nothing is marked as a favourite, so the run ends before the save panel is asked.
    vm().runCreativeOutputExport();
    EXPECT_EQ(vm().creativeResultSummary().value_or(""), "⚠ No images available for export.");
    EXPECT_TRUE(savePanels->proposed.isEmpty());
    vm().setCreativeUseFavoritesOnly(false);

    // The answer ends in .png although a PDF is proposed, and the chosen name decides: one picture
    // for each page, with the second page numbered -2.
    savePanels->answer = scratch.filePath("sheet.png");
    vm().runCreativeOutputExport();
    EXPECT_EQ(savePanels->proposed.last(), "Lensmere-ContactSheet.pdf");
    // Lets the run begin but not finish, so the progress can be seen at zero.
    scheduler->runPosted();
    EXPECT_EQ(vm().creativeProgressText(), "0 / 5");
    settle();
    EXPECT_TRUE(
        vm().creativeResultSummary().value_or("").startsWith("✓ sheet.png (2 page(s) · 5 photos · 2 file(s) · "))
        << vm().creativeResultSummary().value_or("").toStdString();
    EXPECT_TRUE(isPng(scratch.filePath("sheet.png")));
    EXPECT_TRUE(isPng(scratch.filePath("sheet-2.png")));
    // With several files written, the first page is the one remembered.
    EXPECT_EQ(vm().creativeLastOutputURL().value_or(""), scratch.filePath("sheet.png"));

    struct Strip {
        QString name;
        bool jpeg;
    };
    vm().setCreativeTab(EditorViewModel::CreativeOutputTab::stripStitch);
    // A negative spacing must not keep the strips from being written.
    vm().setStripSpacing(-5);
    for (const Strip& s : {Strip{"strip.JPG", true}, Strip{"strip.jpeg", false}}) {
        vm().executeCreativeExport(EditorViewModel::CreativeOutputTab::stripStitch, files, scratch.filePath(s.name));
        settle();
        // The format is read from the bytes and not from the name. An upper-case .JPG yields a
        // JPEG, while .jpeg is expected to hold PNG data.
        EXPECT_EQ(s.jpeg, isJpeg(scratch.filePath(s.name))) << s.name.toStdString();
        EXPECT_EQ(!s.jpeg, isPng(scratch.filePath(s.name))) << s.name.toStdString();
    }

    QStringList album = files;
    album << scratch.filePath("photos/missing.png");
    vm().executeCreativeExport(EditorViewModel::CreativeOutputTab::multiPagePDF, album, scratch.filePath("album.pdf"));
    settle();
    // Five pictures and one missing file give six pages: the missing one still takes up a page.
    EXPECT_TRUE(vm().creativeResultSummary().value_or("").startsWith("✓ album.pdf (6 PDF page(s) · "));
    EXPECT_EQ(head(scratch.filePath("album.pdf")), "%PDF");

    const QByteArray before = digest(files[1]);
    // The destination is one of the pictures being stitched, so the run must fail and leave that
    // file's bytes alone.
    vm().executeCreativeExport(EditorViewModel::CreativeOutputTab::stripStitch, files, files[1]);
    settle();
    EXPECT_TRUE(vm().creativeResultSummary().value_or("").startsWith("✕ "));
    EXPECT_TRUE(vm().toastIsError());
    EXPECT_FALSE(vm().isRunningCreative());
    // The contact sheet had set a path earlier; a failed run clears it.
    EXPECT_FALSE(vm().creativeLastOutputURL().has_value());
    EXPECT_EQ(digest(files[1]), before);
}

TEST_F(BatchOutputs, RenameSwapsSkipsConflictsAndUndoes) {
    const QString a = writePhoto("a.jpg"), b = writePhoto("b.jpg"), c = writePhoto("c.jpg");
    const QByteArray da = digest(a), db = digest(b);
    vm().openURLs({a, b, c});
    settle();

    // One name for all three: every item is a conflict.
    vm().setRenameRule(BatchRenameRule("{name}", 1, "", "", RenameCaseTransform::keep));
    vm().refreshBatchRenamePreview();
    EXPECT_EQ(vm().renamePreviewItems().size(), 3);
    vm().setRenameRule(BatchRenameRule("x", 1, "", "", RenameCaseTransform::keep));
    vm().executeBatchRenameNow();
    // This text and the running flag are set within the call, before any file is touched.
    EXPECT_EQ(vm().renameResultSummary().value_or(""), "Renaming files safely…");
    EXPECT_TRUE(vm().isRunningRename());
    settle();
    // All three want x.jpg. None of them gets it, not even the first, and no undo pairs are
    // stored.
    EXPECT_EQ(vm().renameResultSummary().value_or(""), "✓ No files changed (3 conflict(s) skipped)");
    EXPECT_TRUE(vm().lastRenameUndoPairs().isEmpty());

    // Replacement comes before the change of case: a becomes z and then Z, while b and c are only
    // put in capitals. The extension is left as it is.
    vm().setRenameRule(BatchRenameRule("{name}", 1, "a", "z", RenameCaseTransform::uppercase));
    vm().executeBatchRenameNow();
    settle();
    EXPECT_EQ(vm().renameResultSummary().value_or(""), "✓ Renamed 3 file(s) (0 skipped)");
    EXPECT_EQ(names(), (QStringList{"B.jpg", "C.jpg", "Z.jpg"}));
    // The content of a.jpg arrived under the new name, so the files were renamed and not mixed up.
    EXPECT_EQ(digest(photo("Z.jpg")), da);

    vm().undoLastBatchRename();
    settle();
    EXPECT_EQ(vm().renameResultSummary().value_or(""), "✓ Reverted 3 filename(s) to original");
    EXPECT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(digest(a), da);
    EXPECT_EQ(digest(b), db);

    // A marker text: the undo pairs were used up by the first undo, so a second one must start
    // nothing and leave the summary alone.
    vm().setRenameResultSummary(QString("as it was"));
    vm().undoLastBatchRename();
    EXPECT_FALSE(vm().isRunningRename());
    EXPECT_EQ(vm().renameResultSummary().value_or(""), "as it was");
}

TEST_F(BatchOutputs, RenamedFilesKeepTheirMarksAndUnsavedEditsAndTheUndoTakesThemBack) {
    const QString a = writePhoto("a.jpg"), b = writePhoto("b.jpg"), c = writePhoto("c.jpg");
    vm().openURLs({a, b, c});
    settle();
    vm().setRating(4, a);
    vm().toggleCurrentFavorite();  // a
    vm().setColorLabel(PhotoColorLabel::red, b);
    vm().setRating(2, photo("B.jpg"));  // a mark left under a name no file has: the renamed b replaces it
    // A copy of the current adjustments. Changing it has no effect until it is handed back with
    // setAdjustments while b is in view.
    EditAdjustments warmer = vm().adjustments();
    warmer.exposure = 0.5;
    vm().selectImage(1, true);  // b, edited and left: its edits are kept
    settle();
    vm().setAdjustments(warmer);
    vm().selectImage(2, true);  // c, edited and still in view
    settle();
    // Taken only once c is in view, so it starts from the adjustments of c and not from those just
    // given to b.
    EditAdjustments darker = vm().adjustments();
    darker.exposure = -0.7;
    vm().setAdjustments(darker);

    vm().setRenameRule(BatchRenameRule("{name}", 1, "", "", RenameCaseTransform::uppercase));
    vm().executeBatchRenameNow();
    settle();
    ASSERT_EQ(names(), (QStringList{"A.jpg", "B.jpg", "C.jpg"}));
    const QString A = photo("A.jpg"), B = photo("B.jpg"), C = photo("C.jpg");
    // Built after the rename, so it holds what was saved. Checking it next to the live store
    // catches marks that were moved in memory but not on disk.
    const FavoritesAndPresetsStore reread;  // what the next launch reads
    // The cast gives both pointers the same const type; without one common type the braced list
    // could not be deduced.
    for (const FavoritesAndPresetsStore* marks :
         {static_cast<const FavoritesAndPresetsStore*>(&vm().libraryStore()), &reread}) {
        EXPECT_EQ(marks->rating(A), 4);
        EXPECT_EQ(marks->rating(a), 0);
        // The rating of 2 left under this name must go, since b itself had no rating to bring
        // along.
        EXPECT_EQ(marks->rating(B), 0);
        EXPECT_TRUE(marks->isFavorite(A));
        EXPECT_FALSE(marks->isFavorite(a));
        EXPECT_EQ(marks->colorLabel(B), PhotoColorLabel::red);
        EXPECT_EQ(marks->colorLabel(b), PhotoColorLabel::none);
    }
    EXPECT_EQ(vm().rating(A), 4);
    EXPECT_EQ(vm().colorLabel(B), PhotoColorLabel::red);
    EXPECT_TRUE(vm().hasKeptEdits(B));
    EXPECT_TRUE(vm().hasKeptEdits(C)) << "the edits of the image in view follow it";
    // Nothing may remain under the old names, or a later file with such a name would inherit these
    // edits.
    EXPECT_FALSE(vm().hasKeptEdits(b) || vm().hasKeptEdits(c));
    // Images are selected by position, and the rename may have changed the order, so the index is
    // looked up again by path.
    vm().selectImage(int(vm().folderImages().indexOf(key(C))), true);
    settle();
    EXPECT_DOUBLE_EQ(vm().adjustments().exposure, -0.7);

    vm().selectImage(int(vm().folderImages().indexOf(key(A))), true);  // C's edits kept again on leaving
    settle();
    vm().undoLastBatchRename();
    settle();
    ASSERT_EQ(names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(vm().rating(a), 4);
    // The undo moves the marks and does not copy them, so the capital name ends without a rating.
    EXPECT_EQ(vm().rating(A), 0);
    EXPECT_TRUE(vm().libraryStore().isFavorite(a));
    EXPECT_EQ(vm().colorLabel(b), PhotoColorLabel::red);
    EXPECT_TRUE(vm().hasKeptEdits(b));
    EXPECT_TRUE(vm().hasKeptEdits(c));
    vm().selectImage(int(vm().folderImages().indexOf(key(b))), true);
    settle();
    // The edits of b were kept when it was left, and have now followed the file through the rename
    // and back again.
    EXPECT_DOUBLE_EQ(vm().adjustments().exposure, 0.5);
}

TEST_F(BatchOutputs, RenameRulesCannotLeaveTheFolder) {
    const QString a = writePhoto("a.jpg");
    open(a);
    // Patterns with separators or parent steps. Taken literally, "../up" would place the file one
    // level above the photos folder.
    for (const QString& pattern : {QString("../up"), QString("sub/dir"), QString(".."), QString("/")}) {
        vm().setRenameRule(BatchRenameRule(pattern, 1, "", "", RenameCaseTransform::keep));
        vm().refreshBatchRenamePreview();
        ASSERT_EQ(vm().renamePreviewItems().size(), 1);
        const BatchRenamePlanItem item = vm().renamePreviewItems().first();
        // Compares the folder of the planned destination, which must be the source folder whatever
        // the pattern holds.
        EXPECT_EQ(QFileInfo(item.destinationURL).absolutePath(), scratch.filePath("photos")) << pattern.toStdString();
        EXPECT_FALSE(item.proposedName.contains('/'));
    }
    // Runs the rule left by the last pass, "/", to check the files on disk as well as the plan.
    vm().executeBatchRenameNow();
    settle();
    // A file that had escaped by one level would show up here, beside the photos folder.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(entries(scratch.filePath("photos")).size(), 1);
}

}  // namespace
