import QtQuick
import KestKit.Design

// The AI settings card's quick picks: title, subtitle and the chip naming the model in use, then up to
// four tiles in two columns. A tile writes its model through the card model; everything shown comes
// from it.
Column {
    id: section
    property KestAISettingsCardModel card
    // The card's text in its language; reading the language code makes every text follow it.
    function t(en, tr) { return card.languageCode.length >= 0 ? card.t(en, tr) : "" }
    spacing: 11

    Item {
        width: section.width
        height: Math.max(heading.implicitHeight, chip.height)
        Column {
            id: heading
            anchors.left: parent.left
            width: Math.max(0, parent.width - chip.width - 6)
            spacing: 2
            Text {
                objectName: "quickPicksTitle"
                width: parent.width
                text: section.t("2. Quick Model Selection", "2. Hızlı Model Seçimi")
                wrapMode: Text.Wrap
                font.family: Tokens.fontFamily
                font.pixelSize: 14  // 13.5
                font.bold: true
                color: Tokens.textPrimary
            }
            Text {
                width: parent.width
                text: section.t("Not sure which to pick? Auto selects the best model for each task.",
                                     "Emin değilseniz Otomatik seçeneği sizin için en uygun modeli seçer.")
                wrapMode: Text.Wrap
                font.family: Tokens.fontFamily
                font.pixelSize: 12  // 11.5
                color: Tokens.textSecondary
            }
        }
        Rectangle {
            id: chip
            objectName: "activeChip"
            anchors.right: parent.right
            width: Math.min(chipText.implicitWidth + 18, section.width * 0.45)
            height: chipText.implicitHeight + 8
            radius: height / 2
            color: Qt.rgba(section.card.accentColor.r, section.card.accentColor.g, section.card.accentColor.b, 0.14)
            border.color: Qt.rgba(section.card.accentColor.r, section.card.accentColor.g, section.card.accentColor.b, 0.35)
            border.width: 1
            Text {
                id: chipText
                objectName: "activeChipText"
                anchors.centerIn: parent
                width: parent.width - 18
                horizontalAlignment: Text.AlignHCenter
                text: section.card.activeChipText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Tokens.fontFamily
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: section.card.accentColor
            }
        }
    }
    Text {
        objectName: "selectionNotice"
        width: section.width
        visible: section.card.selectionNotice.length > 0
        text: section.card.selectionNotice
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Tokens.fontFamily
        font.pixelSize: 11
        color: Tokens.warning
    }
    Grid {
        id: grid
        columns: 2
        columnSpacing: 8
        rowSpacing: 8
        Repeater {
            model: section.card.quickPicks
            delegate: Item {
                id: tile
                required property var modelData
                objectName: "quickPick_" + modelData.key
                width: (section.width - 8) / 2
                height: Math.max(84, tileColumn.implicitHeight + 22)
                Rectangle {
                    anchors.fill: parent
                    radius: 11
                    color: tile.modelData.selected ? Qt.rgba(section.card.accentColor.r, section.card.accentColor.g,
                                                             section.card.accentColor.b, 0.16) : Tokens.surface1
                    border.width: 1
                    border.color: tile.modelData.selected ? Qt.rgba(section.card.accentColor.r, section.card.accentColor.g,
                                                                    section.card.accentColor.b, 0.8) : Tokens.borderSubtle
                }
                Column {
                    id: tileColumn
                    x: 11
                    y: 11
                    width: tile.width - 22
                    spacing: 5
                    Item {
                        width: parent.width
                        height: Math.max(tileTitle.implicitHeight, badge.height)
                        Text {
                            id: tileTitle
                            anchors.left: parent.left
                            width: Math.max(0, parent.width - badge.width - 6)
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.modelData.title
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Tokens.fontFamily
                            font.pixelSize: 13  // 12.5
                            font.weight: Font.DemiBold
                            color: Tokens.textPrimary
                        }
                        Rectangle {
                            id: badge
                            objectName: "quickPickBadge"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            readonly property color tint: section.card.tint(tile.modelData.badgeTint)
                            width: Math.min(badgeText.implicitWidth + 13, parent.width * 0.6)
                            height: badgeText.implicitHeight + 4
                            radius: height / 2
                            color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                width: parent.width - 13
                                horizontalAlignment: Text.AlignHCenter
                                text: tile.modelData.badge
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: Tokens.fontFamily
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                                color: badge.tint
                            }
                        }
                    }
                    Text {
                        width: parent.width
                        text: tile.modelData.description
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.family: Tokens.fontFamily
                        font.pixelSize: 11
                        color: Tokens.textSecondary
                    }
                    Text {
                        width: parent.width
                        text: tile.modelData.rowName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Tokens.fontFamily
                        font.pixelSize: 11  // 10.5
                        font.weight: Font.Medium
                        color: Tokens.textMuted
                    }
                }
                TapHandler { onTapped: section.card.selectQuickPick(tile.modelData.key) }
            }
        }
    }
}
