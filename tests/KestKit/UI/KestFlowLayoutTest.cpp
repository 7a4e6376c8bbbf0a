#include "KestKit/UI/KestFlowLayout.h"

#include <gtest/gtest.h>

#include <limits>

using namespace KestFlowLayoutMath;

namespace {
constexpr double kOpen = std::numeric_limits<double>::infinity();
}

TEST(KestFlowLayoutTest, MeasureWrapsAtTheWidthAndKeepsAFiniteProposal) {
    EXPECT_EQ(measure({}, 250, 8, 6), QSizeF(250, 0));
    EXPECT_EQ(measure({}, kOpen, 8, 6), QSizeF(0, 0));
    const QList<QSizeF> three{{40, 10}, {40, 20}, {40, 15}};
    EXPECT_EQ(measure(three, 100, 8, 6), QSizeF(100, 20 + 6 + 15));
    EXPECT_EQ(measure(three, kOpen, 8, 6), QSizeF(136, 20));
    EXPECT_EQ(measure(three, std::numeric_limits<double>::quiet_NaN(), 8, 6), QSizeF(136, 20));
    // A child wider than the space stands alone and the next one breaks again.
    EXPECT_EQ(measure({{30, 10}, {300, 10}, {30, 10}}, 100, 8, 6), QSizeF(100, 42));
}

TEST(KestFlowLayoutTest, PlacingAllowsHalfAPointOfOvershoot) {
    const QList<QPointF> normal = place({{40, 10}, {40, 20}, {40, 15}}, QRectF(5, 5, 100, 100), 8, 6);
    EXPECT_EQ(normal, (QList<QPointF>{{5, 5}, {53, 5}, {5, 31}}));
    // The second child ends 0.4 past the right edge: it stays; 0.6 past: it moves down.
    EXPECT_EQ(place({{50, 10}, {42.4, 10}}, QRectF(0, 0, 100, 50), 8, 6)[1], QPointF(58, 0));
    EXPECT_EQ(place({{50, 10}, {42.6, 10}}, QRectF(0, 0, 100, 50), 8, 6)[1], QPointF(0, 16));
    EXPECT_EQ(measure({{50, 10}, {42.4, 10}}, 100, 8, 6).height(), 26);  // measuring counts the break
    EXPECT_EQ(place({{500, 10}}, QRectF(0, 0, 100, 50), 8, 6)[0], QPointF(0, 0));
}
