import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.App

// Contact sheet, stitched strip or PDF album from the open folder. Every setting lives in the view model; the
// controller says what each control shows and is enabled for.
SheetFrame {
    id: sheet
    flag: "showCreativeSheet"
    width: 490
    height: implicitHeight
    padding: 20
    body: Component {
        ColumnLayout {
            id: body
            spacing: 14
            CreativeSheetController { id: c; viewModel: sheet.vm }

            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: Tokens.symbol("rectangle.grid.3x2.fill")
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: Tokens.headline
                    color: Tokens.textPrimary
                }
                Text {
                    objectName: "creativeTitle"
                    text: c.texts.title
                    font.family: Tokens.fontFamily
                    font.pixelSize: Tokens.headline
                    font.weight: Font.DemiBold
                    color: Tokens.textPrimary
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    implicitWidth: capsule.implicitWidth + 20
                    implicitHeight: capsule.implicitHeight + 8
                    radius: height / 2
                    color: Qt.rgba(Tokens.accentViolet.r, Tokens.accentViolet.g, Tokens.accentViolet.b, 0.16)
                    Text {
                        id: capsule
                        objectName: "creativeCapsule"
                        anchors.centerIn: parent
                        text: c.capsuleText
                        font.family: Tokens.fontFamily
                        font.pixelSize: Tokens.caption
                        font.weight: Font.DemiBold
                        color: Tokens.accentViolet
                    }
                }
            }

            Row {
                Repeater {
                    model: c.segments
                    Button {
                        objectName: "creativeSegment-" + index
                        required property int index
                        required property string modelData
                        text: modelData
                        highlighted: index === c.tab
                        onClicked: c.chooseTab(index)
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Tokens.borderSubtle }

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
                            Button {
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
                    TextField {
                        objectName: "edgeField"
                        Layout.preferredWidth: 90
                        text: c.edgeText
                        placeholderText: "1200"
                        horizontalAlignment: TextInput.AlignRight
                        onEditingFinished: c.commitEdge(text)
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

            RowLayout {
                objectName: "creativeRunningRow"
                visible: c.running
                spacing: 8
                BusyIndicator { running: c.running; implicitWidth: 18; implicitHeight: 18 }
                Label {
                    objectName: "creativeBuildingText"
                    text: c.buildingText
                    font.pixelSize: Tokens.caption
                    font.family: "monospace"
                }
            }

            Rectangle {
                objectName: "creativeResultBox"
                visible: c.summaryShown
                Layout.fillWidth: true
                implicitHeight: resultRow.implicitHeight + 16
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.05)
                RowLayout {
                    id: resultRow
                    anchors.fill: parent
                    anchors.margins: 8
                    Label {
                        objectName: "creativeSummary"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        text: c.summary
                        font.pixelSize: Tokens.caption
                        font.weight: Font.DemiBold
                        color: c.summaryOrange ? Tokens.warning : Tokens.success
                    }
                    Button {
                        objectName: "revealButton"
                        visible: c.revealShown
                        text: c.texts.reveal
                        font.pixelSize: Tokens.caption2
                        onClicked: c.reveal()
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Tokens.borderSubtle }

            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "creativeCloseButton"
                    text: c.texts.close
                    enabled: c.closeEnabled
                    onClicked: c.close()
                }
                Button {
                    objectName: "generateButton"
                    text: c.texts.generate
                    highlighted: true
                    enabled: c.generateEnabled
                    onClicked: c.generate()
                }
            }
        }
    }
}
