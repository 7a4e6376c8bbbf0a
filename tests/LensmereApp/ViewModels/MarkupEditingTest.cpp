// Markup editing: the drag state machine of each tool, taps, spot-heal and magnifier clicks, the
// freehand loop rule, select-and-move from the starting copy, the list commands and step numbers.
// Nothing that changes nothing records an undo step.
#include "LensmereApp/ViewModels/Fakes/CommandFixture.h"

#include <limits>

namespace {

// Drives the editor's markup handlers with normalized points and reads back the annotations, the
// draft, the selection and the size of the undo stack. SetUp opens a folder first, so each test
// starts with an image to draw on. The helpers send a whole gesture: the tool is set, the points
// arrive as drag changes and one end closes it. Tests that look at a gesture halfway call the
// handlers themselves. Undo counts add up within a test, so a later expectation includes the steps
// of earlier gestures.
class MarkupEditing : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        openFolder(1);
    }
    void drag(AnnotationTool tool, const QList<NormalizedPoint>& points) {
        EditorViewModel& m = editor();
        m.setActiveTool(tool);
        for (const NormalizedPoint& p : points)
            m.handleMarkupDragChanged(p);
        m.handleMarkupDragEnded();
    }
    // One point means press and release share a position, which is how a click reaches the same
    // handlers as a drag.
    void click(AnnotationTool tool, double x, double y) { drag(tool, {{x, y}}); }
    qsizetype steps() { return editor().undoStack().size(); }
};

TEST_F(MarkupEditing, ATapOfADrawnToolLeavesNothingAndTheDraftGoes) {
    EditorViewModel& m = editor();
    m.setActiveTool(AnnotationTool::arrow);
    m.handleMarkupDragChanged({0.5, 0.5});
    EXPECT_TRUE(m.draftAnnotation());
    // The pointer moves by 0.003 on each axis, still small enough to count as a tap, so the end
    // drops the draft that the first change made.
    m.handleMarkupDragChanged({0.503, 0.497});
    m.handleMarkupDragEnded();
    EXPECT_FALSE(m.draftAnnotation());
    EXPECT_TRUE(m.annotations().isEmpty());
    EXPECT_EQ(steps(), 0);

    drag(AnnotationTool::rectangle, {{0.1, 0.1}, {0.3, 0.4}});
    ASSERT_EQ(m.annotations().size(), 1);
    // The last drag point becomes the end corner, and the strength comes from the editor's current
    // setting.
    EXPECT_EQ(m.annotations().first().end.y, 0.4);
    EXPECT_EQ(m.annotations().first().redactStrength, m.markupRedactStrength());
    EXPECT_EQ(steps(), 1);
}

TEST_F(MarkupEditing, SpotHealAndMagnifierClicksGetTheirSizes) {
    struct Case {
        AnnotationTool tool;
        double stroke, x, y;
        NormalizedPoint start, end;
    };
    // A heal spot is a square around the click: stroke 3 reaches 0.014 to each side, stroke 10
    // reaches 0.032. At (0.005, 0.995) the square would run from -0.009 to 1.009, so those sides
    // are held at 0 and 1. A magnifier starts at the click and ends 0.09 to its right, 0.2 to
    // 0.29, and from 0.95 it is held at 1.
    const Case cases[] = {
        {AnnotationTool::spotHeal, 3, 0.5, 0.5, {0.486, 0.486}, {0.514, 0.514}},
        {AnnotationTool::spotHeal, 10, 0.5, 0.5, {0.468, 0.468}, {0.532, 0.532}},
        {AnnotationTool::spotHeal, 3, 0.005, 0.995, {0, 0.981}, {0.019, 1}},
        {AnnotationTool::magnifier, 5, 0.95, 0.3, {0.95, 0.3}, {1, 0.3}},
        {AnnotationTool::magnifier, 5, 0.2, 0.3, {0.2, 0.3}, {0.29, 0.3}},
    };
    EditorViewModel& m = editor();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tool) << " " << c.stroke << " " << c.x);
        m.setMarkupStrokeWidth(c.stroke);
        click(c.tool, c.x, c.y);
        // Items pile up over the rows, so the last one belongs to the current row.
        const AnnotationItem item = m.annotations().last();
        EXPECT_NEAR(item.start.x, c.start.x, 1e-12);
        EXPECT_NEAR(item.start.y, c.start.y, 1e-12);
        EXPECT_NEAR(item.end.x, c.end.x, 1e-12);
        EXPECT_NEAR(item.end.y, c.end.y, 1e-12);
    }
    // One step for each click; changing the stroke width adds none.
    EXPECT_EQ(steps(), 5);
}

