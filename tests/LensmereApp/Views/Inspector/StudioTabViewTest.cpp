/*
 * Works the studio tab in QML with clicks and keys and checks the adjustments and call counts
 * behind it. The frame and watermark blocks stay hidden until their toggles are on, so each toggle
 * has to be clicked before the controls below it can be used.
 */
#include "TabViewFixture.h"

namespace {
class StudioTabView : public TabViewFixture {};
}  // namespace

TEST_F(StudioTabView, TogglesRecordAStepAndTypingRendersEveryKeystrokeWithoutOne) {
    show(EditorViewModel::InspectorTab::studio);
    EXPECT_TRUE(shown("frameToggle"));
    EXPECT_FALSE(shown("wallpaperTiles"));
    EXPECT_FALSE(shown("watermarkTextField"));

    click("frameToggle");
    EXPECT_TRUE(vm().adjustments().beautify.enabled);
    expectCounts(1, 1, 1, "frame toggle");
    ASSERT_TRUE(shown("wallpaperTiles"));
    vm().resetCallCounts();
    click("wallpaper-warmSand");
    EXPECT_EQ(vm().adjustments().beautify.wallpaper, BeautifyWallpaper::warmSand);
    expectCounts(1, 1, 1, "tile");

    click("watermarkToggle");
    ASSERT_TRUE(shown("watermarkTextField"));
    // The click gives the field focus; without it the key presses below would not reach it.
    click("watermarkTextField");
    QQuickItem* field = item("watermarkTextField");
    // Emptied ahead of the reset, so the result is exactly "abc" and clearing does not count as a
    // keystroke.
    field->setProperty("text", QString());
    vm().resetCallCounts();
    for (char key : {'a', 'b', 'c'})
        QTest::keyClick(harness->view.get(), key);
    QCoreApplication::processEvents();
    EXPECT_EQ(vm().adjustments().watermark.text, "abc");
    expectCounts(0, 3, 3, "three keystrokes");

    // Ctrl+Z while the field has focus is the field's own: the image's history stays as it was.
    const int undoDepth = int(vm().undoStack().size());
    QTest::keyClick(harness->view.get(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(int(vm().undoStack().size()), undoDepth);
    EXPECT_TRUE(vm().adjustments().watermark.enabled);
    // The field and the view model must still agree after the field's undo, whatever amount of
    // typing it took back.
    EXPECT_EQ(vm().adjustments().watermark.text, field->property("text").toString());

    vm().resetCallCounts();
    click("positionChip-4");
    EXPECT_EQ(vm().adjustments().watermark.position, WatermarkPosition::center);
    expectCounts(1, 1, 1, "position chip");
}
