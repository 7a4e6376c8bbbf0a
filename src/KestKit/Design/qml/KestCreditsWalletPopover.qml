import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design

// The credits wallet: balance, spending blocks, portal links, sign out and sign-in, and the store's last
// error as plain text. What it shows and what each press does come from its model.
Rectangle {
    id: popover
    property KestCreditsViewStore store
    property color accentColor: Tokens.accentCyan
    property string language: ""  // empty: follow the kit language
    readonly property KestCreditsWalletPopoverModel model: popoverModel

    width: 352
    implicitWidth: 352
    implicitHeight: column.implicitHeight + 28
    height: implicitHeight
    radius: 12
    color: Qt.rgba(18 / 255, 21 / 255, 40 / 255, 0.97)
    border.color: Tokens.borderSubtle
    border.width: 1

    KestCreditsWalletPopoverModel {
        id: popoverModel
        store: popover.store
        accentColor: popover.accentColor
        languageOverride: popover.language
    }
    Component.onCompleted: popoverModel.appeared()

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Tokens.borderSubtle
    }

    Column {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 12

        RowLayout {
            width: parent.width
            spacing: 8
            Rectangle { width: 8; height: 8; radius: 4; color: popoverModel.dotColor }
            Text {
                objectName: "popoverTitle"
                Layout.fillWidth: true
                text: popoverModel.title
                textFormat: Text.PlainText
                font.family: Tokens.fontFamily
                font.pixelSize: 14  // 13.5
                font.bold: true
                color: Tokens.textPrimary
            }
            Item {
                objectName: "popoverRefreshIcon"
                implicitWidth: 18
                implicitHeight: 18
                enabled: !popoverModel.refreshBusy
                KestBusyIndicator {
                    anchors.fill: parent
                    visible: popoverModel.refreshBusy
                    running: visible
                }
                Text {
                    anchors.centerIn: parent
                    visible: !popoverModel.refreshBusy
                    text: Tokens.symbol(popoverModel.refreshSymbol)
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: 14
                    color: Tokens.textSecondary
                }
                HoverHandler { id: refreshHover }
                TapHandler { onTapped: popoverModel.refresh() }
                ToolTip.visible: refreshHover.hovered
                ToolTip.text: popoverModel.refreshText
                ToolTip.delay: 600
            }
        }

        Loader {
            objectName: "popoverAccount"
            width: parent.width
            sourceComponent: popoverModel.connected ? connectedPart : signedOutPart
        }

        Rectangle {
            objectName: "popoverError"
            visible: popoverModel.errorText.length > 0
            width: parent.width
            height: errorRow.implicitHeight + 16
            radius: 8
            color: Qt.rgba(Tokens.danger.r, Tokens.danger.g, Tokens.danger.b, 0.16)
            Row {
                id: errorRow
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 6
                Text {
                    y: 1
                    text: Tokens.symbol(popoverModel.errorSymbol)
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: 12
                    color: Tokens.warning
                }
                Text {
                    objectName: "popoverErrorText"
                    width: parent.width - 18
                    text: popoverModel.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Tokens.fontFamily
                    font.pixelSize: 11
                    color: Tokens.textPrimary
                }
            }
        }
    }

    Component {
        id: connectedPart
        Column {
            width: parent ? parent.width : 0
            spacing: 12
            Rectangle {
                objectName: "balanceCard"
                width: parent.width
                height: card.implicitHeight + 20
                radius: 10
                color: Tokens.surface1
                border.color: Tokens.borderSubtle
                border.width: 1
                Column {
                    id: card
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 4
                    Row {
                        spacing: 8
                        Text {
                            id: balance
                            objectName: "popoverBalance"
                            text: popoverModel.balanceText
                            textFormat: Text.PlainText
                            font.family: Tokens.fontFamily
                            font.pixelSize: 22
                            font.bold: true
                            color: Tokens.textPrimary
                        }
                        Text {
                            objectName: "popoverDollars"
                            anchors.baseline: balance.baseline
                            text: popoverModel.dollarText
                            textFormat: Text.PlainText
                            font.family: Tokens.fontFamily
                            font.pixelSize: 12  // 11.5
                            color: Tokens.textSecondary
                        }
                    }
                    Row {
                        spacing: 6
                        visible: popoverModel.emailText.length > 0 || popoverModel.heldText.length > 0
                        Text {
                            objectName: "popoverEmail"
                            visible: popoverModel.emailText.length > 0
                            width: Math.min(implicitWidth, card.width - (held.visible ? held.implicitWidth + 6 : 0))
                            anchors.verticalCenter: parent.verticalCenter
                            text: popoverModel.emailText
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            font.family: Tokens.fontFamily
                            font.pixelSize: 12  // 11.5
                            color: Tokens.textSecondary
                        }
                        Text {
                            id: held
                            objectName: "popoverHeld"
                            visible: popoverModel.heldText.length > 0
                            anchors.verticalCenter: parent.verticalCenter
                            text: popoverModel.heldText
                            textFormat: Text.PlainText
                            font.family: Tokens.fontFamily
                            font.pixelSize: 11  // 10.5
                            color: Tokens.textMuted
                        }
                    }
                }
            }
            KestAppBudgetSummaryBlock { width: parent.width; store: popover.store; language: popoverModel.languageCode }
            Divider {}
            KestAppBudgetEditorBlock { width: parent.width; store: popover.store; language: popoverModel.languageCode }
            Divider {}
            FlowLayout {
                width: parent.width
                spacing: 7
                lineSpacing: 7
                KestCreditsButton {
                    objectName: "popoverTopUp"
                    visible: popoverModel.topUpVisible
                    primary: true
                    text: popoverModel.topUpText
                    onClicked: popoverModel.openTopUp()
                }
                KestCreditsButton {
                    objectName: "popoverManage"
                    visible: popoverModel.manageVisible
                    text: popoverModel.manageText
                    onClicked: popoverModel.openManage()
                }
                KestCreditsButton {
                    objectName: "popoverRefresh"
                    text: popoverModel.refreshText
                    enabled: !popoverModel.refreshBusy
                    onClicked: popoverModel.refresh()
                }
                KestCreditsButton {
                    objectName: "popoverSignOut"
                    text: popoverModel.signOutText
                    onClicked: popoverModel.signOut()
                }
            }
            KestCreditsAuthBlock {
                width: parent.width
                store: popover.store
                accentColor: popover.accentColor
                language: popoverModel.languageCode
                compact: true
            }
        }
    }

    Component {
        id: signedOutPart
        Column {
            width: parent ? parent.width : 0
            spacing: 12
            Text {
                objectName: "popoverIntro"
                width: parent.width
                text: popoverModel.introText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Tokens.fontFamily
                font.pixelSize: 12  // 11.5
                color: Tokens.textSecondary
            }
            KestCreditsAuthBlock {
                width: parent.width
                store: popover.store
                accentColor: popover.accentColor
                language: popoverModel.languageCode
                compact: true
            }
            Divider { visible: popoverModel.linksVisible }
            FlowLayout {
                visible: popoverModel.linksVisible
                width: parent.width
                spacing: 7
                lineSpacing: 7
                KestCreditsButton {
                    objectName: "popoverTopUp"
                    visible: popoverModel.topUpVisible
                    text: popoverModel.topUpText
                    onClicked: popoverModel.openTopUp()
                }
                KestCreditsButton {
                    objectName: "popoverManage"
                    visible: popoverModel.manageVisible
                    text: popoverModel.manageText
                    onClicked: popoverModel.openManage()
                }
            }
        }
    }
}
