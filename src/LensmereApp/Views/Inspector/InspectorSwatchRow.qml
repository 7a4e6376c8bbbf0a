import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Inspector

// One round swatch per palette colour, sharing the row's width. The ringed swatch is the caller's: it passes the
// index that its controller found equal in all four components (InspectorRowKit::selectedSwatchIndex), -1 for
// none. The row remembers nothing.
//   selectedIndex: int       palette position of the ringed swatch, or -1
//   picked(int index) signal a swatch was pressed; the colour is InspectorKit.swatchColours[index] (palette order)
RowLayout {
    id: row
    property int selectedIndex: -1
    signal picked(int index)
    spacing: 0
    Repeater {
        model: InspectorKit.swatchColours
        delegate: AbstractButton {
            id: swatch
            required property int index
            required property color modelData
            objectName: "swatch-" + index
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: 24
            focusPolicy: Qt.NoFocus
            background: null
            contentItem: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    radius: 11
                    color: swatch.modelData
                }
                Rectangle {
                    objectName: "swatchRing"
                    readonly property bool ringed: swatch.index === row.selectedIndex
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    radius: 11
                    color: "transparent"
                    border.width: ringed ? 2.5 : 1
                    border.color: ringed ? swatch.palette.highlight
                                         : Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.28)
                }
            }
            onClicked: row.picked(index)
        }
    }
}
