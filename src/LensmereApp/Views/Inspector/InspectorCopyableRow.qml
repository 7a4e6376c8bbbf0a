import QtQuick
import QtQuick.Controls
import KestKit.Design
import Lensmere.Inspector

// A read-only text in a monospaced font with a copy icon; a tap hands the text to the view model's clipboard
// operation, which also shows the confirmation toast.
//   text: string   what is shown and copied
//   vm:   the view model (its copyStringToClipboard is called)
AbstractButton {
    id: button
    required property var vm
    focusPolicy: Qt.NoFocus
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    background: null
    contentItem: Item {
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "copyableText"
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font.pixelSize: Tokens.caption2
                font.family: "monospace"
                color: Tokens.textPrimary
                maximumLineCount: 1
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Tokens.symbol("doc.on.doc")
                font.family: Tokens.symbolFontFamily
                font.pixelSize: 9
                color: Tokens.textSecondary
            }
        }
    }
    onClicked: if (button.vm) button.vm.copyStringToClipboard(button.text)
}
