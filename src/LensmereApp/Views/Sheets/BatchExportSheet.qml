import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Sheets

// A run over the open folder: the settings write the view model's batch properties and call nothing; a run shows
// its spinner and progress and leaves the settings editable for the next run. No keyboard shortcuts; the sheet
// cannot be closed while a run is in progress.
SheetFrame {
    id: sheet
    flag: "showBatchSheet"
    readonly property BatchExportSheetController controller: BatchExportSheetController { viewModel: sheet.vm }
    readonly property var texts: controller.texts

    sheetWidth: 450
    symbol: "square.stack.3d.up.fill"
    title: texts.title
    countText: controller.capsuleText
    busy: controller.running
    outcomeText: controller.outcomeText
    outcomeTint: controller.outcomeTint
    outcomeFillOpacity: 0.11

    body: Component {
        ColumnLayout {
            spacing: 14
            readonly property BatchExportSheetController c: sheet.controller

            SheetPickerRow {
                label: sheet.texts.formatLabel
                pickerName: "formatPicker"
                model: c.formatNames
                currentIndex: c.formatIndex
                onActivated: (index) => c.chooseFormat(index)
            }
            SheetQualityGroup {
                objectName: "qualityGroup"
                visible: c.qualityVisible
                label: sheet.texts.qualityLabel
                percentText: c.qualityText
                from: c.qualityMinimum
                value: c.quality
                onMoved: (value) => c.setQuality(value)
            }
            GlassSwitch {
                objectName: "resizeToggle"
                text: sheet.texts.resizeToggle
                checked: c.resizeEnabled
                onToggled: c.setResizeEnabled(checked)
            }
            RowLayout {
                objectName: "edgeRow"
                visible: c.resizeEnabled
                SheetLabel { text: sheet.texts.maxEdgeLabel }
                Item { Layout.fillWidth: true }
                SheetNumberField {
                    objectName: "edgeField"
                    Layout.preferredWidth: 96
                    placeholderText: "1920"
                    localeName: sheet.shell.localeName
                    value: c.maxEdge
                    // Any whole number is kept as typed; the run raises a small one.
                    minimum: -2147483647
                    onCommitted: (value) => c.commitMaxEdge(value)
                }
            }
            GlassSwitch {
                objectName: "stripToggle"
                text: sheet.texts.stripMetadata
                checked: c.stripMetadata
                onToggled: c.setStripMetadata(checked)
            }
            GlassSwitch {
                objectName: "watermarkToggle"
                text: sheet.texts.applyWatermark
                checked: c.applyWatermark
                onToggled: c.setApplyWatermark(checked)
            }
            GlassSwitch {
                objectName: "favouritesToggle"
                text: c.favouritesText
                enabled: c.favouritesEnabled
                checked: c.favouritesOnly
                onToggled: c.setFavouritesOnly(checked)
            }
            RowLayout {
                spacing: 12
                SheetLabel { text: sheet.texts.minRatingLabel }
                ComboBox {
                    objectName: "ratingPicker"
                    model: c.ratingChoices
                    currentIndex: c.minRating
                    onActivated: (index) => c.chooseMinRating(index)
                }
                Item { Layout.fillWidth: true }
                SheetLabel { text: sheet.texts.colorLabel }
                ComboBox {
                    objectName: "colorPicker"
                    model: c.colorChoices
                    currentIndex: c.colorIndex
                    onActivated: (index) => c.chooseColor(index)
                }
            }
            SheetProgressRow {
                objectName: "progressRow"
                visible: c.running
                text: c.progressText
            }
        }
    }
    footer: Component {
        RowLayout {
            spacing: 8
            SheetButton {
                objectName: "closeButton"
                text: sheet.texts.close
                enabled: sheet.controller.closeEnabled
                onClicked: sheet.controller.close()
            }
            SheetButton {
                objectName: "exportButton"
                text: sheet.texts.run
                highlighted: true
                enabled: sheet.controller.exportEnabled
                onClicked: sheet.controller.exportToFolder()
            }
        }
    }
}
