import QtQuick
import QtQuick.Controls

SheetFrame {
    id: sheet
    flag: "showExportSheet"
    body: Component {
        Item {
            Button {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                text: sheet.shell.texts.close
                onClicked: sheet.close()
            }
        }
    }
}
