import QtQuick
import Lensmere.Stage
import KestKit.Design

// Before and after: the unedited image left of the line, the edited one right of it; a press or drag anywhere on
// the image moves the line there.
Item {
    id: split
    required property var vm
    required property var stage

    StageImageItem { anchors.fill: parent; image: split.vm.renderedDisplayImage }
    Item {
        width: split.stage.splitX
        height: parent.height
        clip: true
        StageImageItem { width: split.width; height: split.height; image: split.vm.originalDisplayImage }
    }
    Rectangle { x: split.stage.splitLineLeft; width: 2; height: parent.height; color: "white" }
    Rectangle {
        x: split.stage.splitGripLeft
        anchors.verticalCenter: parent.verticalCenter
        width: 30; height: 30; radius: 15
        color: "white"
        Text {
            anchors.centerIn: parent
            text: Tokens.symbol("arrow.left.and.right")
            font.family: Tokens.symbolFontFamily
            font.pixelSize: 16
            color: "black"
        }
    }
    Repeater {
        model: [{ key: "before", left: true }, { key: "after", left: false }]
        delegate: Rectangle {
            required property var modelData
            x: modelData.left ? 10 : split.width - 10 - width
            y: 10
            width: caption.implicitWidth + 16; height: caption.implicitHeight + 6
            radius: height / 2
            color: modelData.left ? Qt.rgba(0, 0, 0, 0.65)
                                  : Qt.rgba(Tokens.accentViolet.r, Tokens.accentViolet.g, Tokens.accentViolet.b, 0.88)
            Text {
                id: caption
                anchors.centerIn: parent
                text: split.stage.texts[parent.modelData.key]
                color: "white"
                font.pixelSize: Tokens.caption2
                font.bold: true
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onPressed: (mouse) => split.stage.splitDragged(mouse.x)
        onPositionChanged: (mouse) => split.stage.splitDragged(mouse.x)
    }
}
