import QtQuick
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Browser

// The bottom bar of the single-image workspace: the facts of the image in view, a strip of every file of the
// folder and the Show in File Manager and Trash buttons. It keeps no state: the bridge and the view model do.
Item {
    id: root
    property QtObject vm
    readonly property alias bridge: bridge
    readonly property alias strip: strip
    readonly property color accent: Tokens.accentColor("deepIndigo")

    implicitHeight: 77
    readonly property real pixelRatio: Screen.devicePixelRatio

    BrowserBridge {
        id: bridge
        objectName: "filmstripBridge"
        viewModel: root.vm
        shownArea: Qt.size(strip.width * root.pixelRatio, 52 * root.pixelRatio)
    }

    Rectangle { id: divider; width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.1) }

    Rectangle {
        // The regular material: a translucent dark fill over whatever lies behind the bar.
        id: bar
        y: divider.height
        width: parent.width
        height: 76
        color: Qt.rgba(0.12, 0.12, 0.14, 0.78)

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 12

            // The facts' place: it stays while the next image's facts are read, so the strip keeps its width.
            Item {
                visible: bridge.factsRoom
                Layout.preferredWidth: 215
                Layout.fillHeight: true
                Column {
                    objectName: "facts"
                    visible: bridge.hasFacts
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        objectName: "factsFileName"
                        width: 215
                        text: bridge.factsFileName
                        color: Tokens.textPrimary
                        font.family: Tokens.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "positionLine"
                        width: 215
                        text: bridge.positionLine
                        color: Tokens.textSecondary
                        font.family: Tokens.fontFamily
                        font.pixelSize: 11  // 10.5: pixel sizes are whole
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            Rectangle { Layout.preferredWidth: 1; Layout.preferredHeight: 40; color: Qt.rgba(1, 1, 1, 0.12) }

            ListView {
                id: strip
                objectName: "strip"
                Layout.fillWidth: true
                Layout.fillHeight: true
                orientation: ListView.Horizontal
                clip: true
                spacing: 8
                leftMargin: 6
                rightMargin: 6
                boundsBehavior: Flickable.StopAtBounds
                // Only the cells in view (and a short way either side) exist.
                cacheBuffer: 120
                reuseItems: true
                model: bridge.stripModel

                readonly property real cellStep: 52 + spacing
                function centredContentX(folderIndex) {
                    const row = bridge.stripModel.rowOfFolderIndex(folderIndex)
                    // Before the strip has its width there is nothing to centre in.
                    if (row < 0 || width <= 0) return contentX
                    const target = row * cellStep + 26 - width / 2
                    const high = Math.max(-leftMargin, contentWidth + rightMargin - width)
                    return Math.min(Math.max(target, -leftMargin), high)
                }

                NumberAnimation {
                    id: follow
                    objectName: "stripFollow"
                    target: strip
                    property: "contentX"
                    duration: 160
                    easing.type: Easing.OutCubic
                }
                // Whether the strip has followed a change yet (the first display does not scroll).
                property bool following: false
                Connections {
                    target: bridge
                    // Every change of the current image follows, whatever caused it; the first display does not.
                    function onCurrentIndexChanged() {
                        strip.following = true
                        follow.stop()
                        follow.to = strip.centredContentX(bridge.currentIndex)
                        follow.start()
                    }
                }
                // The strip widens and narrows as the file facts and the inspector come and go (a file that gives no
                // picture has neither), usually just after the index changed: the scroll aims at the new centre.
                onWidthChanged: {
                    if (!following) return
                    const target = centredContentX(bridge.currentIndex)
                    if (follow.running) {
                        follow.stop()
                        follow.to = target
                        follow.start()
                    } else {
                        contentX = target
                    }
                }

                delegate: Item {
                    id: cell
                    required property int folderIndex
                    required property bool isCurrent
                    required property bool isFavorite
                    required property string stripSource
                    objectName: "cell" + folderIndex
                    width: 52
                    height: strip.height

                    Rectangle {
                        id: square
                        anchors.centerIn: parent
                        width: 52
                        height: 52
                        radius: 7
                        color: Qt.rgba(0, 0, 0, 0.25)

                        Image {
                            id: picture
                            anchors.fill: parent
                            // The provider crops to fill and rounds the corners at this size.
                            sourceSize: Qt.size(52 * Screen.devicePixelRatio, 52 * Screen.devicePixelRatio)
                            source: cell.stripSource
                            asynchronous: true
                            fillMode: Image.PreserveAspectCrop
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: picture.status !== Image.Ready
                            text: Tokens.symbol("photo")
                            font.family: Tokens.symbolFontFamily
                            font.pixelSize: Tokens.caption
                            color: Tokens.textSecondary
                        }
                        Rectangle {
                            objectName: "favoriteBadge"
                            visible: cell.isFavorite
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: 3
                            width: heart.implicitWidth + 6
                            height: width
                            radius: width / 2
                            color: Qt.rgba(1, 0.27, 0.23, 0.92)
                            Text {
                                id: heart
                                anchors.centerIn: parent
                                text: Tokens.symbol("heart.fill")
                                font.family: Tokens.symbolFontFamily
                                font.pixelSize: 9
                                color: "white"
                            }
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 7
                            color: "transparent"
                            border.color: cell.isCurrent ? root.accent : Qt.rgba(1, 1, 1, 0.18)
                            border.width: cell.isCurrent ? 2.5 : 1
                        }
                    }
                    TapHandler { onTapped: bridge.selectImage(cell.folderIndex, false) }
                }
            }

            Rectangle { Layout.preferredWidth: 1; Layout.preferredHeight: 40; color: Qt.rgba(1, 1, 1, 0.12) }

            Row {
                spacing: 6
                Layout.alignment: Qt.AlignVCenter
                BottomIconButton {
                    objectName: "revealButton"
                    symbolName: "folder"
                    tint: Tokens.textPrimary
                    helpText: bridge.revealText
                    onClicked: bridge.revealCurrent()
                }
                BottomIconButton {
                    objectName: "trashButton"
                    symbolName: "trash"
                    tint: Qt.rgba(1, 0.27, 0.23, 1)
                    helpText: bridge.trashText
                    onClicked: bridge.trashCurrent()
                }
            }
        }
    }
}
