import QtQuick
import KestKit.Design

// The header's count capsule: semibold caption text in the accent colour on an accent fill at 16 %.
Rectangle {
    id: capsule
    property alias text: label.text
    readonly property color accent: Tokens.accentColor("deepIndigo")

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(accent.r, accent.g, accent.b, 0.16)
    Text {
        id: label
        anchors.centerIn: parent
        color: capsule.accent
        font.family: Tokens.fontFamily
        font.pixelSize: Tokens.caption
        font.weight: Font.DemiBold
    }
}
