import QtQuick
import KestKit.Design

// The AI settings card's account step: the health dot and title, then the balance with the account's
// buttons, the spending summary and the spending-limit editor for a signed-in account, or the pitch
// and the sign-in block; under both, the account's last error. Every press goes to the card model.
Column {
    id: step
    property KestAISettingsCardModel card
    // The card's text in its language; reading the language code makes every text follow it.
    function t(en, tr) { return card.languageCode.length >= 0 ? card.t(en, tr) : "" }
    readonly property var account: card.account
    spacing: 12

    component Symbol: Text {
        property string name
        text: Tokens.symbol(name)
        font.family: Tokens.symbolFontFamily
    }
    component StepButton: Item {
        id: button
        property string label
        property string symbol
        signal clicked()
        implicitWidth: buttonRow.implicitWidth + 22
        implicitHeight: buttonRow.implicitHeight + 12
        opacity: enabled ? (buttonTap.pressed ? 0.78 : 1) : 0.5
        Rectangle { anchors.fill: parent; radius: 8; color: Tokens.surface2; border.color: Tokens.borderSubtle; border.width: 1 }
        Row {
            id: buttonRow
            anchors.centerIn: parent
            spacing: 5
            Symbol {
                visible: button.symbol.length > 0
                name: button.symbol
                font.pixelSize: 12
                color: Tokens.textPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                font.family: Tokens.fontFamily
                font.pixelSize: 12  // 11.5
                font.weight: Font.Medium
                color: Tokens.textPrimary
            }
        }
        TapHandler { id: buttonTap; onTapped: button.clicked() }
    }

    // Header.
    Item {
        width: step.width
        height: Math.max(stepTitle.implicitHeight, refresh.visible ? refresh.height : badge.height)
        Row {
            spacing: 8
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (refresh.visible ? refresh.width : badge.width) - 8
            Rectangle {
                objectName: "healthDot"
                anchors.verticalCenter: parent.verticalCenter
                width: 9
                height: 9
                radius: 4.5
                color: step.account.healthColor
            }
            Text {
                id: stepTitle
                width: parent.width - 17
                anchors.verticalCenter: parent.verticalCenter
                text: step.t("1. Kestrolyn Account (Easiest Way)", "1. Kestrolyn Hesabı (En Kolay Yol)")
                wrapMode: Text.Wrap
                font.family: Tokens.fontFamily
                font.pixelSize: 14  // 13.5
                font.bold: true
                color: Tokens.textPrimary
            }
        }
        StepButton {
            id: refresh
            objectName: "accountRefreshButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: step.account.signedIn
            enabled: !step.account.refreshing
            symbol: step.account.refreshing ? "" : "arrow.clockwise"
            label: step.account.refreshing ? "…" : step.t("Refresh", "Yenile")
            onClicked: step.card.refreshAccount()
        }
        Rectangle {
            id: badge
            objectName: "notConnectedBadge"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: !step.account.signedIn
            width: badgeText.implicitWidth + 18
            height: badgeText.implicitHeight + 6
            radius: height / 2
            color: Tokens.surface2
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: step.t("Not connected", "Bağlı değil")
                font.family: Tokens.fontFamily
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Tokens.textSecondary
            }
        }
    }

    // Signed in with a profile: the balance and the account's buttons.
    Item {
        objectName: "balanceRow"
        visible: step.account.hasProfile === true
        width: step.width
        height: visible ? Math.max(balance.implicitHeight, actions.height) : 0
        Column {
            id: balance
            anchors.left: parent.left
            width: Math.max(0, parent.width - actions.width - 12)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Row {
                spacing: 8
                Text {
                    objectName: "creditsText"
                    text: step.account.creditsText || ""
                    font.family: Tokens.fontFamily
                    font.pixelSize: 21
                    font.bold: true
                    color: Tokens.textPrimary
                }
                Text {
                    objectName: "dollarsText"
                    anchors.baseline: parent.children[0].baseline
                    text: step.account.dollarsText || ""
                    font.family: Tokens.fontFamily
                    font.pixelSize: 12
                    color: Tokens.textSecondary
                }
            }
            Text {
                width: parent.width
                visible: (step.account.email || "").length > 0
                text: step.account.email || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Tokens.fontFamily
                font.pixelSize: 12  // 11.5
                color: Tokens.textSecondary
            }
        }
        FlowLayout {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, step.width * 0.6)
            spacing: 6
            lineSpacing: 6
            PrimaryButton {
                objectName: "topUpButton"
                visible: step.account.showTopUp === true
                text: step.t("Top Up ↗", "Kredi Yükle ↗")
                onClicked: step.card.openTopUp()
            }
            GlassButton {
                objectName: "spendingButton"
                visible: step.account.showSpending === true
                text: step.t("Spending ↗", "Harcama Özeti ↗")
                onClicked: step.card.openSpending()
            }
            GlassButton {
                objectName: "signOutButton"
                text: step.t("Sign Out", "Çıkış")
                onClicked: step.card.signOut()
            }
        }
    }
    Rectangle {
        width: step.width
        height: 1
        visible: step.account.hasProfile === true && step.account.showSummary === true
        color: Tokens.borderSubtle
    }
    Loader {
        objectName: "budgetSummary"
        width: step.width
        active: step.account.hasProfile === true && step.account.showSummary === true
        visible: active
        sourceComponent: KestAppBudgetSummaryBlock {
            store: step.card.creditsViewStore
            language: step.card.languageCode
        }
    }
    Item {
        objectName: "spendingLimitsRow"
        visible: step.account.hasProfile === true
        width: step.width
        height: visible ? limitsRow.implicitHeight : 0
        Row {
            id: limitsRow
            spacing: 5
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: step.card.uiState.showBudgetEditor ? "chevron.down" : "chevron.right"
                font.pixelSize: 10  // 9.5
                color: Tokens.textMuted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: step.t("Spending limits & low-balance alerts", "Harcama limiti ve düşük bakiye uyarısı")
                font.family: Tokens.fontFamily
                font.pixelSize: 12  // 11.5
                font.weight: Font.Medium
                color: Tokens.textSecondary
            }
        }
        TapHandler { onTapped: step.card.uiState.showBudgetEditor = !step.card.uiState.showBudgetEditor }
    }
    Loader {
        objectName: "budgetEditor"
        width: step.width
        active: step.account.hasProfile === true && step.card.uiState.showBudgetEditor
        visible: active
        sourceComponent: KestAppBudgetEditorBlock {
            store: step.card.creditsViewStore
            language: step.card.languageCode
        }
    }

    // Signed out, or signed in before the profile came.
    Text {
        objectName: "signedOutPitch"
        visible: step.account.hasProfile !== true
        width: step.width
        text: step.t("Use all AI models right away with one account — no API keys or technical setup needed.",
                          "API anahtarı veya teknik kurulum gerekmeden tek hesapla tüm AI modellerini hemen kullanın.")
        wrapMode: Text.Wrap
        font.family: Tokens.fontFamily
        font.pixelSize: 12
        color: Tokens.textSecondary
    }
    Loader {
        objectName: "authBlock"
        width: step.width
        active: step.account.hasProfile !== true
        visible: active
        sourceComponent: KestCreditsAuthBlock {
            store: step.card.creditsViewStore
            language: step.card.languageCode
            accentColor: step.card.accentColor
            compact: false
        }
    }

    // The account's last error.
    Rectangle {
        objectName: "accountError"
        visible: (step.account.lastError || "").length > 0
        width: step.width
        height: visible ? errorRow.implicitHeight + 18 : 0
        radius: 8
        color: Qt.rgba(Tokens.danger.r, Tokens.danger.g, Tokens.danger.b, 0.16)
        Row {
            id: errorRow
            x: 9
            y: 9
            width: parent.width - 18
            spacing: 6
            Symbol {
                topPadding: 1
                name: "exclamationmark.triangle.fill"
                font.pixelSize: 11
                color: Tokens.warning
            }
            Text {
                width: parent.width - 20
                text: step.account.lastError || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Tokens.fontFamily
                font.pixelSize: 12  // 11.5
                color: Tokens.textPrimary
            }
        }
    }
}