TEST_F(MarkupEditing, AFreehandLoopIsKeptFromThreePoints) {
    EditorViewModel& m = editor();
    drag(AnnotationTool::freehand, {{0.5, 0.5}, {0.502, 0.5}});
    EXPECT_TRUE(m.annotations().isEmpty());
    // The loop ends only 0.001 and 0.002 from its start, which by distance alone would pass for a
    // tap. The three points are what keep it.
    drag(AnnotationTool::freehand, {{0.5, 0.5}, {0.6, 0.6}, {0.501, 0.502}});
    ASSERT_EQ(m.annotations().size(), 1);
    EXPECT_EQ(m.annotations().first().points.size(), 3);
    EXPECT_EQ(steps(), 1);
}

TEST_F(MarkupEditing, SelectCatchesTheTopItemAndMovesTheStartingCopy) {
    EditorViewModel& m = editor();
    drag(AnnotationTool::rectangle, {{0.4, 0.4}, {0.6, 0.6}});
    drag(AnnotationTool::ellipse, {{0.5, 0.5}, {0.7, 0.7}});
    // Both are copies taken before the move, so the bottom one can serve as the expected state
    // after the undo.
    const AnnotationItem top = m.annotations().last();
    const AnnotationItem bottom = m.annotations().first();

    // A click that only selects records nothing.
    click(AnnotationTool::select, 0.55, 0.55);
    // The point (0.55, 0.55) lies in both shapes, and the one drawn later wins. The two steps are
    // those of the two drawings.
    EXPECT_EQ(m.selectedAnnotationID(), top.id);
    EXPECT_EQ(steps(), 2);

    // Empty space first: the drag catches the bottom item when it passes over it, from there.
    m.setActiveTool(AnnotationTool::select);
    // No shape covers this point, so the selection left by the click is cleared.
    m.handleMarkupDragChanged({0.1, 0.1});
    EXPECT_FALSE(m.selectedAnnotationID());
    // Only the rectangle covers 0.42, as the ellipse begins at 0.5. The move is measured from this
    // point and not from the press at 0.1.
    m.handleMarkupDragChanged({0.42, 0.42});
    EXPECT_EQ(m.selectedAnnotationID(), bottom.id);
    EXPECT_TRUE(m.isMovingAnnotation());
    // Past the edge every point is held on its own; back within the drag the shape returns.
    m.handleMarkupDragChanged({1.0, 1.0});
    // The offset is 1.0 - 0.42 = 0.58: the start goes from 0.4 to 0.98, while the end would reach
    // 1.18 and is held at 1.
    EXPECT_EQ(m.annotations().first().end.x, 1.0);
    EXPECT_NEAR(m.annotations().first().start.x, 0.98, 1e-12);
    m.handleMarkupDragChanged({0.52, 0.42});
    // The offset is now 0.52 - 0.42 = 0.1, added to the starting copy: 0.4 to 0.5 and 0.6 to 0.7.
    // Adding to the shape squeezed at the edge would have left it 0.02 wide.
    EXPECT_NEAR(m.annotations().first().start.x, 0.5, 1e-12);
    EXPECT_NEAR(m.annotations().first().end.x, 0.7, 1e-12);
    m.handleMarkupDragEnded();
    EXPECT_FALSE(m.isMovingAnnotation());
    EXPECT_EQ(m.selectedAnnotationID(), bottom.id);
    EXPECT_EQ(steps(), 3);  // the whole move is one step
    m.undo();
    EXPECT_EQ(m.annotations().first(), bottom);
}

