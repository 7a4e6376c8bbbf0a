/*
 * Calls StudioTabController directly and checks how frame and watermark edits reach the view
 * model's adjustments. Toggles, tiles and chips each record an undo step and render once. Sliders,
 * text and colour only render; for a slider, beginSliderDrag records the step before the values
 * arrive. Most tests tell the two kinds apart by the undo and preview counts, reset before the
 * action under test, while the last one renders through the real chain.
 */
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Inspector/StudioTabController.h"

#include <QSignalSpy>
#include <functional>
#include <limits>

namespace {

class StudioTabControllerTest : public EditorFixture {
protected:
    StudioTabController& tab() {
        // Created on the first call and kept for the test. The reset comes after the photo has
        // loaded, so that work is not counted.
        if (!controller) {
            writePhoto("a.png", 40, 30);
            vm().openURLs({photo("a.png")});
            settle();
            controller = std::make_unique<StudioTabController>();
            controller->setViewModel(&vm());
            vm().resetCallCounts();
        }
        return *controller;
    }
    std::unique_ptr<StudioTabController> controller;
};

using Action = std::pair<const char*, std::function<void(StudioTabController&)>>;

}  // namespace

TEST_F(StudioTabControllerTest, TogglesTilesAndChipsRecordAStepThenRender) {
    StudioTabController& c = tab();
    EXPECT_FALSE(c.frameEnabled());
    EXPECT_FALSE(c.watermarkEnabled());
    // The rows run in order on one controller. Choosing tile 5 a second time still counts as a
    // step and a render: there is no shortcut for an unchanged value.
    const Action table[] = {
        {"frame on", [](StudioTabController& t) { t.setFrameEnabled(true); }},
        {"tile", [](StudioTabController& t) { t.chooseWallpaper(5); }},
        {"same tile", [](StudioTabController& t) { t.chooseWallpaper(5); }},
        {"ratio", [](StudioTabController& t) { t.chooseRatio(2); }},
        {"window bar", [](StudioTabController& t) { t.setShowWindowBar(true); }},
        {"watermark on", [](StudioTabController& t) { t.setWatermarkEnabled(true); }},
        {"position", [](StudioTabController& t) { t.choosePosition(5); }},
    };
    for (const auto& [what, action] : table) {
        vm().resetCallCounts();
        // A new spy for each row starts at zero. An action that wrote its fields one by one would
        // publish more than once and fail here.
        QSignalSpy published(&vm(), &EditorViewModel::adjustmentsChanged);
        action(c);
        EXPECT_EQ(vm().callCounts().undoPushes, 1) << what;
        EXPECT_EQ(vm().callCounts().previewRefreshes, 1) << what;
        EXPECT_EQ(published.count(), 1) << what << ": one change of the record";
    }
    const EditAdjustments& a = vm().adjustments();
    EXPECT_TRUE(a.beautify.enabled);
    EXPECT_EQ(a.beautify.wallpaper, BeautifyWallpaper::warmSand);
    EXPECT_EQ(a.beautify.aspectRatio, BeautifyAspectRatio::ratio1x1);
    EXPECT_TRUE(a.beautify.showWindowBar);
    EXPECT_EQ(a.watermark.position, WatermarkPosition::tiledDiagonal);
    EXPECT_TRUE(c.wallpapers().at(5).toMap().value("selected").toBool());
    EXPECT_TRUE(c.positionChips().at(5).toMap().value("selected").toBool());

    vm().resetCallCounts();
    // Index 5 was accepted above for both lists, so 6 is the first past the end, and -1 lies
    // before the start.
    for (int bad : {-1, 6}) {
        c.chooseWallpaper(bad);
        c.choosePosition(bad);
    }
    c.chooseRatio(5);
    EXPECT_EQ(vm().callCounts().undoPushes, 0);
    EXPECT_EQ(vm().callCounts().previewRefreshes, 0);
}

TEST_F(StudioTabControllerTest, SwitchingTheFrameOnShowsItsDefaultsAndUndoSwitchesItOff) {
    StudioTabController& c = tab();
    c.setFrameEnabled(true);
    EXPECT_TRUE(c.wallpapers().at(2).toMap().value("selected").toBool()) << "violet aurora";
    EXPECT_TRUE(c.ratioChips().at(0).toMap().value("selected").toBool());
    const QVariantMap sliders = c.sliders();
    EXPECT_EQ(sliders.value("padding").toMap().value("valueText").toString(), "0.08");
    EXPECT_EQ(sliders.value("cornerRadius").toMap().value("valueText").toString(), "22.00px");
    EXPECT_EQ(sliders.value("shadowIntensity").toMap().value("valueText").toString(), "0.55");
    // Switching on was a single step, so a single undo is enough to switch the frame off again.
    vm().undo();
    EXPECT_FALSE(c.frameEnabled());
}

