/*
 * Exercises the arithmetic behind the image stage: fitted size, pointer position, zoom, panning,
 * the split line and the checkerboard. The functions take plain numbers and small mode structs, so
 * no window is needed. Much of the weight lies on broken input, since NaN, infinity and zero sizes
 * must still give finite, usable results. The fallback differs by function, so read the expected
 * value in each case before changing a clamp.
 */
#include "LensmereApp/Presenters/Stage/StageGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace StageGeometry;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(StageGeometryTest, DisplaySizeFitsWithTheMarginEnlargesSmallImagesAndHonoursActualSize) {
    struct Row {
        QSizeF image, container;
        bool actual;
        double zoom;
        QSizeF expected;
    };
    // The first row fits by width: 1000 less a total margin of 44 leaves 956, and 2000 * 956 /
    // 3000 gives 637.3333. In the NaN row the image counts as 1 x 10 and the container as the
    // minimum 80 x 80, so the scale is min(80, 8) = 8 and the result 8 x 80.
    const Row rows[] = {
        {{3000, 2000}, {1000, 700}, false, 1, {956, 637.3333}},
        {{100, 50}, {1000, 700}, false, 1, {956, 478}},
        {{100, 50}, {1000, 700}, true, 2, {200, 100}},
        // A tiny container still fits as if 80 points were there.
        {{100, 100}, {50, 50}, false, 1, {80, 80}},
        // Empty or broken sizes count as one point; a broken container as none.
        {{0, -5}, {1000, 700}, true, 1, {1, 1}},
        {{kNaN, 10}, {kNaN, kInf}, false, 1, {8, 80}},
        // The zoom factor is held within its limits, NaN counting as 1.
        {{100, 50}, {1000, 700}, true, 1e9, {1200, 600}},
        {{100, 50}, {1000, 700}, true, kNaN, {100, 50}},
    };
    for (const Row& row : rows) {
        const QSizeF size = displaySize(row.image, row.container, row.actual, row.zoom);
        EXPECT_NEAR(size.width(), row.expected.width(), 1e-3) << row.image.width() << "x" << row.image.height();
        EXPECT_NEAR(size.height(), row.expected.height(), 1e-3) << row.image.width() << "x" << row.image.height();
    }
}

TEST(StageGeometryTest, NormalisedPointsStayOnTheImage) {
    const QSizeF display(800, 400);
    EXPECT_EQ(normalizedPoint({200, 100}, display), (NormalizedPoint{0.25, 0.25}));
    EXPECT_EQ(normalizedPoint({-30, 900}, display), (NormalizedPoint{0, 1}));
    // NaN lands on 0 while infinity is clamped to the far edge at 1, so the two kinds of broken
    // coordinate end on opposite sides.
    EXPECT_EQ(normalizedPoint({kNaN, kInf}, display), (NormalizedPoint{0, 1}));
    // Below one point the coordinate is taken as it is.
    EXPECT_EQ(normalizedPoint({0.5, 0.25}, QSizeF(0.5, 0)), (NormalizedPoint{0.5, 0.25}));
}

TEST(StageGeometryTest, PinchReplacesTheZoomWithinItsLimits) {
    // The second argument is the fallback, not a factor: 1.5 with 3 stays 1.5 rather than becoming
    // 4.5, and 3 comes back only when the first value is NaN.
    EXPECT_DOUBLE_EQ(magnifiedZoom(1.5, 3), 1.5);
    EXPECT_DOUBLE_EQ(magnifiedZoom(40, 3), kMaximumZoom);
    EXPECT_DOUBLE_EQ(magnifiedZoom(0.01, 3), kMinimumZoom);
    EXPECT_DOUBLE_EQ(magnifiedZoom(kNaN, 3), 3);
}

