#pragma once
// Small tool windows that float above the application, and a region the user drags out of its window:
//
// - `KestFloatingPanelController` shows a Qt Quick item in a frameless tool window that stays on top,
//   positioned at an anchor or centred under the pointer, and hides it on Escape, on request or (if asked)
//   when the panel stops being the active window;
// - `KestDraggableFloatingPanel` moves when its background is dragged past 4 px (with a closed-hand
//   cursor), leaves text fields, sliders and scroll bars working, and cancels the content's grab when a drag
//   starts, so the control under the press never sees a click;
// - `KestTearOffDragRegion` (QML `TearOffDragRegion`) reports when a drag leaves or re-enters its window
//   (grown by 4 px) and where it was released outside.
//
// Window positions are set with QWindow::setPosition, which X11 (xcb) honours; Wayland compositors place
// windows themselves, so there the panels appear where the compositor puts them. No haptics here.
// Coordinates are logical pixels, y downwards. Main thread only.
#include <QtQml/qqmlregistration.h>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

// The top-left corner of a panel centred on a screen's available area, 40 px above the centre but never
// closer than 24 px to its bottom edge.
QPointF kestCentredPanelOrigin(const QRectF& availableGeometry, QSizeF panelSize);
// A pointer lies outside the window when it is not within the window's frame grown by 4 px on every side.
bool kestTearOffIsOutside(const QRectF& windowFrame, QPointF screenPoint);

// The draggable panel's tracking, apart from any window: idle → watching (press on a spot that is no
// interactive control) → dragging (past 4 px) → idle.
class KestPanelDragTracker {
public:
    static constexpr double kThreshold = 4;

    struct Move {
        bool passOn = true;             // the content still receives the event
        bool began = false;             // the drag started with this move
        std::optional<QPointF> origin;  // the panel's new top-left corner
    };
    struct Release {
        bool passOn = true;
        std::optional<QPointF> endedAt;  // the drag's final origin
    };

    // Returns true when the press starts watching (the press itself is always passed on).
    bool press(bool onInteractiveControl, QPointF screenPoint, QPointF windowOrigin);
    Move move(QPointF screenPoint);
    Release release();
    // Escape, losing the active state, hiding: back to idle; true when a drag had started.
    bool reset();

    bool watching() const { return watching_; }
    bool dragging() const { return dragging_; }

private:
    bool watching_ = false;
    bool dragging_ = false;
    QPointF startPoint_;
    QPointF startOrigin_;
};

// A frameless tool window that stays on top and takes the keyboard.
class KestFloatingPanelWindow : public QQuickWindow {
    Q_OBJECT
public:
    explicit KestFloatingPanelWindow(QWindow* parent = nullptr);
    std::function<void()> onEscapePressed;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class KestDraggableFloatingPanel : public KestFloatingPanelWindow {
    Q_OBJECT
public:
    explicit KestDraggableFloatingPanel(QWindow* parent = nullptr);

    std::function<void(QRectF)> onDragBegan;
    std::function<void(QRectF)> onDragMoved;
    std::function<void(QPointF)> onDragEnded;
    std::function<void()> onDragCancelled;
    std::function<QPointF()> screenMouseLocationProvider;

    const KestPanelDragTracker& tracker() const { return tracker_; }
    // An item that handles drags itself: text fields, sliders, scroll bars, or any item whose
    // `kestTracksDrag` property is true (or one inside it).
    static bool isInteractiveControlThatTracksDrag(QQuickItem* item);
    void resetDragState(bool notifyCancelled);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void popCursor();
    KestPanelDragTracker tracker_;
    bool pushedCursor_ = false;
};

class KestFloatingPanelController : public QObject {
    Q_OBJECT
public:
    using ContentFactory = std::function<QQuickItem*()>;

    KestFloatingPanelController(QSizeF size, bool dismissOnResignKey, std::function<void()> onDismiss,
                                QObject* parent = nullptr);
    ~KestFloatingPanelController() override;

    bool isVisible() const;
    // New content each time, the size applied, placed at the anchor (its top-left corner), else centred on
    // the screen under the pointer when asked, else where it was; then raised and activated.
    void show(bool centeredOnActiveScreen, std::optional<QRectF> anchorFrame, const ContentFactory& content);
    void toggle(bool centeredOnActiveScreen, std::optional<QRectF> anchorFrame, const ContentFactory& content);
    void hide();

    KestFloatingPanelWindow* panel() const { return panel_.get(); }
    // The pointer's screen position; tests replace it.
    std::function<QPointF()> pointerLocation;

private:
    KestFloatingPanelWindow* ensurePanel();

    QSizeF size_;
    bool dismissOnResignKey_;
    std::function<void()> onDismiss_;
    std::unique_ptr<KestFloatingPanelWindow> panel_;
};

class KestTearOffDragRegion : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TearOffDragRegion)
public:
    explicit KestTearOffDragRegion(QQuickItem* parent = nullptr);
    static constexpr double kStartDistance = 8;

Q_SIGNALS:
    void tearOffStateChanged(bool outside);
    void tearOffDropped(QPointF screenPoint);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void cleanup();
    bool tracking_ = false;
    bool outside_ = false;
    bool pushedCursor_ = false;
    QPointF startPoint_;
};
