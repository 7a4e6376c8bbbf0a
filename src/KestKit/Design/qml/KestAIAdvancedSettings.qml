import QtQuick
import KestKit.Design

// The AI settings card's advanced settings: which catalogue the card works from with a button that
// fetches it anew, and the endpoint and model of the host's configuration typed by hand (each
// keystroke writes the configuration through the card model, exactly as typed).
KestAIDisclosureCard {
    id: section
    property KestAISettingsCardModel card
    // The card's text in its language; reading the language code makes every text follow it.
    function t(en, tr) { return card.languageCode.length >= 0 ? card.t(en, tr) : "" }
    title: t("Advanced settings (Catalog sync & manual endpoint)", "Gelişmiş ayarlar (Katalog güncelleme ve özel uç nokta)")
    expanded: card.uiState.showAdvancedSettings
    onToggled: card.uiState.showAdvancedSettings = !card.uiState.showAdvancedSettings

    component FieldRow: Row {
        id: fieldRow
        property string label
        property string value
        property string placeholder
        property string fieldName
        signal edited(string text)
        spacing: 10
        Text {
            // 72 in the original look; Turkish's "Model Kimliği" needs a little more.
            width: 88
            anchors.verticalCenter: parent.verticalCenter
            text: fieldRow.label
            elide: Text.ElideRight
            font.family: Tokens.fontFamily
            font.pixelSize: 12  // 11.5
            font.weight: Font.Medium
            color: Tokens.textSecondary
        }
        GlassInputField {
            id: field
            objectName: fieldRow.fieldName
            width: fieldRow.width - 98
            cornerRadius: 8
            horizontalPadding: 9
            verticalPadding: 6
            text: fieldRow.value
            input.font.family: "DejaVu Sans Mono"
            input.font.pixelSize: 12
            onEdited: fieldRow.edited(text)
            Text {
                x: 9
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 18
                visible: field.text.length === 0
                text: fieldRow.placeholder
                elide: Text.ElideRight
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 12
                color: Tokens.textMuted
            }
        }
    }

    content: Component {
        Column {
            spacing: 10
            Item {
                width: parent.width
                height: Math.max(line.implicitHeight, sync.height)
                Text {
                    id: line
                    anchors.left: parent.left
                    objectName: "catalogLine"
                    width: parent.width - sync.width - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: section.card.catalogLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Tokens.fontFamily
                    font.pixelSize: 11
                    color: Tokens.textSecondary
                }
                Item {
                    id: sync
                    objectName: "syncCatalogButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: !section.card.isSyncing
                    width: syncRow.implicitWidth + 22
                    height: syncRow.implicitHeight + 12
                    opacity: syncTap.pressed ? 0.78 : 1
                    Rectangle { anchors.fill: parent; radius: 8; color: Tokens.surface2; border.color: Tokens.borderSubtle; border.width: 1 }
                    Row {
                        id: syncRow
                        anchors.centerIn: parent
                        spacing: 5
                        Text {
                            objectName: "syncSymbol"
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tokens.symbol("arrow.triangle.2.circlepath")
                            font.family: Tokens.symbolFontFamily
                            font.pixelSize: 13
                            color: Tokens.textPrimary
                            // The same arrows turn while a refresh runs: the activity indicator.
                            RotationAnimator on rotation {
                                running: section.card.isSyncing
                                from: 360
                                to: 0
                                duration: 900
                                loops: Animation.Infinite
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: section.t("Update Model List", "Model Listesini Güncelle")
                            font.family: Tokens.fontFamily
                            font.pixelSize: 13  // 12.5
                            font.weight: Font.Medium
                            color: Tokens.textPrimary
                        }
                    }
                    TapHandler { id: syncTap; onTapped: section.card.syncCatalog() }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Tokens.borderSubtle }
            Column {
                width: parent.width
                spacing: 8
                Text {
                    text: section.t("Manual Endpoint & Model Override", "Manuel Uç Nokta & Model Ayarı")
                    font.family: Tokens.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Tokens.textSecondary
                }
                FieldRow {
                    width: parent.width
                    fieldName: "endpointField"
                    label: section.t("Endpoint", "Uç Nokta")
                    value: section.card.endpointURL
                    placeholder: section.card.endpointPlaceholder
                    onEdited: (text) => section.card.endpointURL = text
                }
                FieldRow {
                    width: parent.width
                    fieldName: "modelField"
                    label: section.t("Model ID", "Model Kimliği")
                    value: section.card.model
                    placeholder: section.card.modelPlaceholder
                    onEdited: (text) => section.card.model = text
                }
            }
        }
    }
}
