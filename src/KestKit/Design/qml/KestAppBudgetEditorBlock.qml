import QtQuick
import QtQuick.Layouts
import KestKit.Design

// The collapsible editor of the current application's daily and monthly caps.
Item {
    id: block
    property KestCreditsViewStore store
    property string language: "en"
    readonly property KestAppBudgetEditorBlockModel model: editorModel

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    KestAppBudgetEditorBlockModel {
        id: editorModel
        store: block.store
        languageCode: block.language
    }

    component CapField: Column {
        id: cap
        property string label
        property alias text: field.text
        property alias field: field
        signal edited()
        spacing: 3
        Text {
            text: cap.label
            textFormat: Text.PlainText
            font.family: Tokens.fontFamily
            font.pixelSize: 11  // 10.5
            font.weight: Font.Medium
            color: Tokens.textSecondary
        }
        GlassInputField {
            id: field
            width: cap.width
            cornerRadius: 8
            horizontalPadding: 8
            verticalPadding: 5
            onEdited: cap.edited()
            Text {
                x: field.horizontalPadding
                anchors.verticalCenter: parent.verticalCenter
                visible: field.text.length === 0
                text: editorModel.placeholder
                textFormat: Text.PlainText
                font.family: Tokens.fontFamily
                font.pixelSize: 13
                color: Tokens.textMuted
            }
        }
    }

    Column {
        id: column
        width: parent.width
        spacing: 8

        KestCreditsDisclosureRow {
            objectName: "editorToggle"
            width: parent.width
            symbol: editorModel.toggleSymbol
            text: editorModel.title
            textPixelSize: 12  // 11.5
            textWeight: Font.DemiBold
            textColor: Tokens.textPrimary
            trailingText: editorModel.toggleText
            onClicked: editorModel.toggle()
        }

        Rectangle {
            objectName: "editorPanel"
            visible: editorModel.panelVisible
            width: parent.width
            height: panel.implicitHeight + 20
            radius: 10
            color: Tokens.surface1
            border.color: Tokens.borderSubtle
            border.width: 1
            Column {
                id: panel
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 8
                Row {
                    width: parent.width
                    spacing: 8
                    CapField {
                        objectName: "dailyCap"
                        width: (parent.width - 8) / 2
                        label: editorModel.dailyLabel
                        text: editorModel.dailyLimitText
                        onEdited: editorModel.dailyLimitText = field.text
                    }
                    CapField {
                        objectName: "monthlyCap"
                        width: (parent.width - 8) / 2
                        label: editorModel.monthlyLabel
                        text: editorModel.monthlyLimitText
                        onEdited: editorModel.monthlyLimitText = field.text
                    }
                }
                Text {
                    objectName: "editorMessage"
                    visible: editorModel.messageText.length > 0
                    width: parent.width
                    text: editorModel.messageText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Tokens.fontFamily
                    font.pixelSize: 11
                    color: editorModel.messageColor
                }
                Row {
                    spacing: 8
                    KestCreditsButton {
                        objectName: "saveCaps"
                        primary: true
                        text: editorModel.saveText
                        busy: editorModel.saveBusy
                        enabled: editorModel.saveEnabled
                        onClicked: editorModel.saveCaps()
                    }
                    KestCreditsButton {
                        objectName: "clearCaps"
                        visible: editorModel.clearVisible
                        text: editorModel.clearText
                        enabled: editorModel.clearEnabled
                        onClicked: editorModel.clearCaps()
                    }
                }
            }
        }
    }
}
