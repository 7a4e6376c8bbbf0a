import QtQuick
import KestKit.Design

// The AI settings card's own-key section: the three provider tiles, then the key block for the own key
// (a masked field; save and clear go to the host, whose outcome is shown) or the credits line. The
// card model decides what exists and what each press does.
KestAIDisclosureCard {
    id: section
    property KestAISettingsCardModel card
    // The card's text in its language; reading the language code makes every text follow it.
    function t(en, tr) { return card.languageCode.length >= 0 ? card.t(en, tr) : "" }
    title: t("Use my own API key / provider (Optional)", "Kendi API anahtarımı kullanmak istiyorum (İsteğe bağlı)")
    expanded: card.uiState.showOwnKeySection
    onToggled: card.uiState.showOwnKeySection = !card.uiState.showOwnKeySection

    component Symbol: Text {
        property string name
        text: Tokens.symbol(name)
        font.family: Tokens.symbolFontFamily
        font.pixelSize: 12
    }

    content: Component {
        Column {
            spacing: 11
            Item {
                width: parent.width
                height: Math.max(intro.implicitHeight, connect.visible ? connect.height : 0)
                Text {
                    id: intro
                    anchors.left: parent.left
                    width: parent.width - (connect.visible ? connect.width + 8 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    text: section.t("Choose whether to use Kestrolyn Credits, your own API key, or local Ollama.",
                                         "Kestrolyn kredisi yerine kendi API anahtarınızı veya yerel Ollama motorunu seçebilirsiniz.")
                    wrapMode: Text.Wrap
                    font.family: Tokens.fontFamily
                    font.pixelSize: 12  // 11.5
                    color: Tokens.textSecondary
                }
                Item {
                    id: connect
                    objectName: "connectKestSageButton"
                    visible: section.card.hasConnectKestSage
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: connectRow.implicitWidth + 22
                    height: connectRow.implicitHeight + 12
                    opacity: connectTap.pressed ? 0.78 : 1
                    Rectangle { anchors.fill: parent; radius: 8; color: Tokens.surface2; border.color: Tokens.borderSubtle; border.width: 1 }
                    Row {
                        id: connectRow
                        anchors.centerIn: parent
                        spacing: 5
                        Symbol { name: "bolt.fill"; color: Tokens.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: section.t("Connect KestSage", "KestSage Bağla")
                            font.family: Tokens.fontFamily
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Tokens.textPrimary
                        }
                    }
                    TapHandler { id: connectTap; onTapped: section.card.connectKestSage() }
                }
            }
            Row {
                id: tiles
                width: parent.width
                spacing: 8
                Repeater {
                    model: section.card.providerTiles
                    delegate: Item {
                        id: tile
                        required property var modelData
                        objectName: "providerTile_" + modelData.provider
                        width: (tiles.width - 16) / 3
                        height: tileColumn.implicitHeight + 20
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: tile.modelData.selected ? Tokens.surface3 : Tokens.surface1
                            border.width: 1
                            border.color: tile.modelData.selected ? Qt.rgba(section.card.accentColor.r, section.card.accentColor.g,
                                                                            section.card.accentColor.b, 0.85) : Tokens.borderSubtle
                        }
                        Column {
                            id: tileColumn
                            x: 10
                            y: 10
                            width: tile.width - 20
                            spacing: 4
                            Item {
                                width: parent.width
                                height: icon.implicitHeight
                                Symbol {
                                    id: icon
                                    anchors.left: parent.left
                                    name: tile.modelData.icon
                                    color: tile.modelData.selected ? section.card.accentColor : Tokens.textSecondary
                                }
                                Symbol {
                                    anchors.right: parent.right
                                    visible: tile.modelData.selected
                                    name: "checkmark.circle.fill"
                                    color: section.card.accentColor
                                }
                            }
                            Text {
                                width: parent.width
                                text: tile.modelData.title
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: Tokens.fontFamily
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Tokens.textPrimary
                            }
                            Text {
                                width: parent.width
                                text: tile.modelData.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: Tokens.fontFamily
                                font.pixelSize: 11  // 10.5
                                color: Tokens.textSecondary
                            }
                        }
                        TapHandler { onTapped: section.card.selectProvider(tile.modelData.provider) }
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                visible: section.card.provider === "openAI"
                color: Tokens.borderSubtle
            }
            Column {
                objectName: "keyBlock"
                width: parent.width
                spacing: 6
                visible: section.card.provider === "openAI"
                Item {
                    width: parent.width
                    height: keyLabel.implicitHeight
                    Text {
                        id: keyLabel
                        anchors.left: parent.left
                        text: section.t("API Key (system keyring)", "API Anahtarı (sistem anahtarlığı)")
                        font.family: Tokens.fontFamily
                        font.pixelSize: 12  // 11.5
                        font.weight: Font.DemiBold
                        color: Tokens.textSecondary
                    }
                    Row {
                        objectName: "savedKeyMark"
                        anchors.right: parent.right
                        visible: section.card.hasSavedAPIKey
                        spacing: 4
                        Symbol { name: "checkmark.shield.fill"; font.pixelSize: 11; color: Tokens.success }
                        Text {
                            text: section.t("Saved securely", "Güvenle kayıtlı")
                            font.family: Tokens.fontFamily
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            color: Tokens.success
                        }
                    }
                }
                Row {
                    id: keyRow
                    width: parent.width
                    spacing: 8
                    GlassInputField {
                        id: keyField
                        objectName: "apiKeyField"
                        width: keyRow.width - save.width - 8 - (clear.visible ? clear.width + 8 : 0)
                        cornerRadius: 9
                        horizontalPadding: 10
                        verticalPadding: 7
                        text: section.card.uiState.apiKeyInput
                        input.echoMode: TextInput.Password
                        input.passwordCharacter: "•"
                        onEdited: section.card.uiState.apiKeyInput = text
                        Text {
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 20
                            visible: keyField.text.length === 0
                            text: section.card.apiKeyPlaceholder
                            elide: Text.ElideRight
                            font.family: Tokens.fontFamily
                            font.pixelSize: 13
                            color: Tokens.textMuted
                        }
                    }
                    PrimaryButton {
                        id: save
                        objectName: "saveKeyButton"
                        enabled: section.card.canSaveAPIKey
                        opacity: enabled ? 1 : 0.45
                        text: section.t("Save Key", "Kaydet")
                        onClicked: section.card.saveAPIKey()
                    }
                    GlassButton {
                        id: clear
                        objectName: "clearKeyButton"
                        visible: section.card.showClearAPIKey
                        text: section.t("Clear", "Temizle")
                        onClicked: section.card.clearAPIKey()
                    }
                }
                Text {
                    objectName: "keyFeedback"
                    width: parent.width
                    visible: section.card.uiState.apiKeyFeedback.length > 0
                    text: section.card.uiState.apiKeyFeedback
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Tokens.fontFamily
                    font.pixelSize: 11
                    color: section.card.uiState.apiKeyFeedbackIsError ? Tokens.danger : Tokens.success
                }
            }
            Row {
                objectName: "creditsLine"
                width: parent.width
                spacing: 6
                visible: section.card.provider === "kestrolynCredits"
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: section.card.account.signedIn ? "checkmark.seal.fill" : "info.circle"
                    color: section.card.account.signedIn ? Tokens.success : section.card.accentColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 18
                    wrapMode: Text.Wrap
                    text: section.card.account.signedIn
                          ? section.t("Connected automatically with your Kestrolyn account.",
                                           "Kestrolyn hesabınızla otomatik olarak çalışır.")
                          : section.t("Sign in to Kestrolyn above — no separate API key needed.",
                                           "Yukarıdan Kestrolyn hesabınıza giriş yapın — ayrıca API anahtarı gerekmez.")
                    font.family: Tokens.fontFamily
                    font.pixelSize: 12  // 11.5
                    color: Tokens.textSecondary
                }
            }
        }
    }
}
