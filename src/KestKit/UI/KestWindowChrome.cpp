/*
 * Connects the pure title-bar rules to real Qt Quick windows. The window item passes its settings,
 * its buttons and the window it enters to an observer, which configures that window, measures the
 * buttons and reports changed metrics back to the item for publishing. The observer also moves the
 * first focus of each showing to an invisible sink. Window and button signals lead to queued
 * calls, so measuring happens after the change that caused it. The drag area works apart from this
 * and handles moving the window and double clicks.
 */
#include "KestKit/UI/KestWindowChrome.h"

#include "KestKit/UI/KestDesktopSettings.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QVariantMap>
#include <cmath>

// --- focus sink ---

KestInitialFocusSink::KestInitialFocusSink(QQuickItem* parent) : QQuickItem(parent) {
    setObjectName(QStringLiteral("kestInitialFocusSink"));
    // Takes no clicks (no accepted buttons) and never joins the Tab chain; it only holds the first focus.
    setAcceptedMouseButtons(Qt::NoButton);
    setActiveFocusOnTab(false);
    // Focus in Qt Quick depends on an item being visible and enabled, not on its size, so an empty
    // item can hold it.
    setSize({0, 0});
}

// Tab moves from the sink to the first real stop in the focus chain. Other keys, Shift+Tab
// (Key_Backtab) among them, are ignored so they can travel on to the parent item. When the chain
// leads back to the sink, the content item takes the focus instead.
void KestInitialFocusSink::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Tab || !window() || !window()->contentItem()) {
        event->ignore();
        return;
    }
    QQuickItem* next = nextItemInFocusChain(true);
    if (next && next != this)
        next->forceActiveFocus(Qt::TabFocusReason);
    else
        window()->contentItem()->forceActiveFocus(Qt::TabFocusReason);
    event->accept();
}

// Can be called repeatedly: it looks among the content item's direct children before making a
// sink. A new sink is parented to the content item and so is destroyed with it. Returns null when
// there is no window or content item.
KestInitialFocusSink* kestInstallInitialFocusSinkIfNeeded(QQuickWindow* window) {
    if (!window || !window->contentItem()) return nullptr;
    QQuickItem* content = window->contentItem();
    KestInitialFocusSink* sink = nullptr;
    for (QQuickItem* child : content->childItems()) {
        // A failed cast stores null, so after the loop `sink` is either the match or null.
        if ((sink = qobject_cast<KestInitialFocusSink*>(child))) break;
    }
    if (!sink) {
        sink = new KestInitialFocusSink(content);
        sink->setVisible(true);
    }
    // An item the application gave the first focus keeps it.
    if (!content->scopedFocusItem()) sink->setFocus(true);
    return sink;
}

void kestConfigureUnifiedTitlebar(QQuickWindow* window, KestUnifiedTitlebarMode mode) {
    if (!window) return;
    // The flags are written only when the hint is missing, so configuring a window again leaves
    // them alone.
    if (!(window->flags() & Qt::FramelessWindowHint)) window->setFlags(window->flags() | Qt::FramelessWindowHint);
    const QString marker = window->property(kKestToolbarProperty).toString();
    if (mode == KestUnifiedTitlebarMode::unifiedHeader) {
        window->setProperty(kKestToolbarProperty, QString::fromLatin1(kKestToolbarIdentifier));
    } else if (marker == QLatin1String(kKestToolbarIdentifier)) {
        // Another toolbar (another marker) stays; only the kit's goes.
        window->setProperty(kKestToolbarProperty, QVariant());
    }
    kestInstallInitialFocusSinkIfNeeded(window);
}

