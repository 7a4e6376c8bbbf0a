#include "LensmereApp/Presenters/Stage/CropMath.h"

#include <gtest/gtest.h>

#include <limits>

using namespace CropMath;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QSizeF kDisplay(1000, 500);

NormalizedCropRect stored(double x, double y, double w, double h) {
    NormalizedCropRect rect;
    rect.x = x, rect.y = y, rect.width = w, rect.height = h;
    return rect;
}

void expectRect(const NormalizedCropRect& actual, double x, double y, double w, double h) {
    EXPECT_NEAR(actual.x, x, 1e-9);
    EXPECT_NEAR(actual.y, y, 1e-9);
    EXPECT_NEAR(actual.width, w, 1e-9);
    EXPECT_NEAR(actual.height, h, 1e-9);
}

}  // namespace

TEST(CropMathTest, TheWholeImageHasNoBandsAndHandlesOnTheBorder) {
    const OverlayLayout overlay = layout(NormalizedCropRect::full, kDisplay);
    EXPECT_EQ(overlay.crop, QRectF(0, 0, 1000, 500));
    for (const QRectF& band : overlay.bands)
        EXPECT_TRUE(band.isEmpty());
    EXPECT_EQ(overlay.anchors[int(CropHandleKind::topLeft)], QPointF(0, 0));
    EXPECT_EQ(overlay.anchors[int(CropHandleKind::bottomRight)], QPointF(1000, 500));
    EXPECT_EQ(overlay.anchors[int(CropHandleKind::rightEdge)], QPointF(1000, 250));
}

TEST(CropMathTest, TheOverlayShowsTheClampedRectangle) {
    const OverlayLayout overlay = layout(stored(0.97, 0.1, 0.5, 0.5), kDisplay);
    EXPECT_NEAR(overlay.crop.left(), 950, 1e-9);
    EXPECT_NEAR(overlay.crop.width(), 50, 1e-9);
    EXPECT_NEAR(overlay.bands[0].height(), 50, 1e-9);  // top band down to the crop
    EXPECT_NEAR(overlay.bands[2].width(), 950, 1e-9);  // left band up to the crop
}

TEST(CropMathTest, MoveCentresTheRectangleUnderThePointerAndStopsAtTheEdges) {
    const NormalizedCropRect half = stored(0.25, 0.25, 0.5, 0.5);
    expectRect(moved(half, {500, 250}, kDisplay), 0.25, 0.25, 0.5, 0.5);
    expectRect(moved(half, {900, 100}, kDisplay), 0.5, 0, 0.5, 0.5);
    expectRect(moved(half, {-4000, 9000}, kDisplay), 0, 0.5, 0.5, 0.5);
    expectRect(moved(half, {kNaN, kNaN}, kDisplay), 0, 0, 0.5, 0.5);
    // A display below one point divides by one instead.
    expectRect(moved(half, {0.5, 0.5}, QSizeF(0, 0)), 0.25, 0.25, 0.5, 0.5);
}

TEST(CropMathTest, ResizeKeepsTheOppositeSideAndTheMinimumDistance) {
    const NormalizedCropRect half = stored(0.25, 0.25, 0.5, 0.5);
    struct Row {
        CropHandleKind handle;
        QPointF pointer;
        double x, y, w, h;
    };
    const Row rows[] = {
        // beyond the bottom-right corner: the left edge stops 0.05 short of the right one
        {CropHandleKind::topLeft, {2000, 2000}, 0.70, 0.70, 0.05, 0.05},
        // beyond the image: the pointer is clamped to the edges
        {CropHandleKind::bottomRight, {5000, 5000}, 0.25, 0.25, 0.75, 0.75},
        {CropHandleKind::topRight, {1000, 0}, 0.25, 0, 0.75, 0.75},
        {CropHandleKind::bottomLeft, {0, 500}, 0, 0.25, 0.75, 0.75},
        // edge handles keep the other dimension
        {CropHandleKind::topEdge, {9999, 50}, 0.25, 0.1, 0.5, 0.65},
        {CropHandleKind::bottomEdge, {-50, 450}, 0.25, 0.25, 0.5, 0.65},
        {CropHandleKind::leftEdge, {100, -1}, 0.1, 0.25, 0.65, 0.5},
        {CropHandleKind::rightEdge, {kNaN, 0}, 0.25, 0.25, 0.05, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.handle));
        expectRect(resized(half, row.handle, row.pointer, kDisplay), row.x, row.y, row.w, row.h);
    }
}

TEST(CropMathTest, ResizeStartsFromTheStoredRectangleNotTheShownOne) {
    // x = 0.97 is shown at 0.95, but a drag of the bottom-right corner measures from 0.97.
    expectRect(resized(stored(0.97, 0, 0.03, 0.5), CropHandleKind::bottomRight, {1000, 250}, kDisplay), 0.97, 0, 0.03,
               0.5);
    // A press without movement jumps the dragged edges to the pressed point.
    expectRect(resized(stored(0.25, 0.25, 0.5, 0.5), CropHandleKind::topLeft, {255, 130}, kDisplay), 0.255, 0.26, 0.495,
               0.49);
}
