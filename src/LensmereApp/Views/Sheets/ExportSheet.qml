import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Sheets

// The export of the image in view: every control shows and edits the view model's export request through the
// controller; Escape cancels and Return saves.
SheetFrame {
    id: sheet
    flag: "showExportSheet"
    readonly property ExportSheetController controller: ExportSheetController { viewModel: sheet.vm }
    readonly property var texts: controller.texts

    sheetWidth: 440
    symbol: "square.and.arrow.up"
    title: texts.title
    countText: controller.capsuleText
    escapeCloses: true
    hasDefaultAction: true
    onDefaultAction: controller.save()

    body: Component {
        ColumnLayout {
            spacing: 14
            readonly property ExportSheetController c: sheet.controller

            SheetPickerRow {
                label: sheet.texts.formatLabel
                pickerName: "formatPicker"
                model: c.formatNames
                currentIndex: c.formatIndex
                onActivated: (index) => c.chooseFormat(index)
            }
            SheetPickerRow {
                label: sheet.texts.colorProfileLabel
                pickerName: "profilePicker"
                model: c.profileNames
                currentIndex: c.profileIndex
                onActivated: (index) => c.chooseProfile(index)
            }
            ColumnLayout {
                objectName: "qualityGroup"
                visible: c.qualityVisible
                Layout.fillWidth: true
                spacing: 14
                SheetQualityGroup {
                    label: sheet.texts.qualityLabel
                    percentText: c.qualityText
                    from: c.qualityMinimum
                    value: c.quality
                    onMoved: (value) => c.setQuality(value)
                }
                GlassSwitch {
                    objectName: "budgetToggle"
                    text: sheet.texts.budgetToggle
                    checked: c.budgetEnabled
                    onToggled: c.setBudgetEnabled(checked)
                }
                RowLayout {
                    objectName: "budgetRow"
                    visible: c.budgetRowVisible
                    SheetCaption { text: sheet.texts.budgetCaption }
                    Item { Layout.fillWidth: true }
                    SheetNumberField {
                        objectName: "budgetField"
                        Layout.preferredWidth: 96
                        placeholderText: "500"
                        localeName: sheet.shell.localeName
                        value: c.budgetKB
                        minimum: c.budgetMinimum
                        maximum: c.budgetMaximum
                        onCommitted: (value) => c.commitBudget(value)
                    }
                    SheetCaption { text: "KB" }
                }
            }
            RowLayout {
                spacing: 8
                SheetLabel { text: "DPI" }
                Repeater {
                    model: c.dpiPresets
                    SheetButton {
                        required property var modelData
                        required property int index
                        objectName: "dpiPreset-" + index
                        text: modelData.title
                        highlighted: modelData.highlighted
                        onClicked: c.chooseDpi(index)
                    }
                }
            }
            GlassSwitch {
                objectName: "resizeToggle"
                text: sheet.texts.resizeToggle
                checked: c.resizeEnabled
                onToggled: c.setResizeEnabled(checked)
            }
            RowLayout {
                objectName: "sizeRow"
                visible: c.sizeRowVisible
                spacing: 12
                ColumnLayout {
                    spacing: 3
                    SheetCaption { text: sheet.texts.widthLabel }
                    SheetNumberField {
                        objectName: "widthField"
                        Layout.preferredWidth: 120
                        placeholderText: "W"
                        localeName: sheet.shell.localeName
                        value: c.targetWidth
                        minimum: c.sideMinimum
                        maximum: c.sideMaximum
                        onCommitted: (value) => c.commitWidth(value)
                    }
                }
                ToolButton {
                    objectName: "lockButton"
                    Layout.topMargin: 14
                    flat: true
                    contentItem: Text {
                        text: Tokens.symbol(c.lockSymbol)
                        color: Tokens.textPrimary
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 18
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: c.toggleLock()
                }
                ColumnLayout {
                    spacing: 3
                    SheetCaption { text: sheet.texts.heightLabel }
                    SheetNumberField {
                        objectName: "heightField"
                        Layout.preferredWidth: 120
                        placeholderText: "H"
                        localeName: sheet.shell.localeName
                        value: c.targetHeight
                        minimum: c.sideMinimum
                        maximum: c.sideMaximum
                        onCommitted: (value) => c.commitHeight(value)
                    }
                }
            }
            GlassSwitch {
                objectName: "stripToggle"
                text: sheet.texts.stripMetadata
                checked: c.stripMetadata
                onToggled: c.setStripMetadata(checked)
            }
        }
    }
    footer: Component {
        RowLayout {
            spacing: 8
            SheetButton {
                objectName: "cancelButton"
                text: sheet.texts.cancel
                onClicked: sheet.controller.cancel()
            }
            SheetButton {
                objectName: "saveButton"
                text: sheet.texts.save
                highlighted: true
                onClicked: sheet.controller.save()
            }
        }
    }
}
