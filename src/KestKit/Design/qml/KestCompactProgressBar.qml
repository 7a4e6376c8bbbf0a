import QtQuick
import KestKit.Design

// The thin capsule that shows how much of a spending cap is used: the track over the whole width and
// the fill in `tint`, never thinner than a sliver while anything is used.
Item {
    id: bar
    property real ratio: 0
    property color tint: Tokens.success

    implicitHeight: 5
    height: 5

    Rectangle {
        objectName: "compactProgressTrack"
        anchors.fill: parent
        radius: height / 2
        color: Tokens.surface2
    }
    Rectangle {
        objectName: "compactProgressFill"
        height: parent.height
        width: KestCreditsFormat.progressFillWidth(bar.ratio, bar.width)
        visible: width > 0
        radius: height / 2
        color: bar.tint
    }
}
