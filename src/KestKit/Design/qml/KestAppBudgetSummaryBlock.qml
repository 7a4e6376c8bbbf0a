import QtQuick
import QtQuick.Layouts
import KestKit.Design

// The current application's spending against its caps, a badge and the gateway's warnings (plain text).
Item {
    id: block
    property KestCreditsViewStore store
    property string language: "en"
    readonly property KestAppBudgetSummaryBlockModel model: summaryModel

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    KestAppBudgetSummaryBlockModel {
        id: summaryModel
        store: block.store
        languageCode: block.language
    }

    component SpendRow: Column {
        id: spend
        property var row: ({})
        width: parent ? parent.width : 0
        spacing: 4
        RowLayout {
            width: parent.width
            spacing: 6
            Text {
                text: spend.row.label || ""
                textFormat: Text.PlainText
                font.family: Tokens.fontFamily
                font.pixelSize: 11
                color: Tokens.textSecondary
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "spendAmount"
                text: spend.row.amountText || ""
                textFormat: Text.PlainText
                font.family: Tokens.fontFamily
                font.pixelSize: 11
                font.weight: spend.row.hasCap ? Font.Medium : Font.Normal
                color: spend.row.hasCap ? Tokens.textPrimary : Tokens.textSecondary
            }
        }
        KestCompactProgressBar {
            objectName: "spendBar"
            visible: spend.row.hasCap === true
            width: parent.width
            ratio: spend.row.ratio || 0
            tint: spend.row.tint || Tokens.success
        }
    }

    Column {
        id: column
        width: parent.width
        spacing: 8

        RowLayout {
            width: parent.width
            spacing: 6
            Text {
                text: Tokens.symbol(summaryModel.titleSymbol)
                font.family: Tokens.symbolFontFamily
                font.pixelSize: 13
                color: Tokens.textSecondary
            }
            Text {
                objectName: "summaryTitle"
                Layout.fillWidth: true
                text: summaryModel.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Tokens.fontFamily
                font.pixelSize: 12  // 11.5
                font.weight: Font.DemiBold
                color: Tokens.textPrimary
            }
            Rectangle {
                objectName: "summaryBadge"
                visible: summaryModel.badgeText.length > 0
                implicitWidth: badge.implicitWidth + 12
                implicitHeight: badge.implicitHeight + 4
                radius: height / 2
                color: Qt.rgba(summaryModel.badgeColor.r, summaryModel.badgeColor.g, summaryModel.badgeColor.b, 0.16)
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: summaryModel.badgeText
                    textFormat: Text.PlainText
                    font.family: Tokens.fontFamily
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: summaryModel.badgeColor
                }
            }
        }

        SpendRow { objectName: "spendToday"; visible: summaryModel.hasBudget; row: summaryModel.today }
        SpendRow { objectName: "spendMonth"; visible: summaryModel.hasBudget; row: summaryModel.month }
        Text {
            objectName: "noBudgetText"
            visible: !summaryModel.hasBudget
            width: parent.width
            text: summaryModel.noBudgetText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Tokens.fontFamily
            font.pixelSize: 11
            color: Tokens.textMuted
        }

        Column {
            visible: summaryModel.warnings.length > 0
            width: parent.width
            spacing: 5
            Repeater {
                model: summaryModel.warnings
                delegate: Rectangle {
                    objectName: "budgetWarning"
                    required property var modelData
                    width: parent.width
                    height: warningRow.implicitHeight + 12
                    radius: 8
                    color: modelData.fill
                    border.color: modelData.stroke
                    border.width: 1
                    Row {
                        id: warningRow
                        x: 8
                        y: 6
                        width: parent.width - 16
                        spacing: 6
                        Text {
                            y: 1
                            text: Tokens.symbol(modelData.symbol)
                            font.family: Tokens.symbolFontFamily
                            font.pixelSize: 12
                            color: modelData.color
                        }
                        Text {
                            objectName: "budgetWarningText"
                            width: parent.width - 18
                            text: modelData.message
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Tokens.fontFamily
                            font.pixelSize: 11
                            color: Tokens.textPrimary
                        }
                    }
                }
            }
        }
    }
}
