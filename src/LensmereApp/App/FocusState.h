#pragma once
// What the window's focus says about where keys belong: whether typing goes to a text field (then Copy, Paste,
// Undo and Redo act on its text and no single-key shortcut fires), and whether a popup, menu or modal dialog is
// open over a window (then the image keys pass on to it).
// Main thread only.
class QObject;
class QQuickWindow;

namespace FocusState {

// The focused text input or text editor of the application, or none.
QObject* focusedTextField();
// A popup (menu, sheet, dialog) of the window's overlay is visible, or a modal window is open.
bool popupOrModalOpen(const QQuickWindow* window);

}  // namespace FocusState
