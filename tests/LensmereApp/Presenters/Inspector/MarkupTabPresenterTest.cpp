/*
 * Covers what the markup tab offers for a given tool, item list and selection: the tool grid, the
 * option rows, the slider ranges, the step counter and the action pills. The presenter functions
 * get enum values and flags and return plain structs, which are checked by position, so the order
 * of the lists is part of the contract. Button and pill symbols are also resolved through the
 * design kit, where a misspelt name yields no code point.
 */
#include "LensmereApp/Presenters/Inspector/MarkupTabPresenter.h"

#include "KestKit/Design/KestSymbols.h"

#include <gtest/gtest.h>

using namespace MarkupTabPresenter;
using Tool = AnnotationTool;

TEST(MarkupTabPresenterTest, FifteenToolsInDeclarationOrderWithTheActiveOneSelected) {
    const QList<ToolButton> buttons = toolButtons(Tool::arrow, AppLanguage::en);
    ASSERT_EQ(buttons.size(), 15);
    // A remainder would leave the last grid row short, so adding a tool means revisiting the
    // column count.
    EXPECT_EQ(buttons.size() % kToolColumns, 0) << "five full rows";
    EXPECT_EQ(buttons[0].id, QStringLiteral("select"));
    EXPECT_EQ(buttons[8].label, QStringLiteral("Loupe 2×"));
    EXPECT_EQ(buttons[12].label, QStringLiteral("Step ①"));
    EXPECT_EQ(buttons[14].id, QStringLiteral("pixelateRedact"));
    int selected = 0;
    for (const ToolButton& b : buttons) {
        selected += b.selected;
        EXPECT_TRUE(kestSymbolCodePoint(b.symbol).has_value()) << b.symbol.toStdString();
    }
    // The sum of the flags proves that a single button is selected, and the next check that it is
    // the arrow, second in the grid.
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(buttons[1].selected);
    EXPECT_EQ(toolButtons(Tool::spotHeal, AppLanguage::tr)[9].label, QStringLiteral("Leke Sil"));
}

TEST(MarkupTabPresenterTest, OptionRowsFollowTheTool) {
    using R = OptionRows;
    // Selecting and spotlight need no options, both redaction tools share a strength row, and
    // healing has a brush size. The drawing tools listed share swatches and stroke.
    const std::pair<Tool, R> table[] = {{Tool::select, R::none},
                                        {Tool::spotlight, R::none},
                                        {Tool::blurRedact, R::redactStrength},
                                        {Tool::pixelateRedact, R::redactStrength},
                                        {Tool::spotHeal, R::brushSize},
                                        {Tool::arrow, R::swatchesAndStroke},
                                        {Tool::magnifier, R::swatchesAndStroke},
                                        {Tool::text, R::swatchesAndStroke},
                                        {Tool::stepNumber, R::swatchesAndStroke},
                                        {Tool::filledRectangle, R::swatchesAndStroke}};
    for (auto [tool, rows] : table)
        EXPECT_EQ(optionRows(tool), rows) << rawValue(tool).toStdString();
    // Runs over the full enum, so a tool added later is covered as well. The label field and the
    // step stepper each belong to a single tool, on top of its swatches and stroke.
    for (Tool tool : allCases<Tool>()) {
        EXPECT_EQ(showsLabelText(tool), tool == Tool::text);
        EXPECT_EQ(showsStepStepper(tool), tool == Tool::stepNumber);
    }
}

