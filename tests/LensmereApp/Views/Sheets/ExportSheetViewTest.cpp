/*
 * Works the export sheet as a user would, by clicks, typed text and keys, and compares the view
 * model's export options with what the fields show. The photo is 40 × 30, so derived sizes follow
 * a 4:3 ratio. Each test opens the photo, builds the view and then calls presentExportSheet. Two
 * further tests cover a language switch under the open sheet and which Undo gets Ctrl+Z while a
 * field has focus.
 */
#include "LensmereApp/Views/Sheets/SheetViewFixture.h"

namespace {
using ExportSheetView = SheetViewFixture;
}  // namespace

TEST_F(ExportSheetView, ItsControlsEditTheExportRequestAndItsKeysCancelAndSave) {
    open(writePhoto("a.jpg", 40, 30));
    harness();
    vm().presentExportSheet();
    QObject* sheet = openedSheet("showExportSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->property("width").toInt(), 440);
    EXPECT_TRUE(ViewHarness::shown(inSheet(sheet, "qualityGroup")));
    EXPECT_EQ(textOf(inSheet(sheet, "qualityText")), QStringLiteral("88%"));

    // PNG hides the quality group.
    QQuickItem* format = inSheet(sheet, "formatPicker");
    ASSERT_TRUE(format);
    // The row is found by its label, so the test does not depend on the order of the formats.
    const int png = int(format->property("model").toStringList().indexOf(QStringLiteral("PNG (.png)")));
    QMetaObject::invokeMethod(format, "activated", Q_ARG(int, png));
    EXPECT_EQ(vm().exportOptions().format, ImageExportFormat::png);
    EXPECT_FALSE(ViewHarness::shown(inSheet(sheet, "qualityGroup")));
    // Row 0 is JPEG, as the name offered to the save panel further down shows.
    QMetaObject::invokeMethod(format, "activated", Q_ARG(int, 0));

    // Sizes through the fields: a typed width derives the height; text that is not a number restores the value.
    click(inSheet(sheet, "resizeToggle"));
    ASSERT_TRUE(vm().exportOptions().resizeEnabled);
    QQuickItem* width = inSheet(sheet, "widthField");
    typeInto(width, QStringLiteral("32"));
    EXPECT_EQ(vm().exportOptions().targetWidth, 32);
    // The height follows the photo's ratio: 32 × 30 / 40 = 24.
    EXPECT_EQ(vm().exportOptions().targetHeight, 24);
    // No digits, nothing at all, and twenty digits, which is more than a 64-bit integer can hold.
    // None of them may reach the options.
    for (const char* bad : {"abc", "", "12345678901234567890"}) {
        typeInto(width, QString::fromLatin1(bad));
        EXPECT_EQ(textOf(width), QStringLiteral("32")) << bad;
        EXPECT_EQ(vm().exportOptions().targetWidth, 32) << bad;
    }
    typeInto(width, QStringLiteral("1,920"));
    EXPECT_EQ(textOf(width), QStringLiteral("1,920"));
    // The grouping comma is read as part of the number: 1920 × 30 / 40 = 1440.
    EXPECT_EQ(vm().exportOptions().targetHeight, 1440);

    click(inSheet(sheet, "budgetToggle"));
    ASSERT_TRUE(vm().exportTargetMaxKBEnabled());
    typeInto(inSheet(sheet, "budgetField"), QStringLiteral("5"));
    // A budget of 5 is below the smallest one allowed and is raised to 16.
    EXPECT_EQ(vm().exportTargetMaxKB(), 16);

    click(inSheet(sheet, "dpiPreset-3"));
    EXPECT_EQ(vm().exportOptions().targetDPI, std::optional<qint64>(300));
    EXPECT_TRUE(inSheet(sheet, "dpiPreset-3")->property("highlighted").toBool());

    // Return opens the save panel (cancelled here: the sheet stays); Escape closes without touching the options.
    savePanels->answer = std::nullopt;
    key(Qt::Key_Return);
    EXPECT_EQ(savePanels->proposed, QStringList{QStringLiteral("a-edited.jpg")});
    EXPECT_TRUE(vm().showExportSheet());
    // Taken after all the edits, so the comparison after Escape shows that closing neither resets
    // nor changes them.
    const ImageExportOptions before = vm().exportOptions();
    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !vm().showExportSheet(); }));
    EXPECT_TRUE(vm().exportOptions() == before);
}

TEST_F(ExportSheetView, ALanguageSwitchWithTheSheetOpenRedrawsItsTexts) {
    open(writePhoto("a.jpg", 40, 30));
    harness();
    vm().presentExportSheet();
    QObject* sheet = openedSheet("showExportSheet");
    ASSERT_TRUE(sheet);
    vm().setLanguage(AppLanguage::tr);
    QCoreApplication::processEvents();
    // Read from the sheet that was already open, so its texts must be bound to the language and
    // not set once on opening.
    EXPECT_EQ(textOf(inSheet(sheet, "cancelButton")), QStringLiteral("Vazgeç"));
    EXPECT_TRUE(sheet->property("countText").toString().startsWith(QStringLiteral("Tahmini Boyut: ")));
    EXPECT_TRUE(vm().showExportSheet());
}

TEST_F(ExportSheetView, CtrlZInAFieldUndoesTheTypingNotTheImageEdit) {
    open(writePhoto("a.jpg", 40, 30));
    harness();
    // The snapshot goes in before the edit, so there is an image step that a stray Ctrl+Z could
    // undo.
    vm().pushUndoSnapshot(vm().currentSnapshot());
    EditAdjustments edit = vm().adjustments();
    edit.exposure = 0.5;
    vm().setAdjustments(edit);
    ASSERT_TRUE(vm().canUndo());
    vm().presentExportSheet();
    QObject* sheet = openedSheet("showExportSheet");
    ASSERT_TRUE(sheet);
    click(inSheet(sheet, "resizeToggle"));
    QQuickItem* width = inSheet(sheet, "widthField");
    click(width);
    // End puts the cursor behind "40", so typing 7 gives "407" wherever the click landed.
    QTest::keyClick(harness().view.get(), Qt::Key_End);
    QTest::keyClick(harness().view.get(), '7');
    EXPECT_EQ(textOf(width), QStringLiteral("407"));
    QTest::keyClick(harness().view.get(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(textOf(width), QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(vm().adjustments().exposure, 0.5) << "the image's Undo waits while a field has focus";
    // The image's undo step must still be there: the shortcut went to the field and did not use it
    // up.
    EXPECT_TRUE(vm().canUndo());
}
