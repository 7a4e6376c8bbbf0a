/*
 * Checks the value logic of the creative sheet and the batch rename sheet: clamped steppers,
 * labels, outcome colours, button states and the rename preview. On the rename side, a plan of
 * BatchRenamePlanItem entries is reduced to a limited number of display rows. The tests build
 * their inputs in place and depend on no order between them.
 */
#include "LensmereApp/Presenters/Sheets/CreativeRenameSheetsPresenter.h"

#include <gtest/gtest.h>

#include <QUuid>
#include <limits>

using namespace CreativeRenameSheetsPresenter;

TEST(CreativeRenameSheetsPresenterTest, CreativeSteppersTextsAndButtons) {
    EXPECT_EQ(stepped(8, 1, 1, 8), 8);
    EXPECT_EQ(stepped(1, -1, 1, 8), 1);
    // A step that would pass a limit lands on the limit, so the last step may be shorter than
    // kGapStep: from 116 only 4 remain up to 120.
    EXPECT_EQ(stepped(116, kGapStep, 0, 120), 120);
    EXPECT_EQ(stepped(0, -kGapStep, 0, 120), 0);
    // Adding 1 to the largest int is signed overflow, which is undefined behaviour, so the limit
    // has to take effect without forming that sum in an int.
    EXPECT_EQ(stepped(std::numeric_limits<int>::max(), 1, 0, 9999), 9999);
    EXPECT_EQ(columnsLabel(4, AppLanguage::tr), QString::fromUtf8("Sütun: 4"));
    EXPECT_EQ(gapLabel(16), QStringLiteral("16 px"));
    EXPECT_EQ(buildingLine(QStringLiteral("3 / 10"), AppLanguage::en), QStringLiteral("Building: 3 / 10"));
    EXPECT_TRUE(creativeOutcomeIsOrange(QString::fromUtf8("⚠ No images available for export.")));
    // A failure shares the orange of a warning here, whereas the rename sheet below has red for ✕.
    EXPECT_TRUE(creativeOutcomeIsOrange(QString::fromUtf8("✕ Could not write")));
    EXPECT_FALSE(creativeOutcomeIsOrange(QString::fromUtf8("✓ Lensmere-Stitch.png")));
    EXPECT_FALSE(showInFileManagerVisible(true, false));
    EXPECT_TRUE(showInFileManagerVisible(true, true));
    EXPECT_FALSE(creativeButtons(false, 0).generateEnabled);
    EXPECT_FALSE(creativeButtons(true, 3).closeEnabled);
    EXPECT_EQ(creativeSegments(AppLanguage::en).size(), 3);
}

TEST(CreativeRenameSheetsPresenterTest, RenameTokensPreviewAndButtons) {
    EXPECT_EQ(renameTokens().size(), 5);
    EXPECT_EQ(patternWithToken(QStringLiteral("{name}_"), QStringLiteral("{index:03}")),
              QStringLiteral("{name}_{index:03}"));
    // The last token is one entry holding two placeholders, and it is appended whole.
    EXPECT_EQ(patternWithToken(QStringLiteral("x"), renameTokens().last()), QStringLiteral("x{width}x{height}"));
    // The preview stops at 60 rows, while the capsule below still reports all 100 files.
    EXPECT_EQ(previewRowCount(100), 60);
    EXPECT_EQ(previewRowCount(7), 7);
    EXPECT_EQ(startLabel(0, AppLanguage::tr), QString::fromUtf8("Başla: 0"));
    EXPECT_EQ(filesCapsule(100, AppLanguage::en), QStringLiteral("100 files"));
    EXPECT_EQ(caseSegments(AppLanguage::tr)[2], QString::fromUtf8("BÜYÜK HARF"));
    EXPECT_TRUE(renameOutcomeIsRed(QString::fromUtf8("✕ File exists")));
    EXPECT_FALSE(renameOutcomeIsRed(QString::fromUtf8("✓ No files changed (2 conflict(s) skipped)")));
    const RenameButtons idle = renameButtons(false, 10, 0);
    EXPECT_FALSE(idle.undoVisible);
    EXPECT_TRUE(idle.renameEnabled);
    // With 4 in the last argument undo becomes visible, but the run keeps it disabled together
    // with closing and renaming.
    const RenameButtons running = renameButtons(true, 10, 4);
    EXPECT_TRUE(running.undoVisible);
    EXPECT_FALSE(running.undoEnabled);
    EXPECT_FALSE(running.closeEnabled);
    EXPECT_FALSE(running.renameEnabled);
    EXPECT_FALSE(renameButtons(false, 0, 0).renameEnabled);
}

TEST(CreativeRenameSheetsPresenterTest, PreviewRowsAreTheFirstSixtyItemsWithNamesAndConflicts) {
    // 100 items exceed the row limit, and only item 3 is marked as a conflict, so the flag can be
    // followed into its row.
    QList<BatchRenamePlanItem> plan;
    for (int i = 0; i < 100; ++i)
        plan.append({QUuid::createUuid(), QStringLiteral("/p/IMG_%1.jpg").arg(i), QStringLiteral("x_%1.jpg").arg(i),
                     QStringLiteral("/p/x_%1.jpg").arg(i), i == 3});
    const QList<PreviewRow> rows = previewRows(plan);
    ASSERT_EQ(rows.size(), kPreviewRowLimit);
    EXPECT_EQ(rows[0], (PreviewRow{QStringLiteral("IMG_0.jpg"), QStringLiteral("x_0.jpg"), false}));
    EXPECT_TRUE(rows[3].conflict);
    // Rows keep the order of the plan and drop the folder from the path. The last of 60 rows is
    // therefore item 59, shown as IMG_59.jpg.
    EXPECT_EQ(rows.last().currentName, QStringLiteral("IMG_59.jpg"));
    EXPECT_TRUE(previewRows({}).isEmpty());
    EXPECT_EQ(revealTargets(QStringLiteral("/out/sheet.png")), QStringList{QStringLiteral("/out/sheet.png")});
}
