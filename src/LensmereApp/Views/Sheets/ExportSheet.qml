import QtQuick
import QtQuick.Controls

SheetFrame {
    id: sheet
    flag: "showExportSheet"
    sheetWidth: 440
    escapeCloses: true
    footer: Component {
        Button {
            objectName: "closeButton"
            text: sheet.shell.texts.close
            onClicked: sheet.dismiss()
        }
    }
}