TEST_F(MarkupEditing, TextAndStepItemsCommitAtOnce) {
    EditorViewModel& m = editor();
    m.setMarkupTextInput(" \n\t");
    click(AnnotationTool::text, 0.2, 0.2);
    m.setMarkupTextInput("  Hello \n");
    click(AnnotationTool::text, 0.3, 0.2);
    // Input of nothing but white space falls back to "Note"; other input is trimmed at both ends.
    EXPECT_EQ(m.annotations().at(0).text, "Note");
    EXPECT_EQ(m.annotations().at(1).text, "Hello");
    EXPECT_EQ(m.annotations().at(1).redactStrength, 0.65);
    EXPECT_FALSE(m.draftAnnotation());
    // Leaves an empty list, so that the numbering below begins at 1 and the positions used with
    // at() fit.
    m.clearAllAnnotations();

    click(AnnotationTool::stepNumber, 0.1, 0.1);
    click(AnnotationTool::stepNumber, 0.3, 0.3);
    click(AnnotationTool::stepNumber, 0.5, 0.5);
    QList<qint64> numbers;
    for (const AnnotationItem& it : m.annotations())
        numbers << it.stepIndex;
    EXPECT_EQ(numbers, (QList<qint64>{1, 2, 3}));
    m.setSelectedAnnotationID(m.annotations().at(1).id);
    m.deleteSelectedAnnotation();
    click(AnnotationTool::stepNumber, 0.7, 0.7);
    // Badges 1 and 3 remain, so the next is one above the highest. Counting the items would give a
    // second 3.
    EXPECT_EQ(m.annotations().last().stepIndex, 4);
    m.clearAllAnnotations();
    click(AnnotationTool::stepNumber, 0.7, 0.7);
    EXPECT_EQ(m.annotations().last().stepIndex, 1);
    // A drag places one badge per position.
    drag(AnnotationTool::stepNumber, {{0.1, 0.9}, {0.2, 0.9}});
    // One badge from the click above and two from the drag.
    EXPECT_EQ(m.annotations().size(), 3);
}

TEST_F(MarkupEditing, ListCommandsKeepOrClearTheSelectionAndRecordNothingWhenEmpty) {
    EditorViewModel& m = editor();
    m.removeLastAnnotation();
    m.clearAllAnnotations();
    m.deleteSelectedAnnotation();
    // An ID that belongs to no annotation: deleting it must record nothing, just like the calls on
    // the empty list.
    m.setSelectedAnnotationID(QUuid::createUuid());
    m.deleteSelectedAnnotation();
    EXPECT_EQ(steps(), 0);

    drag(AnnotationTool::line, {{0.1, 0.1}, {0.2, 0.2}});
    drag(AnnotationTool::line, {{0.3, 0.3}, {0.4, 0.4}});
    m.setSelectedAnnotationID(m.annotations().first().id);
    m.removeLastAnnotation();
    // The removed item was not the selected one, so the selection stays.
    EXPECT_EQ(m.selectedAnnotationID(), m.annotations().first().id);
    // One line is left and is both first and last, so removing it takes the selected item and must
    // clear the selection.
    m.setSelectedAnnotationID(m.annotations().last().id);
    m.removeLastAnnotation();
    EXPECT_FALSE(m.selectedAnnotationID());
    EXPECT_TRUE(m.annotations().isEmpty());
}

TEST_F(MarkupEditing, PositionsOutsideTheImageAreHeldToIt) {
    EditorViewModel& m = editor();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and minus infinity end up at 0, infinity and 1e300 at 1. NaN needs its own care, because
    // every ordered comparison with it is false and a plain range check can let it through.
    drag(AnnotationTool::arrow, {{nan, -inf}, {inf, 1e300}});
    ASSERT_EQ(m.annotations().size(), 1);
    const AnnotationItem item = m.annotations().first();
    EXPECT_EQ(item.start.x, 0);
    EXPECT_EQ(item.start.y, 0);
    EXPECT_EQ(item.end.x, 1);
    EXPECT_EQ(item.end.y, 1);
}

}  // namespace
