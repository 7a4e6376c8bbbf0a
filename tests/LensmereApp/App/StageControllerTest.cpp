/*
 * Drives StageController with raw gesture numbers and reads the outcome mostly from the view
 * model, where zoom, pan, crop rectangle, split and modes are kept. The stage() helper opens a 300
 * × 200 photo and sets a 1000 × 700 container, so the expected display is 956 wide. Drags follow a
 * call order: panMoved until panFinished, and cropDragStarted before the crop moves it covers.
 */
#include "LensmereApp/App/StageController.h"
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"

#include <cmath>
#include <limits>

namespace {

class StageControllerTest : public EditorFixture {
protected:
    // Builds the controller on first use, after the photo has settled, so that the stage has an
    // image from the start. Later calls return the same controller; calling it first in a test is
    // what loads the photo.
    StageController& stage() {
        if (!controller) {
            writePhoto("a.png", 300, 200);
            writePhoto("b.png", 200, 300);
            vm().openURLs({photo("a.png")});
            settle();
            controller = std::make_unique<StageController>(&vm());
            controller->setContainer(QSizeF(1000, 700));
        }
        return *controller;
    }
    // Holds a pointer to the view model; as a member of the derived class it is destroyed before
    // the members of the base fixture.
    std::unique_ptr<StageController> controller;
};

}  // namespace

TEST_F(StageControllerTest, PanKeepsItsStartOffsetPerDragAndOnlyPansAZoomedImage) {
    StageController& s = stage();
    ASSERT_TRUE(s.hasDisplayImage());
    s.panMoved(40, 10);
    s.panFinished();
    EXPECT_EQ(vm().panOffset(), QSizeF(0, 0));  // zoom 1: the fitted image does not move

    // 1.02 is already enough zoom to pan, while the fitted zoom of 1 above is not.
    vm().setZoomScale(1.02);
    s.panMoved(40, 10);
    s.panMoved(50, 20);  // translations are since the drag began
    s.panFinished();
    // The last translation counts, not the sum: 50, 20 and not 90, 30. The next drag adds to this
    // offset, 50 - 5 = 45 and 20 + 5 = 25.
    EXPECT_EQ(vm().panOffset(), QSizeF(50, 20));
    s.panMoved(-5, 5);  // a second drag starts where the first left the image
    s.panFinished();
    EXPECT_EQ(vm().panOffset(), QSizeF(45, 25));

    // 1e308 * 10 overflows to infinity, so one axis gets NaN and the other infinity. Neither may
    // reach the stored offset, since later drags start from it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.panMoved(nan, 1e308 * 10);
    s.panFinished();
    EXPECT_TRUE(std::isfinite(vm().panOffset().width()) && std::isfinite(vm().panOffset().height()));

    vm().setIsCropMode(true);  // another tool owns drags
    s.panMoved(100, 100);
    s.panFinished();
    EXPECT_EQ(vm().panOffset().width(), 45);
}

