#include "KestKit/UI/KestUnifiedTitlebar.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(KestUnifiedTitlebarTest, MetricsFromTheButtonsWithFallbacksAndFullScreen) {
    using M = KestUnifiedTitlebarMetrics;
    EXPECT_EQ(M::measure({QRectF(0, 0, 12, 12)}, true, 16, 14), (M{16, 26, 0, 16, true}));
    EXPECT_EQ(M::measure({}, false, 16, 14), (M{93, 26, 23, 37, false}));
    EXPECT_EQ(M::measure({QRectF(), QRectF(5, 5, 0, 12)}, false, 16, 14), (M{93, 26, 23, 37, false}));
    // Three buttons level with each other, the last ending at x = 68.4, 17 to 33 down from the top.
    const QList<QRectF> buttons{QRectF(12.4, 17, 16, 16), QRectF(32.4, 17, 16, 16), QRectF(52.4, 17, 16, 16)};
    EXPECT_EQ(M::measure(buttons, false, 16, 14), (M{83, 25, 33, 47, false}));
    EXPECT_EQ(M::calculate(kNaN, kNaN, kNaN, false, 16, 14, 14), (M{93, 26, 23, 37, false}));
    EXPECT_EQ(M::defaults(), (M{93, 26, 33, 37, false}));
}

TEST(KestUnifiedTitlebarTest, HeaderAndSidebarPaddings) {
    const KestUnifiedTitlebarMetrics metrics{83, 25, 33, 47, false};
    const KestHeaderBarLayout short_ = kestHeaderBarLayout(metrics, 20, 52, 14, 8);
    EXPECT_EQ(short_.leadingPadding, 83);
    EXPECT_EQ(short_.trailingPadding, 14);
    EXPECT_EQ(short_.height, 52);
    EXPECT_EQ(kestHeaderBarLayout(metrics, 40, 52, 14, 8).height, 56);
    EXPECT_EQ(kestSidebarTopPadding(metrics, 8), 55);
}

TEST(KestUnifiedTitlebarTest, MinimumSizeFitsTheScreen) {
    using KestDesktopWindowSizing::resolveMinimumSize;
    EXPECT_EQ(resolveMinimumSize(1080, 680, 1280, 800), QSizeF(1080, 680));
    EXPECT_EQ(resolveMinimumSize(1080, 680, 800, 600), QSizeF(880, 560));
    EXPECT_EQ(resolveMinimumSize(600, 400, 500, 300), QSizeF(600, 400));  // the floors yield to a smaller preference
    EXPECT_EQ(resolveMinimumSize(1080, 680, kNaN, std::numeric_limits<double>::infinity()), QSizeF(1080, 680));
}

TEST(KestUnifiedTitlebarTest, DoubleClickFollowsTheDesktopPreference) {
    EXPECT_EQ(kestTitlebarDoubleClick(QStringLiteral("minimize")), KestTitlebarDoubleClick::minimize);
    EXPECT_EQ(kestTitlebarDoubleClick(QStringLiteral("none")), KestTitlebarDoubleClick::none);
    for (const char* other : {"toggle-maximize", "toggle-shade", "menu", "", "lower"})
        EXPECT_EQ(kestTitlebarDoubleClick(QString::fromLatin1(other)), KestTitlebarDoubleClick::toggleMaximize);
}