TEST(StageGeometryTest, PanOnlyWhenEnlargedAndNoToolOwnsTheDrag) {
    const StageModes plain;
    // The threshold for enlargement lies between 1.01 and 1.02, so a zoom a rounding error above 1
    // does not start a pan. A true third argument allows panning even at zoom 1.
    EXPECT_FALSE(panAllowed(plain, 1.01, false));
    EXPECT_TRUE(panAllowed(plain, 1.02, false));
    EXPECT_TRUE(panAllowed(plain, 1, true));
    EXPECT_FALSE(panAllowed(plain, kNaN, false));
    // Each mode is set alone, with a zoom and flag that would otherwise permit panning, so every
    // one of the four must block it by itself.
    for (StageModes modes : {StageModes{.cropMode = true}, StageModes{.eyedropperActive = true},
                             StageModes{.compareMode = true}, StageModes{.markupTab = true}}) {
        EXPECT_FALSE(panAllowed(modes, 4, true));
    }
    // A second drag continues from the offset the first one left; broken translations are ignored.
    EXPECT_EQ(pannedOffset({30, -10}, {5, 5}), QSizeF(35, -5));
    EXPECT_EQ(pannedOffset({30, -10}, {kNaN, kInf}), QSizeF(30, -10));
}

TEST(StageGeometryTest, DoubleClickAndLayerPresence) {
    EXPECT_TRUE(doubleClickTogglesActualSize({}));
    // Compare mode blocks panning but leaves the double-click working, unlike the other three
    // modes.
    EXPECT_TRUE(doubleClickTogglesActualSize({.compareMode = true}));
    EXPECT_FALSE(doubleClickTogglesActualSize({.cropMode = true}));
    EXPECT_FALSE(doubleClickTogglesActualSize({.markupTab = true}));
    EXPECT_FALSE(doubleClickTogglesActualSize({.eyedropperActive = true}));

    EXPECT_TRUE(chevronsShown(3, false, false));
    EXPECT_FALSE(chevronsShown(1, false, false));
    EXPECT_FALSE(chevronsShown(3, true, false));
    EXPECT_FALSE(chevronsShown(3, false, true));

    EXPECT_TRUE(markupLayerShown({.markupTab = true}));
    EXPECT_FALSE(markupLayerShown({.compareMode = true, .markupTab = true}));
    EXPECT_TRUE(checkerboardUnderImage(false, true));
    EXPECT_FALSE(checkerboardUnderImage(false, false));
}

TEST(StageGeometryTest, TheSplitLineStaysWithinThreePercentOfTheEdges) {
    // The split marks the centre of the line: 0.5 * 800 = 400, less half the line width of 2,
    // gives 399. The grip is centred on the same point, further out at 385.
    EXPECT_DOUBLE_EQ(splitLineLeft(0.5, 800), 399);
    EXPECT_DOUBLE_EQ(splitGripLeft(0.5, 800), 385);
    EXPECT_DOUBLE_EQ(splitForDrag(10, 800), kMinimumSplit);
    // A pointer at 10 of 800 would be 0.0125; it is held at 0.03, which puts the line's centre at
    // 24.
    EXPECT_DOUBLE_EQ(splitLineLeft(splitForDrag(10, 800), 800) + kSplitLineWidth / 2, 24);
    EXPECT_DOUBLE_EQ(splitForDrag(850, 800), kMaximumSplit);
    EXPECT_DOUBLE_EQ(splitForDrag(0.5, 0), 0.5);
    // NaN falls to the maximum split here, not to the middle.
    EXPECT_DOUBLE_EQ(drawnSplit(kNaN), kMaximumSplit);
    EXPECT_DOUBLE_EQ(drawnSplit(-4), kMinimumSplit);
    EXPECT_DOUBLE_EQ(drawnSplit(1e300), kMaximumSplit);
}

TEST(StageGeometryTest, CheckerboardCellsOverhangTheEdge) {
    // A partly covered cell counts as a whole one, so 100 needs one cell more than 96. Infinity is
    // capped at a million to keep the count finite.
    EXPECT_EQ(checkerCellCount(100), 9);
    EXPECT_EQ(checkerCellCount(96), 8);
    EXPECT_EQ(checkerCellCount(0), 0);
    EXPECT_EQ(checkerCellCount(kNaN), 0);
    EXPECT_EQ(checkerCellCount(kInf), 1000000);
    EXPECT_TRUE(checkerFirstColour(0, 0));
    EXPECT_FALSE(checkerFirstColour(0, 1));
}
