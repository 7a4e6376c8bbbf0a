/*
 * Builds one QPalette from fixed dark colours and flattens a palette into a map from role name to
 * colour. dark() gives each role it sets one colour for every state, then overrides three text
 * roles for the disabled state. colours() reads back only the active group, so those disabled
 * overrides stay in the palette and are absent from the map.
 */
#include "LensmereApp/Views/Shell/WindowPalette.h"

#include <QColor>

namespace WindowPalette {

QPalette dark() {
    QPalette palette;
    const QColor window(0x1c, 0x1d, 0x24), base(0x15, 0x16, 0x1c), text(0xec, 0xee, 0xf4), accent(0x5b, 0x6c, 0xf9);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x2a, 0x2c, 0x36));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8d, 0x99));
    palette.setColor(QPalette::Light, QColor(0x3a, 0x3c, 0x48));
    palette.setColor(QPalette::Midlight, QColor(0x30, 0x32, 0x3d));
    palette.setColor(QPalette::Mid, QColor(0x26, 0x28, 0x31));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x11, 0x15));
    palette.setColor(QPalette::Shadow, Qt::black);
    // These must follow the calls without a group: those write active, inactive and disabled
    // alike, and would replace a disabled colour set earlier.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6c, 0x6f, 0x7a));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6c, 0x6f, 0x7a));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6c, 0x6f, 0x7a));
    return palette;
}

QVariantMap colours(const QPalette& palette) {
    // Only roles in this table reach the map, so a role added to dark() needs its own row here
    // before QML can read it.
    static constexpr std::pair<const char*, QPalette::ColorRole> kRoles[] = {
        {"window", QPalette::Window},
        {"windowText", QPalette::WindowText},
        {"base", QPalette::Base},
        {"alternateBase", QPalette::AlternateBase},
        {"text", QPalette::Text},
        {"button", QPalette::Button},
        {"buttonText", QPalette::ButtonText},
        {"brightText", QPalette::BrightText},
        {"highlight", QPalette::Highlight},
        {"highlightedText", QPalette::HighlightedText},
        {"toolTipBase", QPalette::ToolTipBase},
        {"toolTipText", QPalette::ToolTipText},
        {"placeholderText", QPalette::PlaceholderText},
        {"light", QPalette::Light},
        {"midlight", QPalette::Midlight},
        {"mid", QPalette::Mid},
        {"dark", QPalette::Dark},
        {"shadow", QPalette::Shadow},
    };
    QVariantMap out;
    // The group is named because color(role) alone answers for whichever group the palette has
    // current.
    for (const auto& [name, role] : kRoles)
        out.insert(QString::fromLatin1(name), palette.color(QPalette::Active, role));
    return out;
}

}  // namespace WindowPalette
