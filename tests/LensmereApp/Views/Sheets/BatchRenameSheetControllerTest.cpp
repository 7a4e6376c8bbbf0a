/*
 * Checks the batch rename controller against files in a scratch folder: editing the rule,
 * previewing the plan, renaming, undoing, and meeting conflicts, late collisions and odd patterns.
 * An edit goes through the controller into the view model's rename rule and comes back as preview
 * rows. rename() and undo() start work that finishes in settle(), so checks before it see the
 * running state and checks after it see the result on disk.
 */
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"
#include "LensmereApp/Views/Sheets/BatchRenameSheetController.h"

#include <QSignalSpy>

namespace {

class BatchRenameSheetControllerTest : public OutputFixture {
protected:
    // Built on first use and kept for the rest of the test, so a later call sees the same rule,
    // summary and undo state.
    BatchRenameSheetController& sheet() {
        if (!controller) {
            controller = std::make_unique<BatchRenameSheetController>();
            controller->setViewModel(&vm());
        }
        return *controller;
    }
    // Opens just the first file; the others join as its neighbours in the folder. The zero-padded
    // names (p000, p001, ...) keep name order equal to creation order, which the row indexes below
    // depend on.
    QStringList openPhotos(int count) {
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << writePhoto(QString("p%1.png").arg(i, 3, 10, QChar('0')), 8, 8);
        vm().openURLs({files.first()});
        settle();
        return files;
    }
    // Reads the rows afresh on each call, so it shows the plan after the latest edit; the index
    // must be below the number of rows.
    QVariantMap row(int i) { return sheet().previewRows().at(i).toMap(); }
    std::unique_ptr<BatchRenameSheetController> controller;
};

}  // namespace

TEST_F(BatchRenameSheetControllerTest, EveryRuleEditRefreshesThePreviewAtOnce) {
    openPhotos(3);
    BatchRenameSheetController& c = sheet();
    QSignalSpy preview(&c, &BatchRenameSheetController::previewChanged);
    c.setPattern("{name}_");
    ASSERT_EQ(c.previewRows().size(), 3);
    EXPECT_EQ(row(0).value("proposed").toString(), "p000_.png");
    c.appendToken(1);  // "{index:03}", at the end whatever the caret
    EXPECT_EQ(c.pattern(), "{name}_{index:03}");
    EXPECT_EQ(row(0).value("proposed").toString(), "p000_001.png");
    c.appendToken(4);
    EXPECT_EQ(c.pattern(), "{name}_{index:03}{width}x{height}");
    // Third photo, 8x8, with numbering from 1: "p002_" + "003" + "8x8" gives p002_0038x8.
    EXPECT_EQ(row(2).value("proposed").toString(), "p002_0038x8.png");
    c.appendToken(99);
    EXPECT_EQ(c.pattern(), "{name}_{index:03}{width}x{height}");

    c.setPattern("{name}");
    c.setFindText("p0");
    c.setReplaceText("Q");
    c.chooseCase(2);
    // p001 becomes Q01 by the replacement, then the case rule applies to the name alone.
    EXPECT_EQ(row(1).value("proposed").toString(), QString("Q01.png")) << "the case rule leaves the extension";
    EXPECT_EQ(row(1).value("current").toString(), "p001.png");
    c.chooseCase(5);
    EXPECT_EQ(c.caseTransform(), 2);
    // Three setPattern/appendToken edits, then the pattern, find, replace and case edits make 7.
    // The refused appendToken(99) and chooseCase(5) must not signal.
    EXPECT_EQ(preview.count(), 7) << "one new plan per accepted edit";

    // The start is 1, so the first step reaches 0 and the other two are held there.
    for (int i = 0; i < 3; ++i)
        c.stepStart(-1);
    EXPECT_EQ(vm().renameRule().startIndex, 0);
    // Written straight to the view model, one below the top of the range: the first step reaches
    // 9999 and the second must stay there.
    vm().setRenameRule(BatchRenameRule("{index}", 9998, "", "", RenameCaseTransform::keep));
    c.stepStart(1);
    c.stepStart(1);
    EXPECT_EQ(vm().renameRule().startIndex, 9999);
    EXPECT_EQ(c.startText(), "Start: 9999");
    EXPECT_EQ(row(0).value("proposed").toString(), "9999.png");
}

TEST_F(BatchRenameSheetControllerTest, SixtyRowsAreDrawnAndEveryItemIsRenamed) {
    openPhotos(100);
    BatchRenameSheetController& c = sheet();
    EXPECT_EQ(c.capsuleText(), "100 files");
    c.setPattern("n_{index:03}");
    // The drawn rows are capped at 60 while the plan keeps its 100 items, and the rename works
    // from the plan.
    EXPECT_EQ(c.previewRows().size(), 60);
    EXPECT_EQ(vm().renamePreviewItems().size(), 100);
    c.rename();
    settle();
    EXPECT_EQ(c.summary(), QString::fromUtf8("✓ Renamed 100 file(s) (0 skipped)"));
    // Item 100 lies past the drawn rows, so its new name on disk shows that the cap did not limit
    // the run.
    EXPECT_TRUE(QFileInfo::exists(photo("n_100.png")));
    EXPECT_TRUE(c.undoVisible());
}

