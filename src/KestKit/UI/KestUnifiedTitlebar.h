#pragma once
// The suite window's chrome rules: the content runs up to the top edge, the window's own buttons sit in the
// top-leading corner, and a header bar fills the strip beside them. These are the pure parts: how much room the
// buttons take (measured from the rectangles of the buttons the window draws itself), the header's paddings,
// the minimum window size on small screens, and what a double click on the header does.
//
// Coordinates are logical pixels in the window, y growing downwards from the top edge.
// Pure functions and values; safe from any thread.
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

enum class KestUnifiedTitlebarMode { unifiedHeader, fullHeightSidebar };

struct KestUnifiedTitlebarMetrics {
    double leadingClearance = 93;
    double trafficLightCenterY = 26;
    double trafficLightBottomY = 33;
    double sidebarTopClearance = 37;
    bool isFullScreen = false;

    static constexpr double standardHeight = 52;
    static constexpr double fallbackLeadingClearance = 93;
    static constexpr double fullscreenLeadingMargin = 16;
    static constexpr double trafficLightGap = 14;
    static constexpr double sidebarTrafficLightVerticalGap = 14;

    // What views see before any window has been measured (the bottom differs from the measured fallback).
    static KestUnifiedTitlebarMetrics defaults() { return {}; }

    // The rule: full screen gives the leading margin and a centre of 26; otherwise the buttons' right edge plus
    // the gap (rounded up), their centre and bottom, with 93, 26 and 23 where nothing was measured (a value that
    // is not a number counts as nothing).
    static KestUnifiedTitlebarMetrics calculate(double trafficLightMaxX, double trafficLightCenterY,
                                                double trafficLightBottomY, bool isFullScreen, double fullscreenLeading,
                                                double gap, double sidebarVerticalGap);

    // From the rectangles of the window's buttons (close, minimise, maximise, in that order; empty rectangles and
    // hidden buttons are left out by passing none): the last button sets the centre.
    static KestUnifiedTitlebarMetrics measure(const QList<QRectF>& buttonRects, bool isFullScreen,
                                              double fullscreenLeading, double gap);

    friend bool operator==(const KestUnifiedTitlebarMetrics&, const KestUnifiedTitlebarMetrics&) = default;
};

// The header bar's paddings around its content and its height for a content height.
struct KestHeaderBarLayout {
    double leadingPadding = 0;
    double trailingPadding = 0;
    double verticalPadding = 0;
    double height = 0;
};
KestHeaderBarLayout kestHeaderBarLayout(const KestUnifiedTitlebarMetrics& metrics, double contentHeight,
                                        double minHeight, double trailingPadding, double verticalPadding);
// The top padding of a full-height sidebar.
double kestSidebarTopPadding(const KestUnifiedTitlebarMetrics& metrics, double extraTop);

namespace KestDesktopWindowSizing {
// The preferred minimum, but never more than the screen's available area allows (24 and 40 kept free), and the
// floors 880 × 520 only where the preferred size is larger. An available size that is not finite counts as
// unlimited.
QSizeF resolveMinimumSize(double preferredMinWidth, double preferredMinHeight, double screenVisibleWidth,
                          double screenVisibleHeight);
}  // namespace KestDesktopWindowSizing

// What a double click on the header does, from the desktop's title-bar preference
// (org.gnome.desktop.wm.preferences action-double-click-titlebar); unknown or absent means maximise.
enum class KestTitlebarDoubleClick { toggleMaximize, minimize, none };
KestTitlebarDoubleClick kestTitlebarDoubleClick(const QString& preference);
