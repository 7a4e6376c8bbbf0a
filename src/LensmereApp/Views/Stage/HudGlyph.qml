import QtQuick
import KestKit.Design

// A symbol in a heads-up capsule, a plain button when something listens to `tapped`.
Text {
    id: glyph
    property string symbol
    signal tapped()
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    text: Tokens.symbol(symbol)
    font.family: Tokens.symbolFontFamily
    font.pixelSize: 15
    color: "white"
    TapHandler { onTapped: glyph.tapped() }
}
