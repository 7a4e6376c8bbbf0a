import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Inspector

// The lower blocks of the AI tab: the focus and face check, text recognition, barcode reading, the pixel
// eyedropper with the sampled colour, and the canvas backdrop. Every block shows what the view model publishes
// through the controller; nothing is kept here.
ColumnLayout {
    id: section
    required property var vm
    required property var shell
    property int contentWidth: 292
    width: contentWidth
    Layout.preferredWidth: contentWidth
    spacing: 13

    SystemPalette { id: system; colorGroup: SystemPalette.Active }
    readonly property color accent: system.highlight
    readonly property color teal: "#40c8e0"
    readonly property color faint: Qt.rgba(1, 1, 1, 0.06)

    AnalysisToolsController {
        id: ctl
        objectName: "analysisToolsController"
        viewModel: section.vm
    }

    // The focus check's button is the one teal pill of the inspector.
    component TealPill: InspectorPill {
        prominent: true
        background: Rectangle { radius: 7; color: section.teal }
    }

    // --- Focus and face check ---
    ColumnLayout {
        objectName: "focusBlock"
        Layout.fillWidth: true
        spacing: 8
        InspectorSectionHeader { title: ctl.texts.focusTitle; symbol: "scope" }
        TealPill {
            objectName: "analyzeFocusButton"
            Layout.fillWidth: true
            text: ctl.texts.analyzeFocus
            symbol: "viewfinder"
            disabled: ctl.focus.analyzeEnabled !== true
            onClicked: ctl.analyzeFocus()
        }
        InspectorPill {
            objectName: "scanFolderButton"
            Layout.fillWidth: true
            visible: ctl.focus.folderScanShown === true
            text: ctl.texts.scanFolder
            symbol: "square.grid.2x2"
            disabled: ctl.focus.folderScanEnabled !== true
            onClicked: ctl.scanFolderFocus()
        }
        RowLayout {
            objectName: "focusRunningRow"
            visible: ctl.focus.status === "running"
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            KestBusyIndicator { running: parent.visible; implicitWidth: 16; implicitHeight: 16 }
            Label {
                objectName: "focusRunningText"
                text: ctl.focus.runningText || ""
                font.pixelSize: Tokens.caption2
                color: Tokens.textSecondary
            }
        }
        OutcomeLineView {
            objectName: "focusOutcome"
            Layout.fillWidth: true
            outcome: ctl.focus.outcome || ({})
        }
        GlassSwitch {
            objectName: "faceBoxesToggle"
            visible: ctl.focus.faceToggleShown === true
            text: ctl.texts.faceBoxes
            font.pixelSize: Tokens.caption
            checked: ctl.focus.faceOverlayOn === true
            onToggled: ctl.setFaceOverlay(checked)
        }
    }

    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Tokens.borderSubtle }

    // --- Text recognition ---
    ColumnLayout {
        objectName: "textBlock"
        Layout.fillWidth: true
        spacing: 8
        InspectorPill {
            objectName: "extractTextButton"
            Layout.fillWidth: true
            text: ctl.texts.extractText
            symbol: "text.viewfinder"
            disabled: ctl.text.buttonEnabled !== true
            onClicked: ctl.recognizeText()
        }
        OutcomeLineView {
            objectName: "textOutcome"
            Layout.fillWidth: true
            outcome: ctl.text.outcome || ({})
        }
        ColumnLayout {
            objectName: "textResult"
            visible: ctl.text.showsResult === true
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "textHeader"
                    text: ctl.text.header || ""
                    font.pixelSize: Tokens.caption
                    font.weight: Font.DemiBold
                    color: Tokens.textSecondary
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "copyTextButton"
                    text: ctl.texts.copyText
                    font.pixelSize: 10
                    implicitHeight: 20
                    onClicked: ctl.copyRecognizedText()
                }
            }
            // Fixed height, so a long text never stretches the column.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 96
                radius: 8
                color: section.faint
                ScrollView {
                    objectName: "textScroll"
                    anchors.fill: parent
                    clip: true
                    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    TextEdit {
                        objectName: "recognizedText"
                        width: parent.width
                        padding: 8
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: ctl.text.text || ""
                        font.family: "monospace"
                        font.pixelSize: Tokens.caption
                        color: Tokens.textPrimary
                        selectionColor: section.accent
                    }
                }
            }
        }
    }

    // --- Barcode reading ---
    ColumnLayout {
        objectName: "barcodeBlock"
        Layout.fillWidth: true
        spacing: 8
        InspectorPill {
            objectName: "scanBarcodesButton"
            Layout.fillWidth: true
            text: ctl.texts.scanBarcodes
            symbol: "qrcode.viewfinder"
            disabled: ctl.barcodes.buttonEnabled !== true
            onClicked: ctl.scanBarcodes()
        }
        OutcomeLineView {
            objectName: "barcodeOutcome"
            Layout.fillWidth: true
            outcome: ctl.barcodes.outcome || ({})
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            visible: cardRepeater.count > 0
            Repeater {
                id: cardRepeater
                model: ctl.barcodes.cards || []
                delegate: Rectangle {
                    id: card
                    objectName: "barcodeCard" + index
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    implicitHeight: cardColumn.implicitHeight + 16
                    radius: 8
                    color: section.faint
                    ColumnLayout {
                        id: cardColumn
                        x: 8
                        y: 8
                        width: card.width - 16
                        spacing: 5
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            Rectangle {
                                implicitWidth: badge.implicitWidth + 12
                                implicitHeight: badge.implicitHeight + 4
                                radius: height / 2
                                color: Qt.rgba(section.accent.r, section.accent.g, section.accent.b, 0.18)
                                Label {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: card.modelData.symbology
                                    font.pixelSize: 9
                                    font.bold: true
                                    color: section.accent
                                }
                            }
                            Item { Layout.fillWidth: true }
                            ToolButton {
                                objectName: "copyPayloadButton"
                                implicitWidth: 22
                                implicitHeight: 20
                                text: Tokens.symbol("doc.on.doc")
                                font.family: Tokens.symbolFontFamily
                                font.pixelSize: 10
                                ToolTip.visible: hovered
                                ToolTip.text: ctl.texts.copy
                                onClicked: ctl.copyPayload(card.modelData.id)
                            }
                            ToolButton {
                                objectName: "openPayloadButton"
                                visible: card.modelData.canOpen === true
                                implicitWidth: 22
                                implicitHeight: 20
                                text: Tokens.symbol("safari")
                                font.family: Tokens.symbolFontFamily
                                font.pixelSize: 11
                                palette.buttonText: section.accent
                                ToolTip.visible: hovered
                                ToolTip.text: card.modelData.openHelp
                                onClicked: ctl.openPayload(card.modelData.id)
                            }
                        }
                        TextEdit {
                            objectName: "payloadText"
                            Layout.fillWidth: true
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.WrapAnywhere
                            text: card.modelData.payload
                            font.family: "monospace"
                            font.pixelSize: Tokens.caption2
                            color: Tokens.textPrimary
                            selectionColor: section.accent
                            // At most three lines, however long the payload.
                            Layout.maximumHeight: Math.ceil(fontMetrics.lineSpacing * 3)
                            clip: true
                            FontMetrics { id: fontMetrics; font.family: "monospace"; font.pixelSize: Tokens.caption2 }
                        }
                    }
                }
            }
        }
    }

    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Tokens.borderSubtle }

    // --- Pixel eyedropper ---
    ColumnLayout {
        objectName: "eyedropperBlock"
        Layout.fillWidth: true
        spacing: 8
        InspectorSectionHeader { title: ctl.texts.eyedropperTitle; symbol: "eyedropper" }
        InspectorPill {
            objectName: "pickColourButton"
            Layout.fillWidth: true
            text: ctl.texts.pickColour
            symbol: "eyedropper.halffull"
            prominent: true
            accent: ctl.eyedropper.green === true ? "green" : "accent"
            onClicked: ctl.pickColour()
        }
        Rectangle {
            objectName: "sampledColourCard"
            visible: ctl.eyedropper.hasSample === true
            Layout.fillWidth: true
            implicitHeight: 58
            radius: 10
            color: section.faint
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 10
                Rectangle {
                    objectName: "sampledSwatch"
                    implicitWidth: 42
                    implicitHeight: 42
                    radius: 8
                    color: ctl.eyedropper.fill || "transparent"
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.25)
                }
                Column {
                    spacing: 3
                    InspectorCopyableRow { objectName: "hexRow"; vm: section.vm; text: ctl.eyedropper.hex || "" }
                    InspectorCopyableRow { objectName: "rgbRow"; vm: section.vm; text: ctl.eyedropper.rgb || "" }
                    InspectorCopyableRow { objectName: "hslRow"; vm: section.vm; text: ctl.eyedropper.hsl || "" }
                }
                Item { Layout.fillWidth: true }
            }
        }
    }

    // --- Canvas backdrop ---
    ColumnLayout {
        objectName: "backdropBlock"
        Layout.fillWidth: true
        spacing: 8
        InspectorSectionHeader { title: ctl.texts.backdropTitle; symbol: "checkerboard.rectangle" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 5
            Repeater {
                model: ctl.backdrops
                delegate: InspectorChip {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    required property var modelData
                    required property int index
                    objectName: "backdropChip" + index
                    text: modelData.title
                    selected: modelData.selected === true
                    onClicked: ctl.chooseBackdrop(index)
                }
            }
        }
    }
}
