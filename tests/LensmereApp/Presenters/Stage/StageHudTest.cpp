/*
 * Checks the small texts and tones drawn over the stage, with the rounding, overflow and threshold
 * values where a careless change would show first.
 */
#include "LensmereApp/Presenters/Stage/StageHud.h"

#include <gtest/gtest.h>

#include <limits>

using namespace StageHud;

TEST(StageHudTest, ZoomReadoutRoundsHalfAwayFromZeroAndShowsActualSize) {
    // 0.125 is exactly 12.5 percent, so it tells rounding away from zero (13) from rounding to
    // even (12).
    const std::pair<double, const char*> rows[] = {
        {1.25, "125%"}, {0.15, "15%"}, {0.3333, "33%"},
        {0.125, "13%"}, {12, "1200%"}, {std::numeric_limits<double>::quiet_NaN(), "100%"},
    };
    for (const auto& [zoom, text] : rows)
        EXPECT_EQ(zoomReadout(zoom, false), QString::fromUtf8(text)) << zoom;
    EXPECT_EQ(zoomReadout(2, true), QStringLiteral("1:1"));
}

TEST(StageHudTest, FrameCounterAndTopHint) {
    EXPECT_EQ(frameCounter(2, 12), QStringLiteral("3 / 12"));
    // The index is zero-based, and adding one to the largest int must happen in a wider type or it
    // would overflow.
    EXPECT_EQ(frameCounter(std::numeric_limits<int>::max(), 1), QStringLiteral("2147483648 / 1"));
    // When both flags are set, the crop toolbar wins.
    EXPECT_EQ(topHint(true, true), TopHint::cropToolbar);
    EXPECT_EQ(topHint(false, true), TopHint::eyedropperHint);
    EXPECT_EQ(topHint(false, false), TopHint::none);
}

TEST(StageHudTest, FaceBoxesUseTheFaceScoreAndItsTone) {
    // A face's own score replaces the first one, even when lower; without it the first is used.
    EXPECT_EQ(faceBoxScore(80, 25), 25);
    EXPECT_EQ(faceBoxScore(30, std::nullopt), 30);
    EXPECT_EQ(focusTone(29), FocusTone::red);
    EXPECT_EQ(focusTone(30), FocusTone::orange);
    EXPECT_EQ(focusTone(51), FocusTone::orange);
    EXPECT_EQ(focusTone(52), FocusTone::green);
    EXPECT_EQ(faceBoxLabel(25), QStringLiteral("Focus 25"));
}
