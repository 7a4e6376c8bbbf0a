/*
 * Shows floating tool windows, lets them be dragged by their content, and tracks a drag that pulls
 * something out of a window. `KestPanelDragTracker` is the pure state machine: the draggable panel
 * feeds it presses, moves and releases, and its answers decide whether an event reaches the
 * content or moves the window. `KestFloatingPanelController` creates one plain panel on first use,
 * then refills, places and hides it. `KestTearOffDragRegion` works independently, as an item
 * inside a window. Both drag classes push an application-wide override cursor and record it in
 * `pushedCursor_`, so each push is undone exactly once.
 */
#include "KestKit/UI/KestFloatingPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <cmath>

namespace {
// A size that is not a finite, non-negative number counts as 0: no rule here may hand NaN to a window.
double finiteLength(double value) {
    // A NaN fails `isfinite`, and infinities and negative values end up as 0 as well.
    return std::isfinite(value) && value > 0 ? value : 0;
}
QSizeF finiteSize(QSizeF size) {
    return {finiteLength(size.width()), finiteLength(size.height())};
}
}  // namespace

QPointF kestCentredPanelOrigin(const QRectF& available, QSizeF size) {
    size = finiteSize(size);
    const double x = available.center().x() - size.width() / 2;
    // 40 above the centre, but the bottom edge stays 24 inside the available area.
    const double y = std::min(available.center().y() - size.height() / 2 - 40, available.bottom() - 24 - size.height());
    return {x, y};
}

bool kestTearOffIsOutside(const QRectF& frame, QPointF point) {
    // The margin of 4 on each side keeps the state from flickering at the border. For a frame from
    // 0 to 100, x = 103 still counts as inside and 105 as outside.
    return !frame.adjusted(-4, -4, 4, 4).contains(point);
}

// --- tracker ---

bool KestPanelDragTracker::press(bool onInteractiveControl, QPointF screenPoint, QPointF windowOrigin) {
    watching_ = false;
    dragging_ = false;
    if (onInteractiveControl) return false;
    watching_ = true;
    startPoint_ = screenPoint;
    startOrigin_ = windowOrigin;
    return true;
}

// Until the threshold is reached the returned `Move` is left at its defaults, and the caller
// passes the event on to the content. `began` is set on exactly one move per drag.
KestPanelDragTracker::Move KestPanelDragTracker::move(QPointF screenPoint) {
    Move out;
    if (!watching_) return out;
    const QPointF delta = screenPoint - startPoint_;
    if (dragging_) {
        out.passOn = false;
        // Computed from the press, not from the previous move, so rounding the window position
        // cannot add up. With a press at (500, 300), a window at (100, 50) and the pointer now at
        // (520, 310), the origin is (120, 60).
        out.origin = startOrigin_ + delta;
        return out;
    }
    if (std::hypot(delta.x(), delta.y()) < kThreshold) return out;
    dragging_ = true;
    out.passOn = false;
    out.began = true;
    // The distance covered below the threshold is included, so the window catches up with the
    // pointer on this first move.
    out.origin = startOrigin_ + delta;
    return out;
}

KestPanelDragTracker::Release KestPanelDragTracker::release() {
    Release out;
    if (dragging_) {
        out.passOn = false;
        out.endedAt = startOrigin_;  // replaced by the caller with the window's position
    }
    watching_ = false;
    dragging_ = false;
    return out;
}

// Drops the drag without an end position and tells whether one was really under way, so the caller
// can report a cancel only then.
bool KestPanelDragTracker::reset() {
    const bool had = dragging_;
    watching_ = false;
    dragging_ = false;
    return had;
}

// --- panel windows ---

KestFloatingPanelWindow::KestFloatingPanelWindow(QWindow* parent) : QQuickWindow(parent) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setColor(Qt::transparent);
}

void KestFloatingPanelWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape ends here: it goes no further.
        if (onEscapePressed) onEscapePressed();
        event->accept();
        return;
    }
    QQuickWindow::keyPressEvent(event);
}

KestDraggableFloatingPanel::KestDraggableFloatingPanel(QWindow* parent) : KestFloatingPanelWindow(parent) {
    screenMouseLocationProvider = [] { return QPointF(QCursor::pos()); };
    // Losing activation or visibility can mean that the release never arrives. Hiding may trigger
    // both handlers, but the second finds no drag left, so the cancel is reported once.
    connect(this, &QWindow::activeChanged, this, [this] {
        if (!isActive()) resetDragState(true);
    });
    connect(this, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) resetDragState(true);
    });
}

bool KestDraggableFloatingPanel::isInteractiveControlThatTracksDrag(QQuickItem* item) {
    // Walks up from the hit item, because the press usually lands on an inner part of a control.
    // Null gives false, so empty panel area can be dragged. Controls are matched by class name,
    // derived classes included; other items opt out of dragging by setting `kestTracksDrag`.
    // Buttons are not listed, so a press on one can become a drag.
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickTextInput") || at->inherits("QQuickTextEdit") || at->inherits("QQuickSlider") ||
            at->inherits("QQuickScrollBar") || at->inherits("QQuickRangeSlider") || at->inherits("QQuickDial"))
            return true;
        if (at->property("kestTracksDrag").toBool()) return true;
    }
    return false;
}

