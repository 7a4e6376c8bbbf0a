import QtQuick
import KestKit.Design

// The crop overlay over the whole displayed image: dimmed bands, the frame with its thirds, the move drag inside
// the frame and the eight handles. The delegates are fixed (four bands, eight handles) so a drag keeps its grab
// while the rectangle it edits is rewritten.
Item {
    id: overlay
    required property var stage
    readonly property rect frame: stage.cropFrame
    // Read once per change for all the delegates: each read of a list makes a new script array.
    readonly property var bands: stage.cropBands
    readonly property var handles: stage.cropHandles

    Repeater {
        model: 4
        delegate: Rectangle {
            required property int index
            readonly property rect band: overlay.bands[index] || Qt.rect(0, 0, 0, 0)
            // Edges on whole pixels, as the frame's, so bands and frame meet without a seam.
            x: Math.round(band.x); y: Math.round(band.y)
            width: Math.round(band.x + band.width) - x; height: Math.round(band.y + band.height) - y
            color: Qt.rgba(0, 0, 0, 0.54)
        }
    }

    Item {
        id: frameItem
        objectName: "cropFrame"
        // On whole pixels (the stage puts the image on whole pixels too): a line 0.8 wide between two pixels is
        // drawn by neither, and the thirds would vanish.
        x: Math.round(overlay.frame.x); y: Math.round(overlay.frame.y)
        width: Math.round(overlay.frame.x + overlay.frame.width) - x
        height: Math.round(overlay.frame.y + overlay.frame.height) - y
        // The outline is centred on the rectangle's edge.
        Rectangle { x: -1; y: -1; width: parent.width + 2; height: parent.height + 2; color: "transparent"; border.color: "white"; border.width: 2 }
        Repeater {
            model: 2
            delegate: Item {
                required property int index
                Rectangle { x: Math.round(frameItem.width * (index + 1) / 3); width: 1; height: frameItem.height; color: Qt.rgba(1, 1, 1, 0.45) }
                Rectangle { y: Math.round(frameItem.height * (index + 1) / 3); height: 1; width: frameItem.width; color: Qt.rgba(1, 1, 1, 0.45) }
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
            readonly property var handle: overlay.handles[index] || ({ x: 0, y: 0, diameter: 12, kind: index })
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
