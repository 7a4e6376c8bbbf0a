#pragma once
// The window's one palette: dark whatever the desktop's appearance. The application gets it as its palette (the
// widget dialogs and the painted items read that), and the Qt Quick window binds its controls' palette to
// `colours`, the same roles by their QML names, since the Quick style keeps a palette of its own.
// Threading: plain values; any thread.
#include <QPalette>
#include <QVariantMap>

namespace WindowPalette {

QPalette dark();
// window, windowText, base, alternateBase, text, button, buttonText, brightText, highlight, highlightedText,
// toolTipBase, toolTipText, placeholderText, light, midlight, mid, dark, shadow: the active colours of `palette`.
QVariantMap colours(const QPalette& palette);

}  // namespace WindowPalette
