#pragma once
// The suite window's chrome on a QQuickWindow: the window has no system frame and draws its own buttons in
// the top-leading corner, the content runs up to the top edge, and a header bar beside the buttons drags,
// maximises or minimises the window. These are the live parts over the rules of KestUnifiedTitlebar.h:
//
// - `kestConfigureUnifiedTitlebar`: frameless window, the kit's toolbar marker (a window property, since
//   there is no toolbar object: the header is ours), and the focus sink;
// - `KestInitialFocusSink`: an invisible item that holds the first keyboard focus so no visible control
//   does when a window opens; Tab moves on to the content;
// - `KestWindowDragArea` (QML `WindowDragArea`): press drags the window (`startSystemMove`), a double click
//   follows the desktop's title-bar setting (maximise when the desktop has none);
// - `KestTitlebarObserver`: configures a window once when it attaches, keeps its metrics current through
//   resizes and full-screen changes and reports only metrics that differ from the last report;
// - `KestUnifiedTitlebarWindow` (QML `UnifiedTitlebarWindow`): the observer for the window it is placed in,
//   publishing the metrics as properties only when they change (the second gate).
//
// Window coordinates are logical pixels, y downwards from the window's top edge. Main thread only.
#include "KestKit/UI/KestUnifiedTitlebar.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSizeF>
#include <functional>
#include <optional>

inline constexpr const char* kKestToolbarProperty = "kestToolbarIdentifier";
inline constexpr const char* kKestToolbarIdentifier = "com.kestrolyn.unifiedTitlebar";

class KestInitialFocusSink final : public QQuickItem {
    Q_OBJECT
public:
    explicit KestInitialFocusSink(QQuickItem* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Finds the sink among the content item's direct children, or adds one; it takes the focus only when no
// other item holds it already. None without a window.
KestInitialFocusSink* kestInstallInitialFocusSinkIfNeeded(QQuickWindow* window);
void kestConfigureUnifiedTitlebar(QQuickWindow* window, KestUnifiedTitlebarMode mode);
// The metrics of a window from its own buttons (close, minimise, maximise; hidden, detached or empty ones
// are skipped).
KestUnifiedTitlebarMetrics kestMeasureTitlebarMetrics(QQuickWindow* window, const QList<QQuickItem*>& buttons,
                                                      double fullscreenLeading, double gap);
// The minimum size of `resolveMinimumSize` for the window's screen (the primary screen, else 1440 × 900),
// optionally growing the window to it at once; returns the minimum applied.
QSizeF kestApplyDesktopMinimumSize(QWindow* window, double preferredMinWidth, double preferredMinHeight,
                                   bool expandCurrentFrameIfSmaller);

class KestWindowDragArea : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(WindowDragArea)
public:
    explicit KestWindowDragArea(QQuickItem* parent = nullptr);
    // The desktop's double-click setting; tests replace it. Absent means maximise.
    static void setDoubleClickPreferenceSource(std::function<std::optional<QString>()> source);
    // What the area does for a double click now.
    static KestTitlebarDoubleClick doubleClickAction();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class KestTitlebarObserver final : public QObject {
    Q_OBJECT
public:
    using ButtonsProvider = std::function<QList<QQuickItem*>()>;
    using MetricsCallback = std::function<void(const KestUnifiedTitlebarMetrics&)>;

    explicit KestTitlebarObserver(QObject* parent = nullptr);
    ~KestTitlebarObserver() override;

    KestUnifiedTitlebarMode mode = KestUnifiedTitlebarMode::unifiedHeader;
    double fullscreenLeading = KestUnifiedTitlebarMetrics::fullscreenLeadingMargin;
    double trafficLightGap = KestUnifiedTitlebarMetrics::trafficLightGap;
    ButtonsProvider buttons;
    MetricsCallback onMetricsChange;

    void attach(QQuickWindow* window);
    void reportCurrentMetrics();
    void clearSpuriousInitialFocusIfNeeded();
    void clearObservers();
    // The geometry of the buttons changed (layout): report again later.
    void scheduleReport();

    QQuickWindow* observedWindow() const { return window_; }
    int observerCount() const { return int(connections_.size()); }
    bool hasClearedInitialFocus() const { return hasClearedInitialFocus_; }
    std::optional<KestUnifiedTitlebarMetrics> lastReported() const { return lastReported_; }

private:
    QPointer<QQuickWindow> window_;
    QList<QMetaObject::Connection> connections_;
    std::optional<KestUnifiedTitlebarMetrics> lastReported_;
    bool hasClearedInitialFocus_ = false;
};

class KestUnifiedTitlebarWindow : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(UnifiedTitlebarWindow)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY configChanged)
    Q_PROPERTY(double fullscreenLeading READ fullscreenLeading WRITE setFullscreenLeading NOTIFY configChanged)
    Q_PROPERTY(double trafficLightGap READ trafficLightGap WRITE setTrafficLightGap NOTIFY configChanged)
    // Our own window buttons in the order close, minimise, maximise.
    Q_PROPERTY(QList<QQuickItem*> windowButtons READ windowButtons WRITE setWindowButtons NOTIFY windowButtonsChanged)
    Q_PROPERTY(double leadingClearance READ leadingClearance NOTIFY metricsChanged)
    Q_PROPERTY(double trafficLightCenterY READ trafficLightCenterY NOTIFY metricsChanged)
    Q_PROPERTY(double trafficLightBottomY READ trafficLightBottomY NOTIFY metricsChanged)
    Q_PROPERTY(double sidebarTopClearance READ sidebarTopClearance NOTIFY metricsChanged)
    Q_PROPERTY(bool isFullScreen READ isFullScreen NOTIFY metricsChanged)

public:
    enum class Mode { UnifiedHeader, FullHeightSidebar };
    Q_ENUM(Mode)

    explicit KestUnifiedTitlebarWindow(QQuickItem* parent = nullptr);

    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    double fullscreenLeading() const { return observer_.fullscreenLeading; }
    void setFullscreenLeading(double value);
    double trafficLightGap() const { return observer_.trafficLightGap; }
    void setTrafficLightGap(double value);
    QList<QQuickItem*> windowButtons() const;
    void setWindowButtons(const QList<QQuickItem*>& buttons);

    const KestUnifiedTitlebarMetrics& metrics() const { return metrics_; }
    double leadingClearance() const { return metrics_.leadingClearance; }
    double trafficLightCenterY() const { return metrics_.trafficLightCenterY; }
    double trafficLightBottomY() const { return metrics_.trafficLightBottomY; }
    double sidebarTopClearance() const { return metrics_.sidebarTopClearance; }
    bool isFullScreen() const { return metrics_.isFullScreen; }
    KestTitlebarObserver& observer() { return observer_; }
    int publishCount() const { return publishCount_; }

    // The header bar's geometry for its content height, and a sidebar's top padding, from these metrics.
    Q_INVOKABLE QVariantMap headerBarLayout(double contentHeight, double minHeight, double trailingPadding,
                                            double verticalPadding) const;
    Q_INVOKABLE double sidebarTopPadding(double extraTop) const;

Q_SIGNALS:
    void configChanged();
    void windowButtonsChanged();
    void metricsChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void store(const KestUnifiedTitlebarMetrics& metrics);
    void copyConfig();

    Mode mode_ = Mode::UnifiedHeader;
    QList<QPointer<QQuickItem>> buttons_;
    QList<QMetaObject::Connection> buttonConnections_;
    KestTitlebarObserver observer_;
    KestUnifiedTitlebarMetrics metrics_ = KestUnifiedTitlebarMetrics::defaults();
    int publishCount_ = 0;
};
