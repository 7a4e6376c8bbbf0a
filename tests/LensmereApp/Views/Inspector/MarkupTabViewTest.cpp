/*
 * Clicks through the annotate tab in QML and checks which option blocks are visible and what
 * reaches the view model. It is one continuous run: each tool chosen decides the blocks on show,
 * and the item actions appear only while there are annotations. Counts are reset before a step
 * when the steps ahead of it would add to them.
 */
#include "TabViewFixture.h"

namespace {
class MarkupTabView : public TabViewFixture {};
}  // namespace

TEST_F(MarkupTabView, ToolsOptionsAndItemActionsDriveTheViewModel) {
    show(EditorViewModel::InspectorTab::annotate);
    EXPECT_TRUE(shown("markupToolGrid"));
    EXPECT_TRUE(shown("markupSwatches"));
    EXPECT_TRUE(shown("slider-stroke"));
    EXPECT_FALSE(shown("markupLabelBlock"));
    EXPECT_FALSE(shown("markupItemActions"));

    vm().setIsCropMode(true);
    click("markupTool-text");
    EXPECT_EQ(vm().activeTool(), AnnotationTool::text);
    EXPECT_FALSE(vm().isCropMode());
    expectCounts(0, 0, 1, "tool button");
    EXPECT_TRUE(shown("markupLabelBlock"));

    vm().resetCallCounts();
    click("swatch-4");
    EXPECT_EQ(vm().markupColor(), RGBAColor::blue);
    expectCounts(0, 0, 0, "swatch");

    click("markupTool-spotlight");
    // The spotlight tool takes neither colour nor stroke, so both rows have to disappear, not just
    // be disabled.
    EXPECT_FALSE(shown("markupSwatches"));
    EXPECT_FALSE(shown("slider-stroke"));
    click("markupTool-stepNumber");
    vm().resetCallCounts();
    click("markupStepUp");
    EXPECT_EQ(vm().nextStepNumber(), 2);
    expectCounts(0, 0, 0, "stepper");

    AnnotationItem a;
    a.id = QUuid::createUuid();
    a.tool = AnnotationTool::rectangle;
    a.end = {0.5, 0.5};
    vm().setAnnotations({a});
    // The action row appears through bindings on the annotations, so events must run before it can
    // be found and clicked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown("markupItemActions"));
    vm().resetCallCounts();
    click("markupAction-1");  // Remove Last
    EXPECT_TRUE(vm().annotations().isEmpty());
    // Removing an item is undoable and redraws the annotations, but leaves the photo's own preview
    // alone.
    expectCounts(1, 0, 1, "remove last");
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown("markupItemActions"));
}