KestUnifiedTitlebarMetrics kestMeasureTitlebarMetrics(QQuickWindow* window, const QList<QQuickItem*>& buttons,
                                                      double fullscreenLeading, double gap) {
    const bool fullScreen = window && (window->windowStates() & Qt::WindowFullScreen);
    QList<QRectF> rects;
    // Full screen needs no rectangles, as measure ignores them there.
    if (!fullScreen) {
        for (QQuickItem* button : buttons) {
            // Null entries stand for buttons already destroyed. isVisible also covers hidden
            // ancestors, so a button inside a hidden header takes no room.
            if (!button || !button->isVisible() || !button->parentItem() || button->window() != window) continue;
            // Scene coordinates include the offsets of the ancestors. The order of the list is
            // kept because the last rectangle sets the centre.
            rects << button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        }
    }
    return KestUnifiedTitlebarMetrics::measure(rects, fullScreen, fullscreenLeading, gap);
}

// Returns the computed minimum even when there is no window to apply it to. Preferred 1100 × 700
// on an available 1440 × 900 stays as it is; with expansion on, a 900 × 800 window then grows to
// 1100 × 800, as each axis only ever grows.
QSizeF kestApplyDesktopMinimumSize(QWindow* window, double preferredMinWidth, double preferredMinHeight,
                                   bool expandCurrentFrameIfSmaller) {
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSizeF visible = screen ? QSizeF(screen->availableGeometry().size()) : QSizeF(1440, 900);
    const QSizeF minimum = KestDesktopWindowSizing::resolveMinimumSize(preferredMinWidth, preferredMinHeight,
                                                                       visible.width(), visible.height());
    if (!window || !std::isfinite(minimum.width()) || !std::isfinite(minimum.height())) return minimum;
    // Rounded up, so the whole-pixel minimum is never below the computed one.
    const QSize whole(int(std::ceil(minimum.width())), int(std::ceil(minimum.height())));
    window->setMinimumSize(whole);
    if (expandCurrentFrameIfSmaller && (window->width() < whole.width() || window->height() < whole.height()))
        window->resize(std::max(window->width(), whole.width()), std::max(window->height(), whole.height()));
    return minimum;
}

// --- drag area ---

namespace {
// One source shared by the drag areas, returned by reference so that the setter can replace it.
std::function<std::optional<QString>()>& doubleClickSource() {
    static std::function<std::optional<QString>()> source = [] {
        return KestDesktopSettings::titlebarDoubleClickAction();
    };
    return source;
}
}  // namespace

