/*
 * Calls MarkupTabController directly, without QML, and checks its effect on the fixture's view
 * model. Input goes in through the calls the tab would make; results come back either as view
 * model properties or as the variant maps and lists that describe tools, sliders and item actions.
 * The call counts separate the kinds of work: an undo step, a preview refresh, or a redraw of the
 * annotation layer alone. They add up until reset, so some checks expect running totals.
 */
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Inspector/MarkupTabController.h"

#include <functional>
#include <limits>

namespace {

using Tool = AnnotationTool;
using Counts = EditorViewModel::CallCounts;

class MarkupTabControllerTest : public EditorFixture {
protected:
    // One photo in view, so the annotation layer has a cached preview to draw over.
    MarkupTabController& tab() {
        // Built on first use; later calls return the same controller. The counts are cleared last,
        // so opening the photo does not show up in a test's numbers.
        if (!controller) {
            writePhoto("a.png", 40, 30);
            vm().openURLs({photo("a.png")});
            settle();
            controller = std::make_unique<MarkupTabController>();
            controller->setViewModel(&vm());
            vm().resetCallCounts();
        }
        return *controller;
    }
    AnnotationItem item() {
        AnnotationItem a;
        // A new id on each call keeps two otherwise equal items apart when one is selected or
        // deleted.
        a.id = QUuid::createUuid();
        a.tool = Tool::rectangle;
        a.start = {0.1, 0.1};
        a.end = {0.5, 0.5};
        a.color = RGBAColor::red;
        a.lineWidth = 5;
        return a;
    }
    static void expectCounts(const Counts& c, int undo, int preview, int annotations, const std::string& what) {
        EXPECT_EQ(c.undoPushes, undo) << what;
        EXPECT_EQ(c.previewRefreshes, preview) << what;
        EXPECT_EQ(c.annotationRefreshes, annotations) << what;
    }
    std::unique_ptr<MarkupTabController> controller;
};

}  // namespace

TEST_F(MarkupTabControllerTest, AToolButtonTurnsTheModesOffAndRedrawsOnlyTheAnnotationLayer) {
    MarkupTabController& c = tab();
    EXPECT_TRUE(c.tools().at(1).toMap().value("selected").toBool()) << "Arrow at start";
    EXPECT_EQ(c.optionRows(), "swatchesAndStroke");
    EXPECT_EQ(c.swatchIndex(), 0) << "red at start";
    EXPECT_EQ(c.sliders().value("stroke").toMap().value("valueText").toString(), "5.00");

    vm().setIsCropMode(true);
    vm().setIsEyedropperActive(true);
    vm().setIsCompareMode(true);
    c.chooseTool(11);  // text
    EXPECT_EQ(vm().activeTool(), Tool::text);
    EXPECT_FALSE(vm().isCropMode());
    EXPECT_FALSE(vm().isEyedropperActive());
    EXPECT_FALSE(vm().isCompareMode());
    // Nothing was reset since tab(), so this total also covers the three mode setters: together
    // with the tool choice they cost one annotation redraw.
    expectCounts(vm().callCounts(), 0, 0, 1, "tool");
    EXPECT_TRUE(c.showsLabelText());
    EXPECT_FALSE(c.showsStepper());

    c.chooseTool(11);  // the active one again does it again
    expectCounts(vm().callCounts(), 0, 0, 2, "same tool");

    // A bad index is dropped, not clamped to the nearest tool: the text tool stays active and the
    // running total stays at 2.
    for (int bad : {-1, 15, INT_MAX})
        c.chooseTool(bad);
    EXPECT_EQ(vm().activeTool(), Tool::text);
    expectCounts(vm().callCounts(), 0, 0, 2, "bad index");
}

