#pragma once
// The application's one event filter: the image keys and the modifier-plus-scroll zoom before any view or menu
// sees them, and drops of files anywhere on the main window.
//
// Keys: a ShortcutOverride for one of our keys is claimed (so no shortcut takes it), and the KeyPress that
// follows on the main window runs the action and is consumed; every other key continues unchanged. Keys act only
// while the main window has focus, no popup, menu or modal dialog is open and no text field has focus (a focused
// read-only text is none: it takes no typing, and the menu keys pass it by). Held arrow
// keys drop the repeats that waited in the queue while the last key's image loaded, so the picture follows a held
// key at the key's own rate and stays at most one load behind it.
// Scroll: Ctrl or Alt with the wheel over the main window zooms one step per event.
// Drops: every drag over the main window is accepted; a drop hands its local files to the opening operation once.
//
// Main thread only.
#include <QObject>
#include <QPointer>

class EditorViewModel;
class ShellController;
#include <QQuickWindow>
class QKeyEvent;

class AppEventFilter final : public QObject {
    Q_OBJECT
public:
    AppEventFilter(EditorViewModel* viewModel, ShellController* shell, QObject* parent = nullptr);

    // The window the keys and drops belong to.
    void setMainWindow(QQuickWindow* window) { window_ = window; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QObject* watched, QKeyEvent* event);
    bool mainWindowFocused() const;

    EditorViewModel* vm_;
    ShellController* shell_;
    QPointer<QQuickWindow> window_;
    // The last key that acted (its event time) and how long its action took.
    quint64 lastKeyTimestamp_ = 0;
    qint64 lastLoadNanoseconds_ = 0;
};
