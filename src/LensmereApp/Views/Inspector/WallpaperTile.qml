import QtQuick
import QtQuick.Shapes

// One wallpaper of the gradient frame: a rounded tile filled with the wallpaper's two colours from its top-left to
// its bottom-right corner, outlined in white while it is the chosen one. No text.
//   first, second: color   the gradient's two ends
//   selected:      bool
//   clicked()      signal
Item {
    id: tile
    property color first
    property color second
    property bool selected: false
    signal clicked()
    readonly property real r: 7
    implicitHeight: 30

    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: tile.width; y2: tile.height
                GradientStop { position: 0; color: tile.first }
                GradientStop { position: 1; color: tile.second }
            }
            startX: tile.r; startY: 0
            PathLine { x: tile.width - tile.r; y: 0 }
            PathArc { x: tile.width; y: tile.r; radiusX: tile.r; radiusY: tile.r }
            PathLine { x: tile.width; y: tile.height - tile.r }
            PathArc { x: tile.width - tile.r; y: tile.height; radiusX: tile.r; radiusY: tile.r }
            PathLine { x: tile.r; y: tile.height }
            PathArc { x: 0; y: tile.height - tile.r; radiusX: tile.r; radiusY: tile.r }
            PathLine { x: 0; y: tile.r }
            PathArc { x: tile.r; y: 0; radiusX: tile.r; radiusY: tile.r }
        }
    }
    Rectangle {
        objectName: "tileOutline"
        anchors.fill: parent
        radius: tile.r
        color: "transparent"
        border.width: 2.2
        border.color: tile.selected ? "white" : "transparent"
    }
    MouseArea {
        anchors.fill: parent
        onClicked: tile.clicked()
    }
}
