import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Sheets

// Contact sheet, stitched strip or PDF album from the open folder. Every setting lives in the view model; the
// controller says what each control shows and is enabled for.
SheetFrame {
    id: sheet
    flag: "showCreativeSheet"
    sheetWidth: 490
    symbol: "rectangle.grid.3x2.fill"
    title: c.texts.title
    countText: c.capsuleText
    outcomeText: c.summaryShown ? c.summary : ""
    outcomeTint: c.summaryTint
    outcomeFillTinted: false
    outcomeFillOpacity: 0.05
    busy: c.running
    outcomeAccessory: c.revealShown ? revealButton : null

    // Bound only while the sheet is open, so a closed sheet follows nothing.
    CreativeSheetController { id: c; viewModel: sheet.visible ? sheet.vm : null }

    Component {
        id: revealButton
        SheetButton {
            objectName: "revealButton"
            text: c.texts.reveal
            font.pixelSize: Tokens.caption2
            onClicked: c.reveal()
        }
    }

    footer: Component {
        Row {
            spacing: 8
            SheetButton {
                objectName: "creativeCloseButton"
                text: c.texts.close
                enabled: c.closeEnabled
                onClicked: c.close()
            }
            SheetButton {
                objectName: "generateButton"
                // A lone "&" would mark a shortcut letter; the text means a plain ampersand.
                text: c.texts.generate.replace(/&/g, "&&")
                highlighted: true
                enabled: c.generateEnabled
                onClicked: c.generate()
            }
        }
    }

    body: Component {
        ColumnLayout {
            spacing: 14

            Row {
                Repeater {
                    model: c.segments
                    SheetButton {
                        objectName: "creativeSegment-" + index
                        required property int index
                        required property string modelData
                        text: modelData
                        highlighted: index === c.tab
                        onClicked: c.chooseTab(index)
                    }
                }
            }

            SheetDivider {}

            // Contact sheet.
            ColumnLayout {
                visible: c.tab === 0
                spacing: 10
                Layout.fillWidth: true
                TextField {
                    objectName: "contactHeaderField"
                    Layout.fillWidth: true
                    text: c.headerTitle
                    placeholderText: c.texts.headerPlaceholder
                    onTextEdited: c.setHeaderTitle(text)
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 16
                    Row {
                        spacing: 6
                        Label { anchors.verticalCenter: parent.verticalCenter; objectName: "columnsLabel"; text: c.columnsText }
                        Button { objectName: "columnsDown"; text: "−"; width: 30; autoRepeat: true; onClicked: c.stepColumns(-1) }
                        Button { objectName: "columnsUp"; text: "+"; width: 30; autoRepeat: true; onClicked: c.stepColumns(1) }
                    }
                    Row {
                        spacing: 6
                        Label { anchors.verticalCenter: parent.verticalCenter; objectName: "rowsLabel"; text: c.rowsText }
                        Button { objectName: "rowsDown"; text: "−"; width: 30; autoRepeat: true; onClicked: c.stepRows(-1) }
                        Button { objectName: "rowsUp"; text: "+"; width: 30; autoRepeat: true; onClicked: c.stepRows(1) }
                    }
                }
                CheckBox {
                    objectName: "showFilenamesToggle"
                    text: c.texts.showFilenames
                    checked: c.showFilenames
                    onToggled: c.setShowFilenames(checked)
                }
                CheckBox {
                    objectName: "showDimensionsToggle"
                    text: c.texts.showDimensions
                    checked: c.showDimensions
                    onToggled: c.setShowDimensions(checked)
                }
                CheckBox {
                    objectName: "darkPageToggle"
                    text: c.texts.darkPage
                    checked: c.darkPage
                    onToggled: c.setDarkPage(checked)
                }
            }

            // Strip stitcher.
            ColumnLayout {
                visible: c.tab === 1
                spacing: 10
                Layout.fillWidth: true
                RowLayout {
                    spacing: 8
                    Label { text: c.texts.direction }
                    Row {
                        Repeater {
                            model: c.directionSegments
                            SheetButton {
                                objectName: "directionSegment-" + index
                                required property int index
                                required property string modelData
                                text: modelData
                                highlighted: index === c.direction
                                onClicked: c.chooseDirection(index)
                            }
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label { text: c.texts.gap; font.pixelSize: Tokens.callout }
                    Item { Layout.fillWidth: true }
                    Label { objectName: "gapLabel"; text: c.gapText }
                    Button { objectName: "gapDown"; text: "−"; implicitWidth: 30; autoRepeat: true; onClicked: c.stepGap(-1) }
                    Button { objectName: "gapUp"; text: "+"; implicitWidth: 30; autoRepeat: true; onClicked: c.stepGap(1) }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label { text: c.texts.edge; font.pixelSize: Tokens.callout }
                    Item { Layout.fillWidth: true }
                    SheetNumberField {
                        objectName: "edgeField"
                        Layout.preferredWidth: 90
                        value: c.uniformEdge
                        minimum: c.uniformEdgeMinimum
                        localeName: sheet.shell.localeName
                        placeholderText: "1200"
                        horizontalAlignment: TextInput.AlignRight
                        onCommitted: (edge) => c.setUniformEdge(edge)
                    }
                }
                CheckBox {
                    objectName: "stripDarkToggle"
                    text: c.texts.stripDark
                    checked: c.stripDark
                    onToggled: c.setStripDark(checked)
                }
            }

            // Multi-page album.
            Label {
                visible: c.tab === 2
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: c.texts.album
                font.pixelSize: Tokens.callout
                color: Tokens.textSecondary
            }

            CheckBox {
                objectName: "creativeFavouritesToggle"
                text: c.favouritesText
                enabled: c.favouritesEnabled
                checked: c.favouritesOnly
                onToggled: c.setFavouritesOnly(checked)
            }

            SheetProgressRow {
                objectName: "creativeRunningRow"
                visible: c.running
                text: c.buildingText
            }
        }
    }
}
