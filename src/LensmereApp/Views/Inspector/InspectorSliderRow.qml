import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Inspector

// The adjustment slider row: the caption, the value text ("%.2f" and the unit, C locale; accent colour once more
// than 0.01 from the default) which resets on a tap, and under it a continuous slider.
//
// The row owns no value: it shows `value` and reports edits; the caller writes them. The history contract:
//   editBegan()               once when a drag begins, and once before a reset: push one undo snapshot here
//   valueEdited(real value)   each new value of a drag, and the default after a reset tap: write it (and refresh
//                             the preview where the tab's rules say so)
//   nothing at release
// A reset tap therefore emits editBegan() then valueEdited(defaultValue), even when the value is already the
// default. The slider takes no keyboard focus, so no value reaches the edit without its undo step.
//   label: string, value: real, from: real, to: real, defaultValue: real, unit: string ("" or e.g. "°")
ColumnLayout {
    id: row
    property string label
    property real value: 0
    property real from: 0
    property real to: 1
    property real defaultValue: 0
    property string unit: ""
    signal editBegan()
    signal valueEdited(real value)

    spacing: 2
    RowLayout {
        Layout.fillWidth: true
        Text {
            objectName: "sliderLabel"
            Layout.fillWidth: true
            text: row.label
            font.pixelSize: Tokens.caption
            color: Tokens.textPrimary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        AbstractButton {
            id: valueButton
            objectName: "sliderValue"
            focusPolicy: Qt.NoFocus
            implicitWidth: valueText.implicitWidth
            implicitHeight: valueText.implicitHeight
            readonly property bool accented: InspectorKit.valueIsAccent(row.value, row.defaultValue)
            contentItem: Text {
                id: valueText
                text: InspectorKit.valueText(row.value, row.unit, row.defaultValue)
                font.pixelSize: Tokens.caption2
                font.family: "monospace"
                color: valueButton.accented ? valueButton.palette.highlight : Tokens.textSecondary
            }
            onClicked: {
                row.editBegan()
                row.valueEdited(row.defaultValue)
            }
        }
    }
    Slider {
        id: slider
        objectName: "slider"
        Layout.fillWidth: true
        from: row.from
        to: row.to
        value: row.value
        stepSize: 0
        live: true
        focusPolicy: Qt.NoFocus
        onPressedChanged: if (pressed) row.editBegan()
        onMoved: row.valueEdited(value)
    }
}
