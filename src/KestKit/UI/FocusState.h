#pragma once
// What the window's focus says about where keys belong: whether typing goes to a text field (then Copy, Paste,
// Undo and Redo act on its text and no single-key shortcut fires; a focused read-only text only keeps Copy of
// its selection), and whether a popup, menu or modal dialog is
// open over a window (then the image keys pass on to it).
// Main thread only.

class QObject;
class QQuickWindow;

namespace FocusState {

// What the edit commands need to know of the focused text item.
struct TextFocus {
    bool focused = false;
    bool readOnly = false;
    bool hasSelection = false;
};

// The focused text input or text editor of the application, read-only ones included, or none.
QObject* focusedTextItem();
// What the edit commands need to know of a text item (nothing focused for none).
TextFocus textFocusOf(const QObject* item);
// A text input or editor that takes no typing. Qt Quick hands a key's shortcut check to the focused item already
// accepted, and a read-only TextEdit leaves it so: it would keep every menu key from the window.
bool isReadOnlyText(const QObject* object);
// The focused text item that takes typing, or none: a read-only one (a selectable value) is no typing target.
QObject* focusedTextField();
// A popup (menu, sheet, dialog) of the window's overlay is visible, or a modal window is open. A tooltip does not
// count.
bool popupOrModalOpen(const QQuickWindow* window);

}  // namespace FocusState
