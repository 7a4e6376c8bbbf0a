import QtQuick
import KestKit.Design

// The crop overlay over the whole displayed image: dimmed bands, the frame with its thirds, the move drag inside
// the frame and the eight handles. The delegates are fixed (four bands, eight handles) so a drag keeps its grab
// while the rectangle it edits is rewritten.
Item {
    id: overlay
    required property var stage
    readonly property rect frame: stage.cropFrame

    Repeater {
        model: 4
        delegate: Rectangle {
            required property int index
            readonly property rect band: overlay.stage.cropBands[index] || Qt.rect(0, 0, 0, 0)
            x: band.x; y: band.y; width: band.width; height: band.height
            color: Qt.rgba(0, 0, 0, 0.54)
        }
    }

    Item {
        id: frameItem
        objectName: "cropFrame"
        x: overlay.frame.x; y: overlay.frame.y; width: overlay.frame.width; height: overlay.frame.height
        // The outline is centred on the rectangle's edge.
        Rectangle { x: -1; y: -1; width: parent.width + 2; height: parent.height + 2; color: "transparent"; border.color: "white"; border.width: 2 }
        Repeater {
            model: 2
            delegate: Item {
                required property int index
                Rectangle { x: frameItem.width * (index + 1) / 3 - 0.4; width: 0.8; height: frameItem.height; color: Qt.rgba(1, 1, 1, 0.45) }
                Rectangle { y: frameItem.height * (index + 1) / 3 - 0.4; height: 0.8; width: frameItem.width; color: Qt.rgba(1, 1, 1, 0.45) }
            }
        }
        MouseArea {
            anchors.fill: parent
            property bool moving: false
            onPressed: moving = false
            onPositionChanged: (mouse) => {
                const p = mapToItem(overlay, mouse.x, mouse.y)
                if (!moving) { moving = true; overlay.stage.cropDragStarted() }
                overlay.stage.cropMoved(p.x, p.y)
            }
        }
    }

    Repeater {
        model: 8
        delegate: Rectangle {
            required property int index
            readonly property var handle: overlay.stage.cropHandles[index] || ({ x: 0, y: 0, diameter: 12, kind: index })
            objectName: "cropHandle-" + index
            width: handle.diameter; height: handle.diameter; radius: handle.diameter / 2
            x: handle.x - width / 2; y: handle.y - height / 2
            color: "white"
            border.color: Tokens.accentViolet
            border.width: 2
            MouseArea {
                anchors.fill: parent
                onPressed: (mouse) => {
                    overlay.stage.cropDragStarted()
                    const p = mapToItem(overlay, mouse.x, mouse.y)
                    overlay.stage.cropResized(parent.index, p.x, p.y)
                }
                onPositionChanged: (mouse) => {
                    const p = mapToItem(overlay, mouse.x, mouse.y)
                    overlay.stage.cropResized(parent.index, p.x, p.y)
                }
            }
        }
    }
}
