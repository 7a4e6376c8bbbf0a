import QtQuick
import QtQuick.Controls

SheetFrame {
    id: sheet
    flag: "showBatchSheet"
    sheetWidth: 450
    escapeCloses: false
    footer: Component {
        Button {
            objectName: "closeButton"
            text: sheet.shell.texts.close
            onClicked: sheet.dismiss()
        }
    }
}
