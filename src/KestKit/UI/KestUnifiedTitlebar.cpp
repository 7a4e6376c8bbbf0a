/*
 * Turns button rectangles, paddings and screen sizes into the numbers a window's chrome is laid
 * out with. Rectangles are reduced to a right edge, a centre and a bottom, which become
 * clearances, and the header and sidebar helpers build on those clearances. Nothing here keeps
 * state, so a result depends on the arguments alone.
 */
#include "KestKit/UI/KestUnifiedTitlebar.h"

#include <algorithm>
#include <cmath>

namespace {
bool positive(double value) {
    return value > 0;
}  // false for NaN too
}  // namespace

KestUnifiedTitlebarMetrics KestUnifiedTitlebarMetrics::calculate(double maxX, double centreY, double bottomY,
                                                                 bool fullScreen, double fullscreenLeading, double gap,
                                                                 double verticalGap) {
    // In full screen the measured values are ignored: the leading margin also serves as the
    // sidebar's top clearance, and the bottom is 0.
    if (fullScreen) return {fullscreenLeading, 26, 0, fullscreenLeading, true};
    KestUnifiedTitlebarMetrics metrics;
    // Each value falls back on its own. A right edge of 78.4 with a gap of 14 gives 92.4, rounded
    // up to 93; a bottom of 31.5 with the same gap gives 46.
    metrics.leadingClearance = positive(maxX) ? std::ceil(maxX + gap) : fallbackLeadingClearance;
    metrics.trafficLightCenterY = positive(centreY) ? centreY : 26;
    metrics.trafficLightBottomY = positive(bottomY) ? bottomY : 23;
    metrics.sidebarTopClearance = std::ceil(metrics.trafficLightBottomY + verticalGap);
    metrics.isFullScreen = false;
    return metrics;
}

KestUnifiedTitlebarMetrics KestUnifiedTitlebarMetrics::measure(const QList<QRectF>& buttonRects, bool fullScreen,
                                                               double fullscreenLeading, double gap) {
    if (fullScreen) return calculate(0, 0, 0, true, fullscreenLeading, gap, sidebarTrafficLightVerticalGap);
    double maxX = 0, centre = 0, bottom = 0;
    for (const QRectF& rect : buttonRects) {
        // Written as negated comparisons so that a NaN size is skipped too. If no rectangle is
        // left, the zeros above make calculate use its fallbacks.
        if (!(rect.width() > 0) || !(rect.height() > 0)) continue;
        maxX = std::max(maxX, rect.right());
        bottom = std::max(bottom, rect.bottom());
        centre = (rect.top() + rect.bottom()) / 2;
    }
    return calculate(maxX, centre, bottom, false, fullscreenLeading, gap, sidebarTrafficLightVerticalGap);
}

KestHeaderBarLayout kestHeaderBarLayout(const KestUnifiedTitlebarMetrics& metrics, double contentHeight,
                                        double minHeight, double trailingPadding, double verticalPadding) {
    // The minimum applies to the padded height: content 30 with padding 8 gives 46, which a
    // minimum of 52 raises to 52.
    const double natural = std::max(contentHeight, 0.0) + 2 * verticalPadding;
    return {metrics.leadingClearance, trailingPadding, verticalPadding, std::max(natural, minHeight)};
}

double kestSidebarTopPadding(const KestUnifiedTitlebarMetrics& metrics, double extraTop) {
    return extraTop + metrics.sidebarTopClearance;
}

QSizeF KestDesktopWindowSizing::resolveMinimumSize(double preferredMinWidth, double preferredMinHeight,
                                                   double screenVisibleWidth, double screenVisibleHeight) {
    const auto axis = [](double preferred, double visible, double margin, double floor) {
        // The floor beats the screen and the preferred size beats both. For a preferred width of
        // 1100, a 1000 wide screen gives 976 and an 800 wide one gives 880; a preferred 700 stays
        // 700.
        const double room = std::isfinite(visible) ? std::floor(visible - margin) : preferred;
        return std::min(std::max(room, floor), preferred);
    };
    return {axis(preferredMinWidth, screenVisibleWidth, 24, 880),
            axis(preferredMinHeight, screenVisibleHeight, 40, 520)};
}

KestTitlebarDoubleClick kestTitlebarDoubleClick(const QString& preference) {
    // The match is exact and case-sensitive.
    if (preference == QLatin1String("minimize")) return KestTitlebarDoubleClick::minimize;
    if (preference == QLatin1String("none")) return KestTitlebarDoubleClick::none;
    return KestTitlebarDoubleClick::toggleMaximize;
}