// The pinch value is the new zoom itself, not a factor: 1.5 on a zoom of 3 gives 1.5, not 4.5.
// Values are held to 0.15 to 12, and NaN leaves the last zoom in place.
TEST_F(StageControllerTest, PinchReplacesTheZoomWithinItsLimitsAndLeavesActualSize) {
    StageController& s = stage();
    vm().setZoomScale(3);
    vm().setIsActualSizeMode(true);
    s.pinchChanged(1.5);
    EXPECT_EQ(vm().zoomScale(), 1.5);
    EXPECT_FALSE(vm().isActualSizeMode());
    s.pinchChanged(40);
    EXPECT_EQ(vm().zoomScale(), 12);
    s.pinchChanged(0.01);
    EXPECT_EQ(vm().zoomScale(), 0.15);
    s.pinchChanged(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(vm().zoomScale(), 0.15);
}

TEST_F(StageControllerTest, DisplaySizeFollowsTheContainerZoomAndActualSize) {
    StageController& s = stage();
    // 300 × 200 in 1000 × 700: s = min(656 / 200, 956 / 300).
    EXPECT_NEAR(s.displayWidth(), 956, 1e-9);
    EXPECT_NEAR(s.displayHeight(), 637.333, 1e-3);
    vm().setIsActualSizeMode(true);
    vm().setZoomScale(2);
    // At actual size the container no longer matters: 300 × 200 times the zoom of 2.
    EXPECT_EQ(s.displaySize(), QSizeF(600, 400));
    EXPECT_EQ(s.zoomReadout(), QStringLiteral("1:1"));
    // A null image empties the display size even though actual size and zoom 2 are still set.
    vm().setRenderedDisplayImage(QImage());
    EXPECT_FALSE(s.hasDisplayImage());
    EXPECT_EQ(s.displaySize(), QSizeF(0, 0));
}

TEST_F(StageControllerTest, ACropDragIsOneUndoStepAndEditsTheStoredRectangle) {
    StageController& s = stage();
    s.cropDragStarted();
    s.cropResized(int(3), 10, 10);
    EXPECT_TRUE(vm().undoStack().isEmpty()) << "outside crop mode the overlay does nothing";
    EXPECT_EQ(vm().adjustments().cropRect, NormalizedCropRect::full);

    vm().setIsCropMode(true);
    // Takes the snapshot for undo; the resizes that follow add none, so the count stays at 1
    // however often the handle moves.
    s.cropDragStarted();
    // bottomRight dragged to the middle of the 956-wide display, then past the image.
    s.cropResized(3, 478, s.displayHeight() / 2);
    // 478 / 956 = 0.5: display points become fractions of the image, so the crop does not depend
    // on zoom or container.
    EXPECT_NEAR(vm().adjustments().cropRect.width, 0.5, 1e-9);
    EXPECT_NEAR(vm().adjustments().cropRect.height, 0.5, 1e-9);
    s.cropResized(3, 5000, 5000);
    EXPECT_EQ(vm().adjustments().cropRect, NormalizedCropRect::full);
    EXPECT_EQ(vm().undoStack().size(), 1);

    // Still the first drag, so no new step. The half-size rectangle it leaves is what the next
    // cropDragStarted records as the second one.
    s.cropResized(3, 478, s.displayHeight() / 2);
    s.cropDragStarted();
    s.cropMoved(-100, -100);  // the rectangle keeps its size and stays inside
    EXPECT_EQ(vm().adjustments().cropRect.x, 0);
    EXPECT_NEAR(vm().adjustments().cropRect.width, 0.5, 1e-9);
    EXPECT_EQ(vm().undoStack().size(), 2);
    s.cropResized(99, 0, 0);  // no such handle
    EXPECT_NEAR(vm().adjustments().cropRect.width, 0.5, 1e-9);

    s.resetCrop();
    EXPECT_EQ(vm().adjustments().cropRect, NormalizedCropRect::full);
    EXPECT_EQ(vm().selectedAspectRatio(), CropAspectRatio::free);
    // The move left the rectangle where it was, so the reset's snapshot equals the newest one and is
    // not recorded twice.
    EXPECT_EQ(vm().undoStack().size(), 2);
    EXPECT_TRUE(vm().isCropMode());
}

// The split is a fraction of the display width, held to 0.03 to 0.97 so that both sides stay
// visible. Outside compare mode the drag is ignored and the initial 0.5 remains.
TEST_F(StageControllerTest, TheSplitMovesOnlyInCompareModeAndStaysInsideItsLimits) {
    StageController& s = stage();
    s.splitDragged(10);
    EXPECT_EQ(vm().compareSplit(), 0.5);
    vm().setIsCompareMode(true);
    ASSERT_TRUE(s.compareShown());
    s.splitDragged(10);  // 10 / 956 is below the limit
    EXPECT_EQ(vm().compareSplit(), 0.03);
    s.splitDragged(s.displayWidth() + 50);
    EXPECT_EQ(vm().compareSplit(), 0.97);
    // NaN must not reach the layout: the divider stays at the last finite split, 0.97.
    vm().setCompareSplit(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(s.splitX(), 0.97 * s.displayWidth(), 1e-9);
}

TEST_F(StageControllerTest, LayersAndHintsFollowTheModes) {
    StageController& s = stage();
    EXPECT_TRUE(s.chevronsShown());
    EXPECT_FALSE(s.markupLayerShown());
    vm().setSelectedTab(EditorViewModel::InspectorTab::annotate);
    EXPECT_TRUE(s.markupLayerShown());
    EXPECT_FALSE(s.chevronsShown());
    vm().setIsCompareMode(true);
    EXPECT_FALSE(s.markupLayerShown());

    vm().setIsEyedropperActive(true);
    EXPECT_EQ(s.topHint(), 2);
    vm().setIsCropMode(true);
    EXPECT_EQ(s.topHint(), 1);  // the crop toolbar wins
    // The size is in pixels of the photo, not of the 956-wide display; the full rectangle gives
    // the whole 300 × 200.
    EXPECT_EQ(s.cropDimensionsText(), QStringLiteral("300 × 200 px"));

    const FocusAnalysisResult focus(80, 25, {NormalizedCropRect(0.1, 0.1, 0.2, 0.2), NormalizedCropRect(0.5, 0.5, 0.1, 0.1)});
    vm().setCurrentFocusResult(focus);
    EXPECT_TRUE(s.faceBoxes().isEmpty()) << "the overlay is off";
    vm().setShowFaceFocusOverlay(true);
    ASSERT_EQ(s.faceBoxes().size(), 2);
    // 0.1 of the display width of 956 is 95.6, so the boxes scale with the shown image. The label
    // below takes the second score, 25, not the 80.
    EXPECT_NEAR(s.faceBoxes().first().toRectF().x(), 95.6, 1e-9);
    EXPECT_EQ(s.faceLabel(), QStringLiteral("Focus 25"));
    EXPECT_EQ(s.faceColor().red(), 255);  // red below 30
    // The busy panel names no engine that does not run here.
    EXPECT_FALSE(s.texts().value(QStringLiteral("busy")).toString().contains(QStringLiteral("Neural")));
}
