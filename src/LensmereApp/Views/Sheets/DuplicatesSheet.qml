import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Sheets

// The duplicate finder: the threshold, the scan, and the groups of look-alikes with View and Trash per file.
// Closing stops nothing: a running scan goes on and its result is there at the next opening. Escape closes.
SheetFrame {
    id: sheet
    flag: "showDuplicatesSheet"
    readonly property DuplicatesSheetController controller: DuplicatesSheetController { viewModel: sheet.vm }
    readonly property var texts: controller.texts
    readonly property color primaryFill: Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b,
                                                  0.05)

    sheetWidth: 560
    symbol: "square.on.square.intersection.dashed"
    title: texts.title
    countText: controller.capsuleText
    escapeCloses: true

    body: Component {
        ColumnLayout {
            spacing: 14
            readonly property DuplicatesSheetController c: sheet.controller

            RowLayout {
                spacing: 12
                ColumnLayout {
                    spacing: 3
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: sheet.texts.thresholdTitle
                        wrapMode: Text.Wrap
                        color: Tokens.textPrimary
                        font.family: Tokens.fontFamily
                        font.pixelSize: Tokens.caption
                        font.weight: Font.Medium
                    }
                    SheetCaption {
                        objectName: "thresholdCaption"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: c.thresholdCaption
                        font.pixelSize: Tokens.caption2
                    }
                }
                SpinBox {
                    objectName: "thresholdStepper"
                    Layout.preferredWidth: 110
                    from: c.thresholdMinimum
                    to: c.thresholdMaximum
                    value: c.threshold
                    onValueModified: c.stepThreshold(value - c.threshold)
                }
                SheetButton {
                    objectName: "scanButton"
                    highlighted: true
                    enabled: c.scanEnabled
                    onClicked: c.scan()
                    contentItem: RowLayout {
                        spacing: 6
                        KestBusyIndicator {
                            objectName: "scanSpinner"
                            visible: c.scanning
                            running: visible
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                        }
                        Text {
                            visible: !c.scanning
                            text: Tokens.symbol("magnifyingglass")
                            color: Tokens.textPrimary
                            font.family: Tokens.symbolFontFamily
                            font.pixelSize: 15
                        }
                        Text {
                            text: sheet.texts.scan
                            color: Tokens.textPrimary
                            font.family: Tokens.fontFamily
                            font.pixelSize: Tokens.callout
                        }
                    }
                }
            }
            Rectangle {
                objectName: "progressRow"
                visible: c.progressShown
                Layout.fillWidth: true
                implicitHeight: progress.implicitHeight + 16
                radius: 8
                color: sheet.primaryFill
                SheetProgressRow {
                    id: progress
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8
                    text: c.progressText
                }
            }
            SheetOutcomeBox {
                objectName: "summaryLine"
                visible: c.summaryText !== ""
                text: c.summaryText
                tint: c.summaryTint
                fillOpacity: 0.12
            }
            ListView {
                id: list
                objectName: "groupList"
                visible: count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, c.groupListMaximumHeight)
                clip: true
                spacing: 10
                boundsBehavior: Flickable.StopAtBounds
                model: c.groups
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "groupCard-" + index
                    width: ListView.view.width - 12
                    implicitHeight: cardColumn.implicitHeight + 20
                    radius: 10
                    color: sheet.primaryFill
                    ColumnLayout {
                        id: cardColumn
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 8
                        RowLayout {
                            Text {
                                objectName: "groupTitle"
                                Layout.fillWidth: true
                                text: card.modelData.title
                                elide: Text.ElideRight
                                color: Tokens.textPrimary
                                font.family: Tokens.fontFamily
                                font.pixelSize: Tokens.caption
                                font.weight: Font.Bold
                            }
                            SheetCaption { text: card.modelData.countText; font.pixelSize: Tokens.caption2 }
                        }
                        Repeater {
                            model: card.modelData.rows
                            RowLayout {
                                id: fileRow
                                required property var modelData
                                readonly property string url: modelData.url
                                readonly property int revision: c.thumbnailsRevision
                                readonly property bool hasThumbnail: revision >= 0 && c.hasThumbnail(url)
                                objectName: "fileRow-" + modelData.name
                                Layout.fillWidth: true
                                spacing: 10
                                Item {
                                    objectName: "thumbnail"
                                    visible: fileRow.hasThumbnail
                                    Layout.preferredWidth: 44
                                    Layout.preferredHeight: 34
                                    clip: true
                                    Image {
                                        objectName: "thumbnailImage"
                                        anchors.fill: parent
                                        // The provider crops to fill at this size.
                                        sourceSize: Qt.size(44 * Screen.devicePixelRatio, 34 * Screen.devicePixelRatio)
                                        source: fileRow.revision >= 0 ? c.thumbnailSource(fileRow.url) : ""
                                        asynchronous: true
                                        fillMode: Image.PreserveAspectCrop
                                    }
                                }
                                ColumnLayout {
                                    spacing: 2
                                    Layout.fillWidth: true
                                    Text {
                                        Layout.fillWidth: true
                                        text: fileRow.modelData.name
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                        color: Tokens.textPrimary
                                        font.family: Tokens.fontFamily
                                        font.pixelSize: Tokens.caption
                                        font.weight: Font.Medium
                                    }
                                    SheetCaption {
                                        objectName: "focusLine"
                                        visible: text !== ""
                                        text: fileRow.modelData.focusText
                                        font.pixelSize: Tokens.caption2
                                    }
                                }
                                Button {
                                    objectName: "viewButton"
                                    text: sheet.texts.view
                                    // Mini buttons: the rows stay compact.
                                    font.pixelSize: Tokens.caption2
                                    topPadding: 2
                                    bottomPadding: 2
                                    leftPadding: 8
                                    rightPadding: 8
                                    onClicked: c.view(fileRow.url)
                                }
                                Button {
                                    objectName: "trashButton"
                                    font.family: Tokens.symbolFontFamily
                                    font.pixelSize: 13
                                    topPadding: 2
                                    bottomPadding: 2
                                    leftPadding: 6
                                    rightPadding: 6
                                    text: Tokens.symbol("trash")
                                    palette.buttonText: Tokens.danger
                                    ToolTip.visible: hovered
                                    ToolTip.text: sheet.texts.moveToTrash
                                    onClicked: c.trash(fileRow.url)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    footer: Component {
        SheetButton {
            objectName: "closeButton"
            text: sheet.texts.close
            onClicked: sheet.controller.close()
        }
    }
}
