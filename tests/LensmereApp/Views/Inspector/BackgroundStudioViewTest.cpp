#include "TabViewFixture.h"

#include <QPointer>

namespace {
class BackgroundStudioView : public TabViewFixture {};
}  // namespace

TEST_F(BackgroundStudioView, EngineChipsRenderNothingAndComputeOpensTheFillPanel) {
    show(EditorViewModel::InspectorTab::aiColor);
    EXPECT_TRUE(shown("slider-edgeFeather"));
    EXPECT_FALSE(shown("colorKeyPanel"));
    EXPECT_FALSE(shown("restoreBackground"));
    EXPECT_FALSE(shown("newBackgroundPanel"));

    // Choosing a chip changes what the chips show, not the chips themselves: a row rebuilt under its own click
    // once left its layout holding a destroyed chip.
    const QPointer<QQuickItem> firstEngine = item("engineChip-0");
    click("engineChip-2");
    EXPECT_TRUE(firstEngine && item("engineChip-0") == firstEngine.data()) << "the engine chips were made again";
    EXPECT_EQ(vm().bgSettings().engine, BackgroundCutoutEngine::colorKeyMagic);
    expectCounts(0, 0, 0, "engine chip");
    EXPECT_TRUE(shown("colorKeyPanel"));
    EXPECT_FALSE(shown("slider-edgeFeather"));

    click("computeBackground");
    settle();
    QCoreApplication::processEvents();
    ASSERT_TRUE(vm().bgSettings().enabled);
    EXPECT_TRUE(shown("restoreBackground"));
    ASSERT_TRUE(shown("newBackgroundPanel"));
    EXPECT_TRUE(shown("trimTransparent"));

    vm().resetCallCounts();
    const QPointer<QQuickItem> firstFill = item("fillChip-0");
    click("fillChip-1");
    EXPECT_TRUE(firstFill && item("fillChip-0") == firstFill.data()) << "the fill chips were made again";
    EXPECT_EQ(vm().bgSettings().fillStyle, BackgroundFillStyle::portraitBlur);
    expectCounts(0, 1, 1, "fill chip");
    EXPECT_TRUE(shown("slider-blurRadius"));

    // A recognition job holds the compute pill: a click does nothing.
    vm().setIsProcessingAI(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(item("computeBackground")->isEnabled());
    vm().resetCallCounts();
    click("computeBackground");
    settle();
    expectCounts(0, 0, 0, "disabled compute");

    vm().setIsProcessingAI(false);
    vm().resetCallCounts();
    click("restoreBackground");
    EXPECT_FALSE(vm().bgSettings().enabled);
    expectCounts(1, 1, 1, "restore");
}
