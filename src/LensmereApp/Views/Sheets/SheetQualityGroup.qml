import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design

// A quality slider without steps under its row of label and percentage; every value while dragging goes to
// `moved`, which the sheet hands to its controller.
ColumnLayout {
    id: group
    property alias label: caption.text
    property alias percentText: percent.text
    property alias from: slider.from
    property alias value: slider.value
    signal moved(real value)

    Layout.fillWidth: true
    spacing: 4
    RowLayout {
        SheetLabel { id: caption }
        Item { Layout.fillWidth: true }
        SheetLabel {
            id: percent
            objectName: "qualityText"
            color: Tokens.textSecondary
        }
    }
    Slider {
        id: slider
        objectName: "qualitySlider"
        Layout.fillWidth: true
        to: 1
        onMoved: group.moved(value)
    }
}