KestWindowDragArea::KestWindowDragArea(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void KestWindowDragArea::setDoubleClickPreferenceSource(std::function<std::optional<QString>()> source) {
    // An empty function restores the desktop setting, so the stored source can be called without a
    // check.
    doubleClickSource() = source ? std::move(source) : [] { return KestDesktopSettings::titlebarDoubleClickAction(); };
}

KestTitlebarDoubleClick KestWindowDragArea::doubleClickAction() {
    // The source is asked at each call and nothing is kept here. A source without an answer counts
    // as maximise.
    return kestTitlebarDoubleClick(doubleClickSource()().value_or(QStringLiteral("toggle-maximize")));
}

void KestWindowDragArea::mousePressEvent(QMouseEvent* event) {
    if (!window()) {
        event->ignore();
        return;
    }
    // The system move starts at once: the window manager then owns the pointer until release. The double
    // click still arrives, as the press that follows is delivered as one.
    window()->startSystemMove();
    event->accept();
}

void KestWindowDragArea::mouseDoubleClickEvent(QMouseEvent* event) {
    QQuickWindow* w = window();
    if (!w) {
        event->ignore();
        return;
    }
    switch (doubleClickAction()) {
        case KestTitlebarDoubleClick::toggleMaximize:
            if (w->windowStates() & Qt::WindowMaximized)
                w->showNormal();
            else
                w->showMaximized();
            break;
        case KestTitlebarDoubleClick::minimize:
            w->showMinimized();
            break;
        case KestTitlebarDoubleClick::none:
            break;
    }
    // Accepted for `none` as well, so the double click does not go on to an item behind the
    // header.
    event->accept();
}

// --- observer ---

KestTitlebarObserver::KestTitlebarObserver(QObject* parent) : QObject(parent) {}

KestTitlebarObserver::~KestTitlebarObserver() {
    clearObservers();
}

// Three cases: the same window is only measured again, null lets go of the current window, and
// another window replaces it and starts a new focus episode.
void KestTitlebarObserver::attach(QQuickWindow* window) {
    if (window && window == window_) {
        reportCurrentMetrics();
        return;
    }
    if (!window) {
        if (window_) {
            clearObservers();
            window_ = nullptr;
            hasClearedInitialFocus_ = false;
        }
        return;
    }
    // The old window's connections go first, or its signals would keep posting reports that
    // measure the new one.
    clearObservers();
    window_ = window;
    hasClearedInitialFocus_ = false;
    // Configured here only: a later change of mode applies to the next window attached.
    kestConfigureUnifiedTitlebar(window, mode);
    connections_ << connect(window, &QWindow::windowStateChanged, this, &KestTitlebarObserver::scheduleReport);
    connections_ << connect(window, &QWindow::widthChanged, this, &KestTitlebarObserver::scheduleReport);
    connections_ << connect(window, &QWindow::heightChanged, this, &KestTitlebarObserver::scheduleReport);
    // Queued, so the focus is looked at after the activation has been handled.
    connections_ << connect(window, &QWindow::activeChanged, this, [this] {
        QMetaObject::invokeMethod(this, &KestTitlebarObserver::clearSpuriousInitialFocusIfNeeded, Qt::QueuedConnection);
    });
    // Hiding the window is its closing here: the next showing starts a new focus episode.
    connections_ << connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            QMetaObject::invokeMethod(
                this, [this] { hasClearedInitialFocus_ = false; }, Qt::QueuedConnection);
    });
    // Reports at once so the listener has values early. The queued round below measures again
    // after the current layout work and handles a window that was already active when attached.
    reportCurrentMetrics();
    QMetaObject::invokeMethod(
        this,
        [this] {
            reportCurrentMetrics();
            clearSpuriousInitialFocusIfNeeded();
        },
        Qt::QueuedConnection);
}

// Calls are not merged: a resize that changes width and height posts two reports, and the second
// normally ends at the equality check. A posted call is dropped if the observer is destroyed
// first.
void KestTitlebarObserver::scheduleReport() {
    QMetaObject::invokeMethod(this, &KestTitlebarObserver::reportCurrentMetrics, Qt::QueuedConnection);
}

void KestTitlebarObserver::reportCurrentMetrics() {
    if (!window_) return;
    const KestUnifiedTitlebarMetrics metrics = kestMeasureTitlebarMetrics(
        window_, buttons ? buttons() : QList<QQuickItem*>{}, fullscreenLeading, trafficLightGap);
    if (lastReported_ && *lastReported_ == metrics) return;
    // Stored before the callback, so a listener that triggers another report with equal metrics
    // stops at the check above instead of recursing.
    lastReported_ = metrics;
    if (onMetricsChange) onMetricsChange(metrics);
}

void KestTitlebarObserver::clearSpuriousInitialFocusIfNeeded() {
    if (hasClearedInitialFocus_ || !window_ || !window_->isActive()) return;
    // Set before the checks below, so a text field that keeps its focus also uses up the episode.
    hasClearedInitialFocus_ = true;
    KestInitialFocusSink* sink = kestInstallInitialFocusSinkIfNeeded(window_);
    if (!sink) return;
    // The test below goes by class name because the text item classes are not in Qt's public
    // headers; types derived from them match too.
    QQuickItem* holder = window_->activeFocusItem();
    if (holder == sink) return;
    // A text field being edited keeps its focus; anything else (a button, a list) gives it up to the sink.
    if (holder && (holder->inherits("QQuickTextInput") || holder->inherits("QQuickTextEdit"))) return;
    sink->forceActiveFocus(Qt::OtherFocusReason);
}

// Calls already posted are not withdrawn; they look at `window_` when they run.
void KestTitlebarObserver::clearObservers() {
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
}

