import QtQuick
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Inspector

// A label and its value: the label in a 76 px column on one line, the value beside it, selectable, wrapping onto
// as many lines as it needs within the rest of the width. Give the row its width (Layout.fillWidth).
//   label: string, value: string
RowLayout {
    id: row
    property string label
    property string value
    spacing: 8
    Text {
        objectName: "infoLabel"
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 76
        Layout.minimumWidth: 76
        Layout.maximumWidth: 76
        text: row.label
        font.pixelSize: Tokens.caption2
        color: Tokens.textSecondary
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    TextEdit {
        objectName: "infoValue"
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        text: row.value
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font.pixelSize: Tokens.caption2
        font.weight: Font.Medium
        color: Tokens.textPrimary
    }
}
