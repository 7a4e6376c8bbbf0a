import QtQuick
import QtQuick.Controls
import KestKit.Design

// A 30 × 30 icon button of the filmstrip with its tooltip; never disabled.
Rectangle {
    id: button
    property string symbolName
    property color tint: Tokens.textPrimary
    property string helpText
    signal clicked()

    width: 30
    height: 30
    radius: 7
    color: Qt.rgba(1, 1, 1, 0.07)
    border.color: Qt.rgba(1, 1, 1, 0.12)
    border.width: 0.75

    Text {
        anchors.centerIn: parent
        text: Tokens.symbol(button.symbolName)
        font.family: Tokens.symbolFontFamily
        font.pixelSize: 15
        color: button.tint
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.clicked() }
    ToolTip.visible: hover.hovered && button.helpText.length > 0
    ToolTip.text: button.helpText
    ToolTip.delay: 600
}
