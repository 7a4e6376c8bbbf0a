/*
 * Exercises the building blocks the inspector rows share: tab buttons, slider texts, pill colours,
 * histogram outlines and swatch matching. Inputs are plain numbers and names, and the results are
 * compared as values, apart from the histogram, whose path elements are read one by one. Several
 * cases sit right beside a limit, to show which side of a comparison they fall on.
 */
#include "LensmereApp/Presenters/Inspector/InspectorRowKit.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <tuple>

using namespace InspectorRowKit;

TEST(InspectorRowKitTest, TabStripHasFiveTabsAndOneSelected) {
    const QList<TabButton> tabs = tabButtons(InspectorTab::studio, AppLanguage::en);
    ASSERT_EQ(tabs.size(), 5);
    EXPECT_EQ(tabs[0].caption, QStringLiteral("Adjust"));
    EXPECT_EQ(tabs[4].symbol, QStringLiteral("info.circle"));
    int selected = 0;
    // Adds the flags as 0 or 1, so a sum of 1 means a single selected tab; the check on index 3
    // then says which.
    for (const TabButton& tab : tabs)
        selected += tab.selected;
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(tabs[3].selected);
}

TEST(InspectorRowKitTest, SliderValueTextAndAccentWhateverTheLocale) {
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(sliderValueText(1.004, {}, 1), QStringLiteral("1.00"));
    // The accent marks a value that differs visibly from its default. 1.004 prints as 1.00 and
    // stays plain, while 1.02 is accented.
    EXPECT_FALSE(sliderValueIsAccent(1.004, 1));
    EXPECT_EQ(sliderValueText(1.02, {}, 1), QStringLiteral("1.02"));
    EXPECT_TRUE(sliderValueIsAccent(1.02, 1));
    EXPECT_EQ(sliderValueText(12.5, QString::fromUtf8("°"), 0), QString::fromUtf8("12.50°"));
    // Rounding -0.001 to two decimals would leave "-0.00", so the sign has to be dropped.
    EXPECT_EQ(sliderValueText(-0.001, {}, 0), QStringLiteral("0.00"));
    // A NaN value shows the default, here 1, and an infinite one is not accented.
    EXPECT_EQ(sliderValueText(std::numeric_limits<double>::quiet_NaN(), {}, 1), QStringLiteral("1.00"));
    EXPECT_FALSE(sliderValueIsAccent(std::numeric_limits<double>::infinity(), 1));
    std::setlocale(LC_ALL, "C");
}

TEST(InspectorRowKitTest, PillForegroundAndSwatchRing) {
    EXPECT_EQ(pillForeground(true, true), PillForeground::white);
    EXPECT_EQ(pillForeground(false, true), PillForeground::red);
    EXPECT_EQ(pillForeground(false, false), PillForeground::primary);
    RGBAColor almost = RGBAColor::red;
    almost.a = 0.5;
    EXPECT_FALSE(swatchIsSelected(RGBAColor::red, almost));
    EXPECT_TRUE(swatchIsSelected(RGBAColor::red, RGBAColor::red));
}

TEST(InspectorRowKitTest, HistogramCurvesSpanTheCanvasAndSkipShortChannels) {
    std::vector<double> bins(48, 0.0);
    bins[0] = 1;
    bins[47] = std::numeric_limits<double>::quiet_NaN();
    bins[10] = 7;  // clamped to 1
    // Element 0 is the bottom-left corner, so bin i is element i + 1. The 48 bins have 47 gaps
    // over a width of 94, a step of 2. A full bin reaches y = 4, leaving a margin at the top, and
    // the NaN bin falls to the baseline at y = 46.
    const QPainterPath path = histogramPath(bins, {94, 46});
    ASSERT_GE(path.elementCount(), 48 + 2);  // bottom-left, the bins, bottom-right
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(0, 4));
    EXPECT_EQ(QPointF(path.elementAt(11)).y(), 4);
    EXPECT_EQ(QPointF(path.elementAt(48)), QPointF(94, 46));
    EXPECT_TRUE(histogramPath({0.5}, {94, 46}).isEmpty());
    // One channel is empty and one has a single bin, too few for a curve, so two of the four
    // remain.
    const QList<HistogramCurve> curves = histogramCurves(bins, {}, bins, {0.2}, {94, 46});
    ASSERT_EQ(curves.size(), 2);
    EXPECT_NEAR(curves[1].fill.alphaF(), 0.5, 0.01);
}

TEST(InspectorRowKitTest, SwatchIndexNeedsAllFourComponentsExactly) {
    RGBAColor translucentBlue = RGBAColor::blue;
    translucentBlue.a = 0.99;
    RGBAColor nearlyWhite = RGBAColor::white;
    nearlyWhite.b = 0.9999999;
    // Matching is exact: a blue with alpha 0.99, or a white whose blue is 0.9999999, gives -1 for
    // no swatch.
    const std::pair<RGBAColor, int> cases[] = {
        {RGBAColor::red, 0}, {RGBAColor::black, 7}, {RGBAColor::white, 6}, {translucentBlue, -1}, {nearlyWhite, -1},
    };
    for (const auto& [colour, index] : cases)
        EXPECT_EQ(selectedSwatchIndex(colour), index);
}

TEST(InspectorRowKitTest, PillForegroundByAccentName) {
    // Prominent pills are white whatever their accent. Otherwise only the exact name "red" gives
    // red; "Red", unknown names and an empty name fall back to primary.
    const std::tuple<bool, const char*, PillForeground> cases[] = {
        {true, "red", PillForeground::white},       {false, "red", PillForeground::red},
        {false, "green", PillForeground::primary},  {false, "accent", PillForeground::primary},
        {false, "indigo", PillForeground::primary}, {false, "Red", PillForeground::primary},
        {false, "", PillForeground::primary},
    };
    for (const auto& [prominent, name, expected] : cases)
        EXPECT_EQ(pillForeground(prominent, QString::fromLatin1(name)), expected) << name;
}