TEST_F(MarkupTabControllerTest, SettingsWriteTheirPropertyAndNothingElse) {
    MarkupTabController& c = tab();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The order matters. The valid writes come first and the bad ones after them, so the final
    // values also prove that colour 8 and NaN overwrote nothing.
    const std::pair<const char*, std::function<void()>> table[] = {
        {"colour", [&] { c.pickColor(4); }},
        {"stroke", [&] { c.setSlider("stroke", 9); }},
        {"redact", [&] { c.setSlider("redactStrength", 0.5); }},
        {"text", [&] { c.setTextInput("Hello"); }},
        {"step", [&] { c.stepCounter(1); }},
        {"bad colour", [&] { c.pickColor(8); }},
        {"NaN", [&] { c.setSlider("stroke", nan); }},
        {"unknown slider",
         [&] {
             c.beginSliderDrag("nope");
             c.setSlider("nope", 3);
         }},
    };
    for (const auto& [what, action] : table) {
        vm().resetCallCounts();
        action();
        expectCounts(vm().callCounts(), 0, 0, 0, what);
    }
    EXPECT_EQ(vm().markupColor(), RGBAColor::blue);
    EXPECT_EQ(vm().markupStrokeWidth(), 9);
    EXPECT_EQ(vm().markupRedactStrength(), 0.5);
    EXPECT_EQ(vm().markupTextInput(), "Hello");
    // The counter starts at 1 and the table stepped it up once.
    EXPECT_EQ(vm().nextStepNumber(), 2);
    EXPECT_FALSE(vm().canUndo());

    // Out of range from a control is held to the row; the redaction floor is 0.25.
    c.setSlider("redactStrength", 0);
    EXPECT_EQ(vm().markupRedactStrength(), 0.25);
    // A finite value is clamped even when absurdly large, 1e300 to 16, whereas the NaN in the
    // table was ignored altogether.
    c.setSlider("stroke", 1e300);
    EXPECT_EQ(vm().markupStrokeWidth(), 16);
    vm().setNextStepNumber(99);
    c.stepCounter(1);
    // 99 is the top of the counter, so one more step up leaves it there.
    EXPECT_EQ(vm().nextStepNumber(), 99);
}

TEST_F(MarkupTabControllerTest, BrushSizeAndStrokeAreOneWidthAndTheRowsRecordTheirOwnSteps) {
    MarkupTabController& c = tab();
    c.chooseTool(9);  // spot heal
    EXPECT_EQ(c.optionRows(), "brushSize");
    // Both sliders write markupStrokeWidth. The 12 set here under the heal tool must therefore
    // read "12.00" in the stroke row once another tool is chosen.
    c.setSlider("brushSize", 12);
    c.chooseTool(1);
    EXPECT_EQ(c.sliders().value("stroke").toMap().value("valueText").toString(), "12.00");
    EXPECT_TRUE(c.sliders().value("stroke").toMap().value("accent").toBool());

    vm().resetCallCounts();
    c.beginSliderDrag("stroke");
    c.beginSliderDrag("stroke");  // a tap on the value text, as the row sends it
    c.setSlider("stroke", 5);
    EXPECT_EQ(vm().markupStrokeWidth(), 5);
    // Each beginSliderDrag records a step, two in all, and setSlider adds none. Without the begin
    // call a change of width could not be undone.
    expectCounts(vm().callCounts(), 2, 0, 0, "drag start and reset tap");

    c.chooseTool(0);
    EXPECT_EQ(c.optionRows(), "none");
    c.chooseTool(13);
    EXPECT_EQ(c.optionRows(), "redactStrength");
}

TEST_F(MarkupTabControllerTest, ItemActionsFollowTheItemsAndCallTheirOperations) {
    MarkupTabController& c = tab();
    EXPECT_TRUE(c.itemActions().isEmpty());
    const AnnotationItem first = item(), second = item();
    vm().setAnnotations({first, second});
    QVariantList actions = c.itemActions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].toMap().value("title").toString(), "Remove Last");

    vm().resetCallCounts();
    // The action code is read from the entry instead of being written out, because what stands
    // first in the list depends on whether an item is selected.
    c.runItemAction(actions[0].toMap().value("action").toInt());
    EXPECT_EQ(vm().annotations().size(), 1);
    expectCounts(vm().callCounts(), 1, 0, 1, "remove last");

    // Remove Last took the second item, so first is the one still there to select.
    vm().setSelectedAnnotationID(first.id);
    actions = c.itemActions();
    EXPECT_EQ(actions[0].toMap().value("title").toString(), "Delete Selected");
    EXPECT_TRUE(actions[0].toMap().value("prominent").toBool());
    EXPECT_EQ(actions[0].toMap().value("accent").toString(), "red");
    vm().resetCallCounts();
    c.runItemAction(actions[0].toMap().value("action").toInt());
    EXPECT_TRUE(vm().annotations().isEmpty());
    // The selection must go together with its item, or it would keep an id that no longer exists.
    EXPECT_FALSE(vm().selectedAnnotationID().has_value());
    expectCounts(vm().callCounts(), 1, 0, 1, "delete selected");
    EXPECT_TRUE(c.itemActions().isEmpty());

    vm().setAnnotations({item()});
    vm().setNextStepNumber(7);
    // The second entry clears the items and also restarts the numbering, from 7 back to 1.
    c.runItemAction(c.itemActions().at(1).toMap().value("action").toInt());
    EXPECT_TRUE(vm().annotations().isEmpty());
    EXPECT_EQ(c.stepperLabel(), "Next Step: 1");

    vm().resetCallCounts();
    c.runItemAction(99);
    expectCounts(vm().callCounts(), 0, 0, 0, "unknown action");
}
