import QtQuick

// A heads-up capsule: its items in a row, in white, on black of its own opacity. The capsule takes every press
// and double click on it, so none reaches the image beneath (a double click on "−" must not toggle actual size).
Rectangle {
    id: capsule
    default property alias items: row.data
    property real opacityOfBlack: 0.65
    property real hPadding: 12
    property real vPadding: 6
    property alias spacing: row.spacing
    width: row.implicitWidth + 2 * hPadding
    height: row.implicitHeight + 2 * vPadding
    radius: height / 2
    color: Qt.rgba(0, 0, 0, opacityOfBlack)
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
    Row { id: row; anchors.centerIn: parent }
}