TEST_F(StudioTabControllerTest, SlidersTextAndColourRenderWithoutAStep) {
    StudioTabController& c = tab();
    // Records the only step in this test; the undo at the end returns to the state before it.
    c.setWatermarkEnabled(true);
    const Action table[] = {
        {"padding", [](StudioTabController& t) { t.setSlider("padding", 0.2); }},
        {"radius", [](StudioTabController& t) { t.setSlider("cornerRadius", 48); }},
        {"shadow", [](StudioTabController& t) { t.setSlider("shadowIntensity", 0.1); }},
        {"opacity", [](StudioTabController& t) { t.setSlider("opacity", 0.9); }},
        {"font size", [](StudioTabController& t) { t.setSlider("fontSize", 40); }},
        {"keystroke", [](StudioTabController& t) { t.setWatermarkText("© Me"); }},
        {"empty text", [](StudioTabController& t) { t.setWatermarkText(QString()); }},
        {"colour", [](StudioTabController& t) { t.pickWatermarkColor(3); }},
    };
    for (const auto& [what, action] : table) {
        vm().resetCallCounts();
        action(c);
        EXPECT_EQ(vm().callCounts().undoPushes, 0) << what;
        EXPECT_EQ(vm().callCounts().previewRefreshes, 1) << what;
    }
    const EditAdjustments& a = vm().adjustments();
    EXPECT_EQ(a.beautify.padding, 0.2);
    EXPECT_EQ(a.beautify.cornerRadius, 48);
    EXPECT_EQ(c.sliders().value("cornerRadius").toMap().value("valueText").toString(), "48.00px");
    EXPECT_EQ(a.watermark.fontSize, 40);
    // Cleared text is kept as empty and does not fall back to the default. QString() compares
    // equal to any empty string, null or not.
    EXPECT_EQ(a.watermark.text, QString());
    EXPECT_EQ(a.watermark.color, RGBAColor::green);
    EXPECT_EQ(c.swatchIndex(), 3);

    // An undo after typing goes back to the last recorded step, the text included.
    c.setWatermarkText("typed");
    vm().undo();
    // Nothing since the watermark was switched on recorded a step, so undo drops all of it:
    // "typed", the colour, the sliders and the switch itself. The default text is taken from a
    // fresh record instead of being spelled out.
    EXPECT_EQ(vm().adjustments().watermark.text, EditAdjustments().watermark.text);
    EXPECT_FALSE(vm().adjustments().watermark.enabled);
}

TEST_F(StudioTabControllerTest, ADragIsOneStepAResetIsOneStepAndBadValuesWriteNothing) {
    StudioTabController& c = tab();
    vm().resetCallCounts();
    c.beginSliderDrag("padding");
    // The begin call gives the one undo step; each of the three values then renders, giving 1 and
    // 3.
    for (double v : {0.1, 0.15, 0.2})
        c.setSlider("padding", v);
    EXPECT_EQ(vm().callCounts().undoPushes, 1);
    EXPECT_EQ(vm().callCounts().previewRefreshes, 3);

    vm().resetCallCounts();
    c.beginSliderDrag("padding");  // a tap on the value text, as the row sends it
    c.setSlider("padding", 0.08);
    EXPECT_EQ(vm().adjustments().beautify.padding, 0.08);
    EXPECT_EQ(vm().callCounts().undoPushes, 1);
    EXPECT_EQ(vm().callCounts().previewRefreshes, 1);

    vm().resetCallCounts();
    // Values that are not finite are ignored, so opacity keeps its default of 0.45. Finite ones
    // out of range are clamped instead: 1000 becomes 72 for the font size, and -4 becomes 0.08 for
    // the opacity.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        c.setSlider("opacity", bad);
    c.setSlider("nope", 1);
    EXPECT_EQ(vm().callCounts().previewRefreshes, 0);
    EXPECT_EQ(vm().adjustments().watermark.opacity, 0.45);
    c.setSlider("fontSize", 1000);
    EXPECT_EQ(vm().adjustments().watermark.fontSize, 72);
    c.setSlider("opacity", -4);
    EXPECT_EQ(vm().adjustments().watermark.opacity, 0.08);
}

// The real render chain: a pasted 100 kB watermark draws, on every keystroke, without trouble.
TEST_F(StudioTabControllerTest, AHugeWatermarkRendersWithTheRealChain) {
    // Has to come before tab(), whose first call already opens the photo through the view model.
    realSeams = true;
    StudioTabController& c = tab();
    c.setWatermarkEnabled(true);
    for (WatermarkPosition position : {WatermarkPosition::bottomRight, WatermarkPosition::tiledDiagonal}) {
        // The enum value doubles as the chip index, so the chips must stand in the enum's order.
        c.choosePosition(int(position));
        c.setWatermarkText(QString(100 * 1024, QChar(u'W')));
        EXPECT_FALSE(vm().renderedDisplayImage().isNull());
        // All 102400 characters must still be stored: the text may not be shortened to make it
        // drawable.
        EXPECT_EQ(vm().adjustments().watermark.text.size(), 100 * 1024);
    }
}