TEST_F(BatchRenameSheetControllerTest, ConflictsAreMarkedAndARunOfOnlyConflictsChangesNothing) {
    openPhotos(2);
    BatchRenameSheetController& c = sheet();
    // Without a token both photos get the same name, so neither may take it.
    c.setPattern("same");
    ASSERT_EQ(c.previewRows().size(), 2);
    EXPECT_TRUE(row(0).value("conflict").toBool());
    EXPECT_TRUE(row(1).value("conflict").toBool());
    c.rename();
    settle();
    EXPECT_EQ(c.summary(), QString::fromUtf8("✓ No files changed (2 conflict(s) skipped)"));
    // Skipped conflicts are not a failure, and with nothing moved there is nothing to undo.
    EXPECT_FALSE(c.summaryRed());
    EXPECT_FALSE(c.undoVisible());
}

TEST_F(BatchRenameSheetControllerTest, TheFooterLocksWhileRunningAndUndoFollowsThePairs) {
    const QStringList files = openPhotos(2);
    BatchRenameSheetController& c = sheet();
    EXPECT_FALSE(c.undoVisible());
    c.setPattern("r_{index}");
    vm().setShowBatchRenameSheet(true);
    c.rename();
    EXPECT_TRUE(c.running());
    EXPECT_FALSE(c.closeEnabled());
    EXPECT_FALSE(c.renameEnabled());
    // Ignored during a run: the sheet's flag stays set until a close() after the work has ended.
    c.close();
    EXPECT_TRUE(vm().showBatchRenameSheet());
    c.setPattern("r_{index}_b");  // the rule stays editable
    EXPECT_EQ(row(0).value("proposed").toString(), "r_1_b.png");
    settle();
    EXPECT_EQ(c.summary(), QString::fromUtf8("✓ Renamed 2 file(s) (0 skipped)"));
    ASSERT_TRUE(c.undoVisible());
    // The run keeps the plan it started with. The edit made meanwhile changed the preview to
    // r_1_b.png, but the file still lands at r_1.png.
    EXPECT_TRUE(QFileInfo::exists(photo("r_1.png")));

    c.undo();
    EXPECT_TRUE(c.undoVisible());
    EXPECT_FALSE(c.undoEnabled()) << "disabled while the undo runs";
    settle();
    EXPECT_EQ(c.summary(), QString::fromUtf8("✓ Reverted 2 filename(s) to original"));
    EXPECT_FALSE(c.undoVisible());
    EXPECT_TRUE(QFileInfo::exists(files[0]));
    c.close();
    EXPECT_FALSE(vm().showBatchRenameSheet());
    EXPECT_FALSE(sheet().renameEnabled() && vm().folderImages().isEmpty());
}

TEST_F(BatchRenameSheetControllerTest, AFileMadeAtAPlannedNameAfterThePreviewIsNeverOverwritten) {
    const QStringList files = openPhotos(2);
    BatchRenameSheetController& c = sheet();
    c.setPattern("new_{index}");
    c.rename();  // planned; the moves wait for the worker
    const QByteArray intruder("someone else's file");
    // Takes the second photo's target between planning and moving, so the check made for the
    // preview can no longer catch it.
    ASSERT_TRUE(TestImages::writeBytes(photo("new_2.png"), intruder));
    settle();
    EXPECT_TRUE(c.summary().startsWith(QString::fromUtf8("✕ "))) << c.summary().toStdString();
    EXPECT_TRUE(c.summaryRed());
    EXPECT_EQ(TestImages::readBytes(photo("new_2.png")), intruder);
    // Every photo is still somewhere under its name or its new one; none was lost.
    const QStringList left = entries(scratch.filePath("photos"));
    // Two photos plus the intruder.
    EXPECT_EQ(left.size(), 3) << left.join(' ').toStdString();
    // Holds whether or not a photo had already moved when the run failed: undo is offered exactly
    // when there are pairs to revert.
    EXPECT_EQ(c.undoVisible(), !vm().lastRenameUndoPairs().isEmpty());
}

TEST_F(BatchRenameSheetControllerTest, HostilePatternsStayInTheFolder) {
    openPhotos(1);
    BatchRenameSheetController& c = sheet();
    // Joined from pieces because a QString made from a plain C string would end at the zero
    // character.
    const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    for (const QString& pattern : {QString(10000, QChar('x')), QString("/"), QString(".."), nul, QString("a\nb")}) {
        c.setPattern(pattern);
        ASSERT_EQ(c.previewRows().size(), 1);
        const QString proposed = row(0).value("proposed").toString();
        EXPECT_FALSE(proposed.contains('/'));
        EXPECT_FALSE(proposed.contains(QChar(u'\0')));
        EXPECT_FALSE(proposed.contains('\n'));
        EXPECT_NE(proposed, "..");
    }
    c.setPattern(QString(10000, QChar('x')));
    c.rename();
    settle();
    // Either outcome will do for the overlong name; what must hold is that the folder still has
    // one entry, neither lost nor doubled.
    EXPECT_TRUE(c.summary().startsWith(QString::fromUtf8("✕ ")) || c.summary().startsWith(QString::fromUtf8("✓ ")));
    EXPECT_EQ(entries(scratch.filePath("photos")).size(), 1);
}
