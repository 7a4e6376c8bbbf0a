#include "KestKit/UI/FocusState.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace FocusState {

namespace {
// TextField and TextArea derive from these two; a plain Text label takes no focus at all.
bool isTextItem(const QObject* object) {
    return object && (object->inherits("QQuickTextInput") || object->inherits("QQuickTextEdit"));
}
}  // namespace

QObject* focusedTextItem() {
    QObject* focus = QGuiApplication::focusObject();
    return isTextItem(focus) ? focus : nullptr;
}

bool isReadOnlyText(const QObject* object) {
    return isTextItem(object) && object->property("readOnly").toBool();
}

TextFocus textFocusOf(const QObject* item) {
    if (!item) return {};
    return {true, item->property("readOnly").toBool(), !item->property("selectedText").toString().isEmpty()};
}

QObject* focusedTextField() {
    QObject* item = focusedTextItem();
    return item && !isReadOnlyText(item) ? item : nullptr;
}

bool popupOrModalOpen(const QQuickWindow* window) {
    if (QGuiApplication::modalWindow()) return true;
    if (!window) return false;
    // Qt Quick Controls place every open popup as a child item of the window's overlay, a child of the content
    // item that stays above the content; the item's object parent is its popup. A tooltip is no popup the keys
    // belong to: it shows under a resting pointer and takes no input.
    const QQuickItem* content = window->contentItem();
    if (!content) return false;
    for (const QQuickItem* child : content->childItems()) {
        if (!child->inherits("QQuickOverlay")) continue;
        for (const QQuickItem* popup : child->childItems())
            if (popup->isVisible() && !(popup->parent() && popup->parent()->inherits("QQuickToolTip"))) return true;
    }
    return false;
}

}  // namespace FocusState
