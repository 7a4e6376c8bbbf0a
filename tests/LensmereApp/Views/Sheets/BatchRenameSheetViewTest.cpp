/*
 * Works the batch rename sheet with clicks and key presses in a real window, and compares what its
 * labels and buttons show with the view model's rule and the files on disk. Text typed into the
 * pattern field reaches the rule, and the rule's new plan comes back as the proposed names. After
 * an action, processEvents() lets the view catch up, while settle() lets the rename or undo itself
 * finish, so the running state can be checked between the two.
 */
#include "LensmereApp/Views/Sheets/SheetViewFixture.h"

namespace {

class BatchRenameSheetView : public SheetViewFixture {
protected:
    // Opens the sheet the way its command does: no old result, a fresh preview, then the flag.
    QQuickItem* openSheet(ViewHarness& h) {
        vm().setRenameResultSummary(std::nullopt);
        vm().refreshBatchRenamePreview();
        vm().setShowBatchRenameSheet(true);
        return openedSheet(h, "showBatchRenameSheet");
    }
    // Clicks for focus and selects the old text, so the first key replaces it. The keys go one at
    // a time, as a user's would, so the field passes through each partial pattern. Latin-1
    // characters only: toLatin1() gives 0 for others.
    void retype(ViewHarness& h, QQuickItem* field, const QString& text) {
        click(h, field);
        QTest::keyClick(h.view.get(), Qt::Key_A, Qt::ControlModifier);
        for (QChar c : text)
            QTest::keyClick(h.view.get(), char(c.toLatin1()));
        QCoreApplication::processEvents();
    }
    // A row that is not there gives an empty string, so a wrong row count fails the comparison
    // instead of crashing on a null item.
    QString proposed(QQuickItem* content, int row) {
        QQuickItem* label = in(content, QStringLiteral("proposedName-%1").arg(row));
        return label ? label->property("text").toString() : QString();
    }
};

}  // namespace

TEST_F(BatchRenameSheetView, TypingAndTokensRefreshThePreviewAndConflictsShowRed) {
    for (const char* name : {"a.png", "b.png", "c.png"})
        writePhoto(name);
    open(photo("a.png"));
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 860));
    QQuickItem* content = openSheet(h);
    ASSERT_TRUE(content);
    EXPECT_EQ(shownSheet->property("width").toDouble(), 600);
    EXPECT_EQ(in(content, "sheetCapsule")->property("text").toString(), "3 files");
    EXPECT_EQ(proposed(content, 0), "a_001.png");
    EXPECT_FALSE(ViewHarness::shown(in(content, "undoRenameButton")));

    QQuickItem* pattern = in(content, "patternField");
    retype(h, pattern, "{name}_");
    EXPECT_EQ(vm().renameRule().pattern, "{name}_");
    EXPECT_EQ(proposed(content, 1), "b_.png");
    // Ctrl+Z in the field undoes its own typing, and the rule follows the text.
    QTest::keyClick(h.view.get(), 'q');
    // How much one undo step removes is left open: the q must be gone, and field and rule must
    // agree.
    QTest::keyClick(h.view.get(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_NE(pattern->property("text").toString(), "{name}_q");
    EXPECT_EQ(pattern->property("text").toString(), vm().renameRule().pattern);
    // Undo may have left other text, so the known pattern is typed again before the token is
    // added.
    retype(h, pattern, "{name}_");
    click(h, in(content, "tokenButton-1"));
    EXPECT_EQ(vm().renameRule().pattern, "{name}_{index:03}");
    EXPECT_EQ(pattern->property("text").toString(), "{name}_{index:03}");
    // Third file, counting from 1: c_ and 003.
    EXPECT_EQ(proposed(content, 2), "c_003.png");
    click(h, in(content, "caseSegment-2"));
    EXPECT_EQ(proposed(content, 0), "A_001.png");
    click(h, in(content, "startDown"));
    EXPECT_EQ(in(content, "startLabel")->property("text").toString(), "Start: 0");
    // Numbering now starts at 0, and the upper case chosen before still applies, so a.png is
    // planned as A_000.png.
    EXPECT_EQ(proposed(content, 0), "A_000.png");

    // The three files now share one name, so the first and the last row are both marked.
    retype(h, pattern, "same");
    EXPECT_TRUE(ViewHarness::shown(in(content, "conflictMark-0")));
    EXPECT_TRUE(ViewHarness::shown(in(content, "conflictMark-2")));
    click(h, in(content, "renameButton"));
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(in(content, "outcomeText")->property("text").toString(),
              QString::fromUtf8("✓ No files changed (3 conflict(s) skipped)"));
    EXPECT_EQ(shownSheet->property("outcomeTint").toString(), "green");
    EXPECT_FALSE(ViewHarness::shown(in(content, "undoRenameButton")));
}

TEST_F(BatchRenameSheetView, ABatchCanBeUndoneAndTheFooterWaitsWhileItRuns) {
    for (const char* name : {"a.png", "b.png"})
        writePhoto(name);
    open(photo("a.png"));
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 860));
    QQuickItem* content = openSheet(h);
    ASSERT_TRUE(content);

    click(h, in(content, "renameButton"));
    // Updates the bindings without finishing the rename; settling here would skip the locked
    // footer and the progress text.
    QCoreApplication::processEvents();
    EXPECT_FALSE(in(content, "renameCloseButton")->isEnabled());
    EXPECT_FALSE(in(content, "renameButton")->isEnabled());
    EXPECT_EQ(in(content, "outcomeText")->property("text").toString(), QString::fromUtf8("Renaming files safely…"));
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(photo("a_001.png")));
    QQuickItem* undo = in(content, "undoRenameButton");
    // Retried for a while, since the button may take some turns of the event loop to appear. On
    // failure the macro returns from the test, so the click below never hits a hidden button.
    QTRY_VERIFY(ViewHarness::shown(undo));

    click(h, undo);
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(in(content, "outcomeText")->property("text").toString(),
              QString::fromUtf8("✓ Reverted 2 filename(s) to original"));
    EXPECT_TRUE(QFileInfo::exists(photo("a.png")));
    QTRY_VERIFY(!ViewHarness::shown(undo));

    // A language switch with the sheet open re-labels it in place.
    vm().setLanguage(AppLanguage::tr);
    QCoreApplication::processEvents();
    EXPECT_EQ(in(content, "renameButton")->property("text").toString(),
              QString::fromUtf8("Dosyaları Yeniden Adlandır"));
    vm().setLanguage(AppLanguage::en);

    click(h, in(content, "renameCloseButton"));
    QTRY_VERIFY(!vm().showBatchRenameSheet());
}
