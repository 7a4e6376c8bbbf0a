#include "LensmereApp/App/FocusState.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace FocusState {

QObject* focusedTextField() {
    QObject* focus = QGuiApplication::focusObject();
    if (!focus) return nullptr;
    // TextField and TextArea derive from these two; a read-only label keeps no focus of this kind.
    return focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit") ? focus : nullptr;
}

bool popupOrModalOpen(const QQuickWindow* window) {
    if (QGuiApplication::modalWindow()) return true;
    if (!window) return false;
    // Qt Quick Controls place every open popup as a child item of the window's overlay, a child of the content
    // item that stays above the content.
    const QQuickItem* content = window->contentItem();
    if (!content) return false;
    for (const QQuickItem* child : content->childItems()) {
        if (!child->inherits("QQuickOverlay")) continue;
        for (const QQuickItem* popup : child->childItems())
            if (popup->isVisible()) return true;
    }
    return false;
}

}  // namespace FocusState