// --- the window item ---

KestUnifiedTitlebarWindow::KestUnifiedTitlebarWindow(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    // Destroyed buttons come through as null and are left out when measuring.
    observer_.buttons = [this] {
        QList<QQuickItem*> out;
        for (const QPointer<QQuickItem>& b : buttons_)
            out << b.data();
        return out;
    };
    observer_.onMetricsChange = [this](const KestUnifiedTitlebarMetrics& metrics) { store(metrics); };
}

void KestUnifiedTitlebarWindow::store(const KestUnifiedTitlebarMetrics& metrics) {
    // The observer compares with its last report, this with what the item holds, so a first report
    // equal to the held values emits nothing.
    if (metrics == metrics_) return;
    metrics_ = metrics;
    ++publishCount_;
    Q_EMIT metricsChanged();
}

void KestUnifiedTitlebarWindow::setMode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    copyConfig();
}

void KestUnifiedTitlebarWindow::setFullscreenLeading(double value) {
    // The value is kept in the observer, and copyConfig then measures with it.
    observer_.fullscreenLeading = value;
    copyConfig();
}

void KestUnifiedTitlebarWindow::setTrafficLightGap(double value) {
    observer_.trafficLightGap = value;
    copyConfig();
}

void KestUnifiedTitlebarWindow::copyConfig() {
    // The mode must be in place before attach, which reads it when it configures a new window. An
    // item outside a window passes null, which detaches the observer.
    observer_.mode = mode_ == Mode::UnifiedHeader ? KestUnifiedTitlebarMode::unifiedHeader
                                                  : KestUnifiedTitlebarMode::fullHeightSidebar;
    Q_EMIT configChanged();
    observer_.attach(window());
}

QList<QQuickItem*> KestUnifiedTitlebarWindow::windowButtons() const {
    QList<QQuickItem*> out;
    for (const QPointer<QQuickItem>& b : buttons_)
        out << b.data();
    return out;
}

void KestUnifiedTitlebarWindow::setWindowButtons(const QList<QQuickItem*>& buttons) {
    // Old buttons are disconnected first, or they would go on causing reports after being
    // replaced. A null entry keeps its place in the list but gets no connections.
    for (const auto& c : buttonConnections_)
        disconnect(c);
    buttonConnections_.clear();
    buttons_.clear();
    for (QQuickItem* button : buttons) {
        buttons_ << QPointer<QQuickItem>(button);
        if (!button) continue;
        // A button that moves, resizes or hides is a layout pass of the header: measure again.
        for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                            &QQuickItem::heightChanged, &QQuickItem::visibleChanged})
            buttonConnections_ << connect(button, signal, &observer_, &KestTitlebarObserver::scheduleReport);
    }
    Q_EMIT windowButtonsChanged();
    observer_.scheduleReport();
}

void KestUnifiedTitlebarWindow::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // Leaving a scene gives a null window, which detaches the observer.
    if (change == ItemSceneChange) observer_.attach(data.window);
}

QVariantMap KestUnifiedTitlebarWindow::headerBarLayout(double contentHeight, double minHeight, double trailingPadding,
                                                       double verticalPadding) const {
    // Uses the metrics stored last, so the map is a snapshot that a caller must ask for again
    // after metricsChanged.
    const KestHeaderBarLayout layout =
        kestHeaderBarLayout(metrics_, contentHeight, minHeight, trailingPadding, verticalPadding);
    return {{QStringLiteral("leadingPadding"), layout.leadingPadding},
            {QStringLiteral("trailingPadding"), layout.trailingPadding},
            {QStringLiteral("verticalPadding"), layout.verticalPadding},
            {QStringLiteral("height"), layout.height}};
}

double KestUnifiedTitlebarWindow::sidebarTopPadding(double extraTop) const {
    // With a stored clearance of 37, an extra 8 gives 45.
    return kestSidebarTopPadding(metrics_, extraTop);
}