// Override cursors form a stack shared by the whole application; restoring without having pushed
// would remove someone else's.
void KestDraggableFloatingPanel::popCursor() {
    if (!pushedCursor_) return;
    QGuiApplication::restoreOverrideCursor();
    pushedCursor_ = false;
}

void KestDraggableFloatingPanel::resetDragState(bool notifyCancelled) {
    const bool hadStarted = tracker_.reset();
    popCursor();
    // Called last, when tracker and cursor are already reset, so the callback may start something
    // new.
    if (notifyCancelled && hadStarted && onDragCancelled) onDragCancelled();
}

void KestDraggableFloatingPanel::keyPressEvent(QKeyEvent* event) {
    // The drag is cancelled before the base class runs `onEscapePressed`, so the cancel is
    // reported ahead of whatever that callback does.
    if (event->key() == Qt::Key_Escape) resetDragState(true);
    KestFloatingPanelWindow::keyPressEvent(event);
}

bool KestDraggableFloatingPanel::event(QEvent* event) {
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return KestFloatingPanelWindow::event(event);
    // A move event carries no single button, so the held buttons are tested instead.
    const bool left = event->type() == QEvent::MouseMove ? bool(mouse->buttons() & Qt::LeftButton)
                                                         : mouse->button() == Qt::LeftButton;
    if (!left) return KestFloatingPanelWindow::event(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            popCursor();
            QQuickItem* hit = nullptr;
            // Descends to the deepest item under the pointer, mapping the point into each level's
            // own coordinates because `childAt` expects those.
            for (QQuickItem* at = contentItem(); at;) {
                QQuickItem* child = at->childAt(at->mapFromScene(mouse->scenePosition()).x(),
                                                at->mapFromScene(mouse->scenePosition()).y());
                if (!child) break;
                hit = at = child;
            }
            // Screen coordinates are needed here: a position relative to the window would shift
            // each time the drag moves the window.
            tracker_.press(isInteractiveControlThatTracksDrag(hit), screenMouseLocationProvider(), QPointF(position()));
            // The press is always passed on, since only a later move can tell a drag from a click.
            return KestFloatingPanelWindow::event(event);
        }
        case QEvent::MouseMove: {
            const KestPanelDragTracker::Move move = tracker_.move(screenMouseLocationProvider());
            if (move.passOn) return KestFloatingPanelWindow::event(event);
            // Moved before `frame` is built, so the callbacks receive the new position. The first
            // move of a drag reports both `onDragBegan` and `onDragMoved`.
            setPosition(move.origin->toPoint());
            const QRectF frame{QPointF(position()), QSizeF(size())};
            if (move.began) {
                if (!pushedCursor_) {
                    QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
                    pushedCursor_ = true;
                }
                // The control that took the press loses its grab (a cancel, not a release): it ends its
                // tracking without acting, and the content sees no more of this drag.
                for (const QEventPoint& point : mouse->points()) {
                    mouse->setExclusiveGrabber(point, nullptr);
                    mouse->clearPassiveGrabbers(point);
                }
                if (onDragBegan) onDragBegan(frame);
            }
            if (onDragMoved) onDragMoved(frame);
            event->accept();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const KestPanelDragTracker::Release release = tracker_.release();
            // A release without a drag belongs to the content and completes its click; after a
            // drag it is consumed.
            if (release.passOn) return KestFloatingPanelWindow::event(event);
            popCursor();
            if (onDragEnded) onDragEnded(QPointF(position()));
            event->accept();
            return true;
        }
        default:
            return KestFloatingPanelWindow::event(event);
    }
}

// --- controller ---

KestFloatingPanelController::KestFloatingPanelController(QSizeF size, bool dismissOnResignKey,
                                                         std::function<void()> onDismiss, QObject* parent)
    : QObject(parent),
      size_(finiteSize(size)),
      dismissOnResignKey_(dismissOnResignKey),
      onDismiss_(std::move(onDismiss)) {
    pointerLocation = [] { return QPointF(QCursor::pos()); };
}

KestFloatingPanelController::~KestFloatingPanelController() = default;

bool KestFloatingPanelController::isVisible() const {
    return panel_ && panel_->isVisible();
}

KestFloatingPanelWindow* KestFloatingPanelController::ensurePanel() {
    if (panel_) return panel_.get();
    panel_ = std::make_unique<KestFloatingPanelWindow>();
    // The callback lives in the panel, so it checks that the controller still exists before using
    // it.
    QPointer<KestFloatingPanelController> self(this);
    panel_->onEscapePressed = [self] {
        if (!self) return;
        self->panel_->hide();
        if (self->onDismiss_) self->onDismiss_();
    };
    connect(panel_.get(), &QWindow::activeChanged, this, [this] {
        // Hiding a panel also deactivates it. The visibility test keeps that from calling `hide`
        // again and running `onDismiss_` twice.
        if (dismissOnResignKey_ && panel_ && panel_->isVisible() && !panel_->isActive()) hide();
    });
    return panel_.get();
}

