import QtQuick
import KestKit.Design

// The filled, light primary action: one line, white fill (0.82 while pressed), shrinking to 0.98 while
// pressed; the pressed change eases out over 0.12 s. The whole rounded rectangle takes the click.
Item {
    id: button
    property alias text: label.text
    signal clicked()
    readonly property bool pressed: tap.pressed

    implicitWidth: label.implicitWidth + 28
    implicitHeight: label.implicitHeight + 14
    scale: pressed ? 0.98 : 1
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: 9
        color: Qt.rgba(1, 1, 1, button.pressed ? 0.82 : 0.96)
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 28)
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Qt.rgba(0, 0, 0, 0.9)
        font.family: Tokens.fontFamily
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    TapHandler { id: tap; onTapped: button.clicked() }
}
