import QtQuick
import QtQuick.Controls
import KestKit.Design
import Lensmere.Browser

// The folder as a grid of cards under a two-row filter bar. The view decides nothing about which files pass:
// it edits the view model's filter state through the bridge and draws the indices the view model returns.
Item {
    id: root
    property QtObject vm
    readonly property alias bridge: bridge
    readonly property alias grid: grid
    readonly property color accent: Tokens.accentColor("deepIndigo")
    readonly property color primary: Tokens.textPrimary
    readonly property real pixelRatio: Screen.devicePixelRatio

    BrowserBridge {
        id: bridge
        objectName: "gridBridge"
        viewModel: root.vm
        shownArea: Qt.size(grid.width * root.pixelRatio, gridArea.height * root.pixelRatio)
    }

    component Chip: Rectangle {
        id: chip
        property bool on: false
        property color onColor: root.accent
        property real offOpacity: 0.08
        property alias text: label.text
        property string symbolName
        property int pixelSize: Tokens.caption
        property bool bold: true
        property real hPad: 9
        property real vPad: 5
        signal clicked()
        implicitWidth: row.implicitWidth + 2 * hPad
        implicitHeight: row.implicitHeight + 2 * vPad
        radius: height / 2
        color: on ? onColor : Qt.rgba(1, 1, 1, offOpacity)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Text {
                visible: chip.symbolName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: Tokens.symbol(chip.symbolName)
                font.family: Tokens.symbolFontFamily
                font.pixelSize: 11
                color: chip.on ? "white" : root.primary
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                font.family: Tokens.fontFamily
                font.pixelSize: chip.pixelSize
                font.weight: chip.bold ? Font.DemiBold : Font.Medium
                color: chip.on ? "white" : root.primary
            }
        }
        TapHandler { onTapped: chip.clicked() }
    }

    Rectangle {
        id: filterBar
        objectName: "filterBar"
        width: parent.width
        height: rows.implicitHeight + 20
        color: Qt.rgba(0.12, 0.12, 0.14, 0.78)

        Column {
            id: rows
            x: 16
            y: 10
            width: parent.width - 32
            spacing: 8

            Item {
                width: parent.width
                height: Math.max(search.implicitHeight, sortMenu.implicitHeight, 24)
                Row {
                    id: searchRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tokens.symbol("magnifyingglass")
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 15
                        color: Tokens.textSecondary
                    }
                    TextInput {
                        id: search
                        objectName: "searchField"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(120, rows.width - trailing.width - 70)
                        text: bridge.searchText
                        color: Tokens.textPrimary
                        font.family: Tokens.fontFamily
                        font.pixelSize: Tokens.body
                        clip: true
                        selectByMouse: true
                        onTextEdited: bridge.setSearchText(text)
                        Text {
                            visible: search.text.length === 0
                            text: bridge.searchPlaceholder
                            color: Tokens.textMuted
                            font: search.font
                        }
                    }
                    Text {
                        objectName: "clearSearch"
                        visible: search.text.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tokens.symbol("xmark.circle.fill")
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 15
                        color: Tokens.textSecondary
                        TapHandler { onTapped: bridge.setSearchText("") }
                    }
                }
                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    ComboBox {
                        id: sortMenu
                        objectName: "sortMenu"
                        width: 148
                        model: bridge.sortOrderNames
                        currentIndex: bridge.sortOrderIndex
                        // Choosing re-sorts through the view model; the menu never writes the order itself.
                        onActivated: (index) => bridge.chooseSortOrder(index)
                    }
                    Chip {
                        objectName: "subfoldersChip"
                        anchors.verticalCenter: parent.verticalCenter
                        on: bridge.includeSubfolders
                        symbolName: "folder.badge.gearshape"
                        text: bridge.subfoldersText
                        onClicked: bridge.toggleSubfolders()
                    }
                    Text {
                        objectName: "counter"
                        anchors.verticalCenter: parent.verticalCenter
                        text: bridge.counterText
                        font.family: Tokens.fontFamily
                        font.pixelSize: Tokens.caption
                        color: Tokens.textSecondary
                    }
                }
            }

            Row {
                spacing: 8
                Chip {
                    objectName: "favoritesChip"
                    anchors.verticalCenter: parent.verticalCenter
                    on: bridge.showFavoritesOnly
                    onColor: Qt.rgba(1, 0.27, 0.23, 1)
                    symbolName: on ? "heart.fill" : "heart"
                    text: bridge.favoritesChipText
                    pixelSize: Tokens.caption2
                    vPad: 4
                    onClicked: bridge.toggleFavoritesOnly()
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Repeater {
                        model: bridge.ratingChipTexts
                        Chip {
                            required property int index
                            required property string modelData
                            objectName: "ratingChip" + index
                            on: bridge.gridMinRating === index
                            onColor: Qt.rgba(1, 0.62, 0.04, 1)
                            offOpacity: 0.07
                            text: modelData
                            pixelSize: 10
                            bold: on
                            hPad: 7
                            vPad: 3
                            onClicked: bridge.setMinRating(index)
                        }
                    }
                }
                Rectangle { width: 1; height: 14; anchors.verticalCenter: parent.verticalCenter; color: Qt.rgba(1, 1, 1, 0.12) }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5
                    Text {
                        objectName: "allColours"
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tokens.symbol("circle.slash")
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 11
                        color: bridge.gridColorFilter === 0 ? root.accent : Tokens.textSecondary
                        TapHandler { onTapped: bridge.clearColourFilter() }
                    }
                    Repeater {
                        model: bridge.colourDots
                        Rectangle {
                            required property var modelData
                            readonly property bool selected: bridge.gridColorFilter === modelData.label
                            objectName: "colourDot" + modelData.label
                            anchors.verticalCenter: parent.verticalCenter
                            width: 13
                            height: 13
                            radius: 6.5
                            color: modelData.color
                            border.width: 2
                            border.color: selected ? "white" : "transparent"
                            scale: selected ? 1.18 : 1.0
                            HoverHandler { id: dotHover }
                            ToolTip.visible: dotHover.hovered
                            ToolTip.text: modelData.name
                            TapHandler { onTapped: bridge.clickColourDot(modelData.label) }
                        }
                    }
                }
            }
        }
    }

    Rectangle { id: rule; y: filterBar.height; width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.1) }

    Rectangle {
        id: gridArea
        y: rule.y + rule.height
        width: parent.width
        height: parent.height - y
        color: Qt.rgba(0.085, 0.09, 0.105, 1)

        GridView {
            id: grid
            objectName: "grid"
            readonly property var columns: bridge.gridColumns(gridArea.width - 36)
            readonly property real columnWidth: columns.cellWidth
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            // The columns are centred; the spacing is part of each cell, the outer padding 18.
            width: columns.count * (columnWidth + 14) - 14 + 36
            leftMargin: 18
            rightMargin: 4
            topMargin: 18
            bottomMargin: 18
            cellWidth: columnWidth + 14
            cellHeight: 166 + 14
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 0
            reuseItems: true
            model: bridge.gridModel
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            delegate: Item {
                id: card
                required property int folderIndex
                required property string fileName
                required property bool isCurrent
                required property bool isFavorite
                required property int starCount
                required property int colorLabel
                required property color labelColor
                required property int focusScore
                required property string focusText
                required property bool focusGreen
                required property string gridSource
                objectName: "card" + folderIndex
                width: grid.columnWidth
                height: 166
                // With the software renderer each card is drawn once into its own layer and then only moved
                // while the grid scrolls; it would otherwise paint every rounded shape again on every frame.
                // A GPU renderer draws the shapes directly, cheaper than a render pass per card.
                layer.enabled: GraphicsInfo.api === GraphicsInfo.Software

                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: card.isCurrent ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.24) : Qt.rgba(1, 1, 1, 0.05)
                    border.color: card.isCurrent ? root.accent : Qt.rgba(1, 1, 1, 0.1)
                    border.width: card.isCurrent ? 2 : 1
                }
                Column {
                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 6
                    Rectangle {
                        id: box
                        width: parent.width
                        height: 128
                        radius: 10
                        color: Qt.rgba(0, 0, 0, 0.35)
                        Image {
                            id: picture
                            anchors.fill: parent
                            sourceSize: Qt.size(Math.round(box.width * Screen.devicePixelRatio), Math.round(128 * Screen.devicePixelRatio))
                            // The provider rounds the corners, so nothing has to clip.
                            source: card.gridSource
                            asynchronous: true
                            fillMode: Image.PreserveAspectCrop
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: picture.status !== Image.Ready
                            text: Tokens.symbol("photo")
                            font.family: Tokens.symbolFontFamily
                            font.pixelSize: Tokens.title2
                            color: Tokens.textSecondary
                        }
                        Item {
                            anchors.fill: parent
                            anchors.margins: 6
                            Row {
                                spacing: 6
                                Rectangle {
                                    objectName: "labelDot"
                                    visible: card.colorLabel !== 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 11; height: 11; radius: 5.5
                                    color: card.labelColor
                                    border.color: "white"
                                    border.width: 1.2
                                }
                                Rectangle {
                                    objectName: "focusBadge"
                                    visible: card.focusScore >= 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: focusLabel.implicitWidth + 10
                                    height: focusLabel.implicitHeight + 4
                                    radius: height / 2
                                    color: card.focusGreen ? Qt.rgba(0.2, 0.84, 0.29, 0.88) : Qt.rgba(1, 0.62, 0.04, 0.88)
                                    Text {
                                        id: focusLabel
                                        anchors.centerIn: parent
                                        text: card.focusText
                                        font.family: "DejaVu Sans Mono"
                                        font.pixelSize: 10
                                        font.bold: true
                                        color: "white"
                                    }
                                }
                            }
                            Rectangle {
                                objectName: "heartBadge"
                                visible: card.isFavorite
                                anchors.right: parent.right
                                width: cardHeart.implicitWidth + 9
                                height: width
                                radius: width / 2
                                color: Qt.rgba(1, 0.27, 0.23, 0.92)
                                Text {
                                    id: cardHeart
                                    anchors.centerIn: parent
                                    text: Tokens.symbol("heart.fill")
                                    font.family: Tokens.symbolFontFamily
                                    font.pixelSize: 11
                                    color: "white"
                                }
                            }
                            Rectangle {
                                objectName: "starBar"
                                visible: card.starCount >= 1
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: -1
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: stars.implicitWidth + 12
                                height: stars.implicitHeight + 5
                                radius: height / 2
                                color: Qt.rgba(0, 0, 0, 0.72)
                                Row {
                                    id: stars
                                    anchors.centerIn: parent
                                    spacing: 1
                                    Repeater {
                                        model: card.starCount
                                        Text {
                                            text: Tokens.symbol("star.fill")
                                            font.family: Tokens.symbolFontFamily
                                            font.pixelSize: 9
                                            color: Qt.rgba(1, 0.84, 0.04, 1)
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Text {
                        width: parent.width
                        text: card.fileName
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: "white"
                        font.family: Tokens.fontFamily
                        font.pixelSize: Tokens.caption
                    }
                }
                TapHandler { onTapped: bridge.selectImage(card.folderIndex, true) }
            }
        }
    }
}
