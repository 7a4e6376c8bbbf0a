import QtQuick
import KestKit.Design

// The AI settings card's model browser: a collapsible section with the search field, the category chips
// and a bounded, lazily built list of every model the card knows. A row writes its model through the card
// model; the filter, the marks, the price tiers and the badges all come from it.
KestAIDisclosureCard {
    id: browser
    property KestAISettingsCardModel card
    // The card's text in its language; reading the language code makes every text follow it.
    function t(en, tr) { return card.languageCode.length >= 0 ? card.t(en, tr) : "" }
    title: card.browserTitle
    expanded: card.uiState.showAllModels
    onToggled: card.uiState.showAllModels = !card.uiState.showAllModels

    component Chip: Rectangle {
        property string label
        property color tint
        implicitWidth: chipText.implicitWidth + 12
        implicitHeight: chipText.implicitHeight + 4
        radius: height / 2
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)
        Text {
            id: chipText
            anchors.centerIn: parent
            text: parent.label
            textFormat: Text.PlainText
            font.family: Tokens.fontFamily
            font.pixelSize: 10
            font.weight: Font.Medium
            color: parent.tint
        }
    }

    content: Component {
        Column {
            spacing: 10
            Rectangle {
                width: parent.width
                height: searchRow.implicitHeight + 14
                radius: 9
                color: Tokens.surface2
                border.color: Tokens.borderSubtle
                border.width: 1
                Row {
                    id: searchRow
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 20
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tokens.symbol("magnifyingglass")
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 12
                        color: Tokens.textMuted
                    }
                    TextInput {
                        id: search
                        objectName: "modelSearchField"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 18 - (clearSearch.visible ? clearSearch.width + 6 : 0)
                        clip: true
                        selectByMouse: true
                        text: browser.card.uiState.searchQuery
                        onTextEdited: browser.card.uiState.searchQuery = text
                        color: Tokens.textPrimary
                        font.family: Tokens.fontFamily
                        font.pixelSize: 12
                        Text {
                            anchors.fill: parent
                            visible: search.text.length === 0
                            text: browser.t("Search models (ChatGPT, Claude, Gemini, free…)",
                                                 "Model ara (ChatGPT, Claude, Gemini, ücretsiz…)")
                            elide: Text.ElideRight
                            font: search.font
                            color: Tokens.textMuted
                        }
                    }
                    Text {
                        id: clearSearch
                        objectName: "clearSearchButton"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: browser.card.uiState.searchQuery.length > 0
                        text: Tokens.symbol("xmark.circle.fill")
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 12
                        color: Tokens.textMuted
                        TapHandler { onTapped: browser.card.clearSearch() }
                    }
                }
            }
            FlowLayout {
                width: parent.width
                spacing: 6
                lineSpacing: 6
                Repeater {
                    model: browser.card.categories
                    delegate: Rectangle {
                        id: categoryChip
                        required property var modelData
                        objectName: "category_" + modelData.value
                        implicitWidth: categoryText.implicitWidth + 20
                        implicitHeight: categoryText.implicitHeight + 9
                        radius: height / 2
                        color: modelData.selected ? browser.card.accentColor : Tokens.surface2
                        border.width: 1
                        border.color: modelData.selected ? "transparent" : Tokens.borderSubtle
                        Text {
                            id: categoryText
                            anchors.centerIn: parent
                            text: categoryChip.modelData.title
                            font.family: Tokens.fontFamily
                            font.pixelSize: 11
                            font.weight: categoryChip.modelData.selected ? Font.DemiBold : Font.Medium
                            color: categoryChip.modelData.selected ? Qt.rgba(0, 0, 0, 0.9) : Tokens.textPrimary
                        }
                        TapHandler { onTapped: browser.card.selectCategory(categoryChip.modelData.value) }
                    }
                }
            }
            Text {
                objectName: "browserSelectionNotice"
                width: parent.width
                visible: browser.card.selectionNotice.length > 0
                text: browser.card.selectionNotice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Tokens.fontFamily
                font.pixelSize: 11
                color: Tokens.warning
            }
            ListView {
                id: list
                objectName: "modelList"
                width: parent.width
                visible: count > 0
                height: visible ? Math.max(160, Math.min(260, contentHeight + 4)) : 0
                clip: true
                spacing: 6
                topMargin: 2
                bottomMargin: 2
                boundsBehavior: Flickable.StopAtBounds
                model: browser.card.browserRows
                delegate: Item {
                    id: row
                    required property string rowId
                    required property string displayName
                    required property string vendor
                    required property string summary
                    required property bool recommended
                    required property bool readyHere
                    required property bool selected
                    required property var badges
                    objectName: "modelRow"
                    width: ListView.view.width
                    height: rowColumn.implicitHeight + 16
                    Rectangle {
                        anchors.fill: parent
                        radius: 9
                        color: row.selected ? Tokens.surface3 : Tokens.surface1
                        border.width: 1
                        border.color: row.selected ? Qt.rgba(browser.card.accentColor.r, browser.card.accentColor.g,
                                                             browser.card.accentColor.b, 0.8) : Tokens.borderSubtle
                    }
                    Column {
                        id: rowColumn
                        x: 10
                        y: 8
                        width: row.width - 20
                        spacing: 5
                        Item {
                            width: parent.width
                            height: Math.max(nameText.implicitHeight, 16)
                            Row {
                                id: nameLine
                                anchors.left: parent.left
                                spacing: 6
                                width: parent.width - trailing.width - 4
                                Text {
                                    id: nameText
                                    width: Math.min(implicitWidth, nameLine.width - (recommendedChip.visible ? recommendedChip.width + 6 : 0)
                                                    - (readyChip.visible ? readyChip.width + 6 : 0))
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.displayName
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: Tokens.fontFamily
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    color: Tokens.textPrimary
                                }
                                Chip {
                                    id: recommendedChip
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: row.recommended
                                    label: browser.t("Recommended", "Önerilen")
                                    tint: browser.card.accentColor
                                }
                                Chip {
                                    id: readyChip
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: row.readyHere
                                    label: browser.t("Ready on this computer", "Bu bilgisayarda hazır")
                                    tint: Tokens.success
                                }
                            }
                            Row {
                                id: trailing
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, row.width * 0.3)
                                    text: row.vendor
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: Tokens.fontFamily
                                    font.pixelSize: 11  // 10.5
                                    font.weight: Font.Medium
                                    color: Tokens.textMuted
                                }
                                Text {
                                    objectName: "selectedMark"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: row.selected
                                    text: Tokens.symbol("checkmark.circle.fill")
                                    font.family: Tokens.symbolFontFamily
                                    font.pixelSize: 13
                                    color: browser.card.accentColor
                                }
                            }
                        }
                        Text {
                            width: parent.width
                            visible: row.summary.length > 0
                            text: row.summary
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.family: Tokens.fontFamily
                            font.pixelSize: 11
                            color: Tokens.textSecondary
                        }
                        FlowLayout {
                            width: parent.width
                            spacing: 5
                            lineSpacing: 4
                            Repeater {
                                model: row.badges
                                delegate: Chip {
                                    required property var modelData
                                    objectName: "badge"
                                    label: modelData.text
                                    tint: browser.card.tint(modelData.tint)
                                }
                            }
                        }
                    }
                    TapHandler { onTapped: browser.card.selectRow(row.rowId) }
                }
            }
            Text {
                objectName: "noModels"
                width: parent.width
                visible: list.count === 0
                topPadding: 12
                bottomPadding: 12
                text: browser.t("No models match this filter.", "Bu filtreyle eşleşen model bulunamadı.")
                font.family: Tokens.fontFamily
                font.pixelSize: 12  // 11.5
                color: Tokens.textMuted
            }
        }
    }
}