// An anchor frame takes precedence over centring; with neither, the panel stays where it was. The
// panel is sized and placed before it is shown, so it does not appear in one spot and jump to
// another.
void KestFloatingPanelController::show(bool centeredOnActiveScreen, std::optional<QRectF> anchorFrame,
                                       const ContentFactory& content) {
    KestFloatingPanelWindow* panel = ensurePanel();
    // New content every time: the previous content item goes.
    for (QQuickItem* old : panel->contentItem()->childItems()) {
        // Only the item tagged by an earlier `show` is removed. Deletion is deferred because this
        // call may come from one of that item's own event handlers.
        if (old->objectName() == QLatin1String("kestPanelContent")) old->deleteLater();
    }
    if (QQuickItem* item = content ? content() : nullptr) {
        item->setObjectName(QStringLiteral("kestPanelContent"));
        item->setParentItem(panel->contentItem());
        item->setSize(size_);
    }
    // Rounded up so that a fractional size, such as 300.2 giving 301, does not clip the content.
    panel->resize(QSize(int(std::ceil(size_.width())), int(std::ceil(size_.height()))));
    if (anchorFrame) {
        panel->setPosition(anchorFrame->topLeft().toPoint());
    } else if (centeredOnActiveScreen) {
        const QPointF pointer = pointerLocation ? pointerLocation() : QPointF();
        QScreen* chosen = nullptr;
        for (QScreen* screen : QGuiApplication::screens()) {
            // The full geometry finds the screen, so a pointer over a desktop bar still counts;
            // placement below uses the available area without such bars.
            if (screen->geometry().contains(pointer.toPoint())) {
                chosen = screen;
                break;
            }
        }
        if (!chosen) chosen = QGuiApplication::primaryScreen();
        if (!chosen && !QGuiApplication::screens().isEmpty()) chosen = QGuiApplication::screens().first();
        if (chosen) panel->setPosition(kestCentredPanelOrigin(chosen->availableGeometry(), size_).toPoint());
    }
    panel->show();
    panel->raise();
    // The panel needs activation to receive Escape, and `activeChanged` can report a loss only
    // after it was active.
    panel->requestActivate();
}

void KestFloatingPanelController::toggle(bool centeredOnActiveScreen, std::optional<QRectF> anchorFrame,
                                         const ContentFactory& content) {
    if (isVisible())
        hide();
    else
        show(centeredOnActiveScreen, anchorFrame, content);
}

void KestFloatingPanelController::hide() {
    if (panel_) panel_->hide();
    // Runs on every call, even if no panel was ever created.
    if (onDismiss_) onDismiss_();
}

// --- tear-off region ---

KestTearOffDragRegion::KestTearOffDragRegion(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::OpenHandCursor);
}

void KestTearOffDragRegion::mousePressEvent(QMouseEvent* event) {
    tracking_ = true;
    outside_ = false;
    startPoint_ = event->globalPosition();
    // Accepting the press makes this item the grabber; without that the moves and the release
    // would not come here.
    event->accept();
}

void KestTearOffDragRegion::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_ || !window()) return;
    const QPointF at = event->globalPosition();
    // Measured from the press each time, so small movements of a click neither change the cursor
    // nor emit a signal.
    if (std::hypot(at.x() - startPoint_.x(), at.y() - startPoint_.y()) < kStartDistance) return;
    if (!pushedCursor_) {
        QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
        pushedCursor_ = true;
    }
    const bool outside = kestTearOffIsOutside(QRectF(window()->frameGeometry()), at);
    // Signals only a crossing of the border, not every move on one side of it.
    if (outside == outside_) return;
    outside_ = outside;
    Q_EMIT tearOffStateChanged(outside);
}

void KestTearOffDragRegion::mouseReleaseEvent(QMouseEvent* event) {
    if (!tracking_) return;
    // Saved first because `cleanup` clears the flag. Listeners therefore get
    // `tearOffStateChanged(false)` before `tearOffDropped`.
    const bool wasOutside = outside_;
    const QPointF at = event->globalPosition();
    cleanup();
    if (wasOutside) Q_EMIT tearOffDropped(at);
}

void KestTearOffDragRegion::mouseUngrabEvent() {
    // A lost grab ends the drag without a drop. After a normal release `tracking_` is already
    // false, so nothing is repeated.
    if (tracking_) cleanup();
}

void KestTearOffDragRegion::cleanup() {
    tracking_ = false;
    if (outside_) {
        outside_ = false;
        Q_EMIT tearOffStateChanged(false);
    }
    if (pushedCursor_) {
        QGuiApplication::restoreOverrideCursor();
        pushedCursor_ = false;
    }
}