TEST(MarkupTabPresenterTest, SliderRowsAndTheStepperStayInTheirRanges) {
    const SliderSetup stroke = strokeSlider(AppLanguage::en);
    EXPECT_EQ(stroke.label, QStringLiteral("Stroke"));
    EXPECT_EQ(brushSizeSlider(AppLanguage::tr).label, QStringLiteral("Fırça Boyutu"));
    // The stroke range is 2 to 16, so 40 comes back as 16 and -1 as 2.
    EXPECT_EQ(stroke.clamped(40), 16);
    EXPECT_EQ(stroke.clamped(-1), 2);
    // NaN has no nearest bound to be held to, so it is refused.
    EXPECT_FALSE(stroke.accepts(std::nan("")));
    EXPECT_DOUBLE_EQ(redactStrengthSlider(AppLanguage::en).defaultValue, 0.72);

    EXPECT_EQ(stepperLabel(3, AppLanguage::en), QStringLiteral("Next Step: 3"));
    // The counter stays within 1 to 99, even for a step of 0 from outside: 0 gives 1 and 250 gives
    // 99. In the last two rows a plain int addition would overflow before any clamp could act, so
    // the limit has to be applied without relying on that sum.
    const std::tuple<int, int, int> steps[] = {{1, -1, 1}, {99, 1, 99},  {5, 1, 6},        {2, -1, 1},
                                               {0, 0, 1},  {250, 0, 99}, {INT_MAX, 1, 99}, {INT_MIN, -1, 1}};
    for (auto [from, delta, to] : steps)
        EXPECT_EQ(steppedCounter(from, delta), to) << from << ' ' << delta;
}

TEST(MarkupTabPresenterTest, ItemActionsFollowTheListAndTheSelection) {
    // An empty list wins over the selection flag, so no action is offered even when the flag is
    // still set.
    EXPECT_TRUE(itemActions(false, true, AppLanguage::en).isEmpty());

    const QList<ItemActionPill> unselected = itemActions(true, false, AppLanguage::en);
    ASSERT_EQ(unselected.size(), 2);
    EXPECT_EQ(unselected[0].action, ItemAction::removeLast);
    EXPECT_EQ(unselected[0].pill.title, QStringLiteral("Remove Last"));
    // With nothing selected, removing the last item is a quiet secondary action. Clearing all is
    // red but not prominent, which keeps the filled red style for deleting a selection.
    EXPECT_FALSE(unselected[0].pill.prominent);
    EXPECT_EQ(unselected[0].pill.accent, InspectorTabParts::PillAccent::secondary);
    EXPECT_EQ(unselected[1].action, ItemAction::clearAll);
    EXPECT_EQ(unselected[1].pill.accent, InspectorTabParts::PillAccent::red);
    EXPECT_FALSE(unselected[1].pill.prominent);

    const QList<ItemActionPill> selected = itemActions(true, true, AppLanguage::en);
    ASSERT_EQ(selected.size(), 2);
    // A selection changes the first pill, from removing the last item to deleting the selected
    // one; the count stays at two.
    EXPECT_EQ(selected[0].pill.title, QStringLiteral("Delete Selected"));
    EXPECT_TRUE(selected[0].pill.prominent);
    EXPECT_EQ(selected[0].pill.accent, InspectorTabParts::PillAccent::red);
    for (const ItemActionPill& p : selected)
        EXPECT_TRUE(kestSymbolCodePoint(p.pill.symbol).has_value());
    EXPECT_TRUE(kestSymbolCodePoint(unselected[0].pill.symbol).has_value());
}

TEST(MarkupTabPresenterTest, ASwatchIsRingedOnlyWhenAllFourComponentsMatch) {
    using InspectorTabParts::selectedSwatchIndex;
    RGBAColor halfBlue = RGBAColor::blue;
    halfBlue.a = 0.5;
    // The index is the position in the swatch row, and -1 means no ring. Half-transparent blue
    // fails on alpha alone, and the last row shows that components are not rounded before they are
    // compared.
    const std::pair<RGBAColor, int> table[] = {
        {RGBAColor::red, 0}, {RGBAColor::black, 7}, {halfBlue, -1}, {{0.96, 0.24, 0.2800001, 1}, -1}};
    for (auto [colour, index] : table)
        EXPECT_EQ(selectedSwatchIndex(colour), index) << colour.r << ' ' << colour.a;
}
