import QtQuick
import QtQuick.Layouts
import KestKit.Design

// The virtual-memory card: title and badges with the action row, two gauge bars and four stat tiles. The
// model decides every text, colour and whether the header stacks, the bars stand side by side and how many
// tile columns there are, from the width this view gives it.
GlassCard {
    id: card
    required property VirtualMemoryGaugeCardModel model
    padding: 14
    cornerRadius: 13
    implicitWidth: 600
    implicitHeight: column.implicitHeight + 2 * padding

    Binding { target: card.model; property: "availableWidth"; value: card.width }
    Binding { target: card.model; property: "headerNaturalWidth"; value: badges.oneLineWidth + (actions.visible ? 8 + actions.implicitWidth : 0) }

    component Badge: Rectangle {
        property alias text: badgeText.text
        property color textColor
        property real sidePadding: 6
        property bool mono: true
        implicitWidth: badgeText.implicitWidth + 2 * sidePadding
        implicitHeight: badgeText.implicitHeight + 4
        radius: height / 2
        Text {
            id: badgeText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.family: parent.mono ? "DejaVu Sans Mono" : Qt.application.font.family
            color: parent.textColor
        }
    }

    ColumnLayout {
        id: column
        width: card.width - 2 * card.padding
        spacing: 10

        GridLayout {
            columns: card.model.headerStacked ? 1 : 3
            columnSpacing: 8
            rowSpacing: 8
            Layout.fillWidth: true
            Flow {
                id: badges
                spacing: 7
                Layout.fillWidth: card.model.headerStacked
                Layout.preferredWidth: card.model.headerStacked ? -1 : oneLineWidth
                readonly property real oneLineWidth: titleRow.implicitWidth + statusBadge.implicitWidth + 7
                    + (liveBadge.visible ? liveBadge.implicitWidth + 7 : 0)
                    + (effectiveBadge.visible ? effectiveBadge.implicitWidth + 7 : 0)
                Row {
                    id: titleRow
                    spacing: 6
                    Text {
                        text: Tokens.symbol("externaldrive.badge.timemachine")
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 13
                        color: card.model.statusColor
                    }
                    Text {
                        objectName: "cardTitle"
                        text: card.model.title
                        font.pixelSize: 13
                        font.bold: true
                        color: Tokens.textPrimary
                    }
                }
                Badge {
                    id: statusBadge
                    objectName: "statusBadge"
                    text: card.model.statusBadge
                    sidePadding: 7
                    color: Qt.rgba(card.model.statusColor.r, card.model.statusColor.g, card.model.statusColor.b, 0.22)
                    textColor: card.model.statusColor
                }
                Badge {
                    id: liveBadge
                    visible: card.model.showLiveBadge
                    text: card.model.liveBadge
                    mono: false
                    color: Qt.rgba(Tokens.success.r, Tokens.success.g, Tokens.success.b, 0.18)
                    textColor: Tokens.success
                }
                Badge {
                    id: effectiveBadge
                    objectName: "effectiveBadge"
                    visible: card.model.effectiveBadge.length > 0
                    text: card.model.effectiveBadge
                    color: Tokens.surface2
                    textColor: Tokens.textSecondary
                }
            }
            Item { visible: !card.model.headerStacked; Layout.fillWidth: true; Layout.minimumWidth: 8 }
            Row {
                id: actions
                objectName: "actionRow"
                visible: card.model.showActions
                spacing: 6
                GlassButton {
                    objectName: "smartOffloadButton"
                    text: card.model.smartOffloadLabel
                    isActive: true
                    onClicked: card.model.smartOffload()
                }
                GlassButton {
                    objectName: "thawButton"
                    visible: card.model.showThaw
                    text: card.model.thawLabel
                    onClicked: card.model.thaw()
                }
                GlassButton {
                    objectName: "diskLabButton"
                    visible: card.model.showDiskLab
                    text: card.model.diskLabLabel
                    onClicked: card.model.openDiskLab()
                }
            }
        }

        GridLayout {
            columns: card.model.barsSideBySide ? 2 : 1
            columnSpacing: 14
            rowSpacing: 10
            Layout.fillWidth: true
            Repeater {
                model: card.model.bars
                delegate: ColumnLayout {
                    id: bar
                    required property var modelData
                    spacing: 5
                    Layout.fillWidth: true
                    RowLayout {
                        Layout.fillWidth: true
                        Text { text: bar.modelData.title; font.pixelSize: 10; font.bold: true; color: Tokens.textSecondary }
                        Item { Layout.fillWidth: true }
                        Text {
                            text: bar.modelData.valueText
                            font.pixelSize: 11; font.weight: Font.DemiBold; font.family: "DejaVu Sans Mono"
                            color: Tokens.textPrimary
                        }
                    }
                    Rectangle {
                        id: track
                        Layout.fillWidth: true
                        height: 6; radius: 3
                        color: Qt.rgba(1, 1, 1, 0.08)
                        Rectangle {
                            height: parent.height; radius: 3
                            width: Math.min(track.width, Math.max(bar.modelData.minimumFill, bar.modelData.fraction * track.width))
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: bar.modelData.tint }
                                GradientStop { position: 1; color: bar.modelData.tintEnd }
                            }
                        }
                    }
                }
            }
        }

        GridLayout {
            columns: card.model.tileColumns
            columnSpacing: 8
            rowSpacing: 8
            Layout.fillWidth: true
            Repeater {
                model: card.model.tiles
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: tileColumn.implicitHeight + 14
                    radius: 8
                    color: Tokens.surface1
                    Column {
                        id: tileColumn
                        x: 9; y: 7
                        width: tile.width - 18
                        spacing: 2
                        Text { text: tile.modelData.label; font.pixelSize: 10; color: Tokens.textMuted; elide: Text.ElideRight; width: parent.width }
                        Text {
                            text: tile.modelData.value
                            font.pixelSize: 11; font.bold: true; font.family: "DejaVu Sans Mono"
                            color: tile.modelData.tint
                            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 8
                            elide: Text.ElideRight; width: parent.width
                        }
                        Text {
                            visible: tile.modelData.detail.length > 0
                            text: tile.modelData.detail
                            textFormat: Text.PlainText
                            font.pixelSize: 9; font.family: "DejaVu Sans Mono"
                            color: Tokens.textSecondary
                            elide: Text.ElideMiddle; width: parent.width
                        }
                    }
                }
            }
        }
    }
}
