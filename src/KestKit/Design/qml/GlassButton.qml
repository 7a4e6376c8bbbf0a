import QtQuick
import KestKit.Design

// The glass secondary action: one line on a translucent fill with a hairline border, both stronger while
// `isActive` (at once, no animation); the whole button dims to 0.78 while pressed.
Item {
    id: button
    property alias text: label.text
    property bool isActive: false
    signal clicked()
    readonly property bool pressed: tap.pressed

    implicitWidth: label.implicitWidth + 22
    implicitHeight: label.implicitHeight + 12
    opacity: pressed ? 0.78 : 1

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: button.isActive ? Tokens.surface3 : Tokens.surface2
        border.color: button.isActive ? Tokens.borderStrong : Tokens.borderSubtle
        border.width: 1
    }
    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 22)
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Tokens.textPrimary
        font.family: Tokens.fontFamily
        font.pixelSize: 13  // 12.5: pixel sizes are whole
        font.weight: Font.Medium
    }
    TapHandler { id: tap; onTapped: button.clicked() }
}
