/*
 * Feeds plain values to the functions that decide what the background panel shows, and compares
 * the structs, chips and colours they return. No widget is built, so a failure points at the
 * decision and not at drawing. Titles are requested in English and compared as exact strings,
 * while pill symbols only have to resolve to a code point in the design kit.
 */
#include "LensmereApp/Presenters/Inspector/BackgroundStudioPresenter.h"

#include "KestKit/Design/KestSymbols.h"

#include <gtest/gtest.h>
#include <limits>

using namespace BackgroundStudioPresenter;

TEST(BackgroundStudioPresenterTest, ChipsInCaseOrder) {
    const QList<Chip> engines = engineChips(BackgroundCutoutEngine::colorKeyMagic, AppLanguage::en);
    // The checks below index by position, so a wrong count must end the test here rather than let
    // them read past the end of the list.
    ASSERT_EQ(engines.size(), 3);
    EXPECT_EQ(engines[2].title, QStringLiteral("Color Key"));
    EXPECT_TRUE(engines[2].selected);
    EXPECT_FALSE(engines[0].selected);

    QStringList fills;
    for (const Chip& c : fillChips(BackgroundFillStyle::transparent, AppLanguage::en))
        fills << c.title;
    // Comparing the whole list pins order and count together: a new or moved fill style fails here
    // until this list follows.
    EXPECT_EQ(fills, (QStringList{"Transparent", "Bokeh Blur", "Studio White", "Studio Black", "Sunset", "Ocean",
                                  "Aurora", "Custom"}));
    EXPECT_TRUE(showsColorKeyPanel(BackgroundCutoutEngine::colorKeyMagic));
    EXPECT_FALSE(showsColorKeyPanel(BackgroundCutoutEngine::portraitAI));
}

TEST(BackgroundStudioPresenterTest, ComputeNeedsAnImageAndNoRunningJob) {
    // Both flags have two values, so these four rows cover every pairing; only an image without a
    // running job enables the pill.
    const std::tuple<bool, bool, bool> table[] = {// hasImage, processing, enabled
                                                  {true, false, true},
                                                  {false, false, false},
                                                  {true, true, false},
                                                  {false, true, false}};
    for (auto [hasImage, processing, enabled] : table) {
        EXPECT_EQ(computePill(false, hasImage, processing, AppLanguage::en).enabled, enabled)
            << hasImage << ' ' << processing;
    }
    const Pill first = computePill(false, true, false, AppLanguage::en);
    EXPECT_EQ(first.title, QStringLiteral("Remove / Replace Background"));
    EXPECT_EQ(first.accent, InspectorTabParts::PillAccent::purple);
    EXPECT_TRUE(first.prominent);
    // The first argument switches the title from the first run to a repeat run.
    EXPECT_EQ(computePill(true, true, false, AppLanguage::en).title, QStringLiteral("Recompute Cutout Mask"));
    for (const Pill& p : {first, pickKeyColorPill(AppLanguage::en), trimPill(AppLanguage::en)})
        EXPECT_TRUE(kestSymbolCodePoint(p.symbol).has_value()) << p.symbol.toStdString();
    EXPECT_TRUE(pickKeyColorPill(AppLanguage::en).enabled);
    EXPECT_TRUE(trimPill(AppLanguage::en).enabled);
}

TEST(BackgroundStudioPresenterTest, TheControlUnderTheFillChipsFollowsTheFill) {
    using F = BackgroundFillStyle;
    using C = FillControl;
    const std::pair<F, C> table[] = {{F::transparent, C::trimButton},     {F::portraitBlur, C::bokehSlider},
                                     {F::customColor, C::customSwatches}, {F::studioWhite, C::none},
                                     {F::studioBlack, C::none},           {F::sunsetGradient, C::none},
                                     {F::oceanGradient, C::none},         {F::auroraGradient, C::none}};
    // Only transparent, portrait blur and custom colour bring a control of their own; the two
    // studio fills and three gradients must give none.
    for (auto [style, control] : table)
        EXPECT_EQ(fillControl(style), control) << rawValue(style).toStdString();
}

TEST(BackgroundStudioPresenterTest, TheKeySwatchIgnoresAlphaAndHoldsOddValues) {
    // An alpha of 0 must still give an opaque swatch, or the picked key colour could not be seen.
    const QColor seeThrough = keySwatchColor({0.2, 0.4, 0.6, 0});
    EXPECT_EQ(seeThrough.alphaF(), 1);
    EXPECT_NEAR(seeThrough.greenF(), 0.4, 1e-6);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Out-of-range channels go to the nearest bound, 7 to 1 and -3 to 0. NaN needs its own rule,
    // because it compares false with both bounds and would slip through a plain clamp; here it
    // becomes 0.
    const QColor odd = keySwatchColor({nan, 7, -3, nan});
    EXPECT_EQ(odd.redF(), 0);
    EXPECT_EQ(odd.greenF(), 1);
    EXPECT_EQ(odd.blueF(), 0);
    EXPECT_EQ(odd.alphaF(), 1);
}
