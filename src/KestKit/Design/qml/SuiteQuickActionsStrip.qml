import QtQuick
import QtQuick.Controls
import KestKit.Design

// The suite's quick actions: a scrollable row of chips grouped by member, a header in the regular layout,
// and the strip's own question before "Kill Frozen". Every text, colour and action comes from its model;
// with nothing reachable it takes no space.
Item {
    id: strip
    required property SuiteQuickActionsStripModel model
    readonly property bool compact: model.compact

    visible: !model.isEmpty
    implicitHeight: model.isEmpty ? 0 : row.implicitHeight + (compact ? 0 : 14)
    implicitWidth: model.isEmpty ? 0 : row.implicitWidth + (compact ? 4 : 28)

    Rectangle {
        anchors.fill: parent
        visible: !strip.compact
        color: Tokens.surface1
    }
    Flickable {
        anchors.fill: parent
        contentWidth: row.implicitWidth + (strip.compact ? 4 : 28)
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: row
            x: strip.compact ? 2 : 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: strip.compact ? 6 : 8
            Row {
                visible: !strip.compact
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                rightPadding: 2
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tokens.symbol("square.grid.2x2.fill")
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: 10
                    color: Tokens.textMuted
                }
                Text {
                    objectName: "stripHeader"
                    anchors.verticalCenter: parent.verticalCenter
                    text: strip.model.headerTitle
                    font.pixelSize: 11
                    font.bold: true
                    color: Tokens.textMuted
                }
            }
            Repeater {
                model: strip.model.chips
                delegate: Item {
                    id: chip
                    required property var modelData
                    objectName: "chip" + modelData.number
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: label.implicitWidth + 2 * (strip.compact ? 8 : 10)
                    implicitHeight: label.implicitHeight + 2 * (strip.compact ? 4 : 5)
                    width: implicitWidth; height: implicitHeight
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: chip.modelData.fillColor
                        border.color: chip.modelData.strokeColor
                        border.width: 1
                    }
                    Row {
                        id: label
                        anchors.centerIn: parent
                        spacing: 5
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.symbolGlyph
                            font.family: Tokens.symbolFontFamily
                            font.pixelSize: strip.compact ? 10 : 11
                            color: chip.modelData.textColor
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.title
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            font.pixelSize: strip.compact ? 10 : 11
                            font.weight: Font.DemiBold
                            color: chip.modelData.textColor
                        }
                    }
                    HoverHandler { id: hover }
                    TapHandler { onTapped: strip.model.press(chip.modelData.number) }
                    ToolTip.visible: hover.hovered
                    ToolTip.text: chip.modelData.helpText
                    ToolTip.delay: 600
                }
            }
        }
    }
    Popup {
        objectName: "killConfirmation"
        visible: strip.model.confirmationPending
        closePolicy: Popup.CloseOnEscape
        onClosed: if (strip.model.confirmationPending) strip.model.answerConfirmation(false)
        y: strip.height
        padding: 12
        background: Rectangle { color: Tokens.surface2; radius: 10; border.color: Tokens.borderSubtle }
        contentItem: Column {
            spacing: 10
            Text {
                text: strip.model.confirmationText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                width: Math.min(implicitWidth, 320)
                color: Tokens.textPrimary
                font.pixelSize: 12
            }
            Row {
                spacing: 8
                GlassButton { objectName: "cancelKill"; text: strip.model.cancelTitle; onClicked: strip.model.answerConfirmation(false) }
                GlassButton { objectName: "confirmKill"; text: strip.model.confirmTitle; onClicked: strip.model.answerConfirmation(true) }
            }
        }
    }
}
