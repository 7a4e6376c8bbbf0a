import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Compare
import Lensmere.Stage

// The side-by-side compare view: the header (layout picker, gain or blink buttons, zoom), then the chosen layout on
// black. Every pane reads the same zoom and pan, so zooming or dragging in one moves them all. The view keeps no
// state: its controller reads and writes the view model.
Item {
    id: root
    required property var vm

    readonly property color viewportFill: Qt.rgba(0.085, 0.09, 0.105, 1)
    // Bars sit on the dark layout area, so the translucent surface reads as a raised strip.
    readonly property color barFill: Tokens.surface2
    // The stars' yellow has no design token; the warning token is the badge's orange.
    readonly property color starYellow: "#ffd60a"
    readonly property color accent: palette.highlight

    // A bordered button, with an icon, a title or both; `prominent` fills it with the accent colour.
    component HeaderButton: AbstractButton {
        id: hb
        property string symbol
        property bool prominent: false
        property int textSize: Tokens.caption2
        implicitHeight: 22
        implicitWidth: Math.max(implicitHeight, hbRow.implicitWidth + 12)
        focusPolicy: Qt.NoFocus
        background: Rectangle {
            radius: 5
            color: hb.prominent ? root.accent : (hb.down ? Tokens.surface3 : Tokens.surface2)
            border.width: hb.prominent ? 0 : 0.75
            border.color: Tokens.borderSubtle
        }
        contentItem: Item {
            Row {
                id: hbRow
                anchors.centerIn: parent
                spacing: 4
                Text {
                    visible: hb.symbol !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tokens.symbol(hb.symbol)
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: hb.textSize + 3
                    color: hb.prominent ? "white" : Tokens.textPrimary
                }
                Text {
                    visible: hb.text !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: hb.text
                    font.pixelSize: hb.textSize
                    font.weight: Font.Medium
                    color: hb.prominent ? "white" : Tokens.textPrimary
                }
            }
        }
    }

    CompareController {
        id: ctl
        objectName: "compareController"
        viewModel: root.vm
    }

    // The zoomable, pannable image area; a drag pans only while the shared zoom allows it.
    component Viewport: Item {
        id: viewport
        property var image: null
        property bool showsDiff: false
        signal tapped()
        clip: true
        Rectangle { anchors.fill: parent; color: root.viewportFill }
        StageImageItem {
            id: picture
            objectName: "picture"
            image: viewport.showsDiff ? ctl.diffImage : (viewport.image ? viewport.image : ctl.noImage)
            visible: imageSize.width > 0
            readonly property rect frame: {
                ctl.zoom; ctl.panX; ctl.panY;
                return ctl.imageFrame(viewport.width, viewport.height, imageSize);
            }
            x: frame.x; y: frame.y; width: frame.width; height: frame.height
        }
        DragHandler {
            target: null
            dragThreshold: ctl.panMinimumDistance
            onTranslationChanged: if (active) ctl.panMoved(translation.x, translation.y)
            onActiveChanged: if (!active) ctl.panFinished()
        }
        TapHandler { onTapped: viewport.tapped() }
    }

    // A pane: its header (arrows, name, focus badge, stars) over its viewport.
    component Pane: ColumnLayout {
        id: pane
        property var info: ({})
        signal previous()
        signal next()
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            color: root.barFill
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                HeaderButton { objectName: "paneLeft"; symbol: ctl.symbols.previous; onClicked: pane.previous() }
                Label {
                    objectName: "paneName"
                    text: pane.info.name || ""
                    font.pixelSize: Tokens.caption
                    font.weight: Font.DemiBold
                    elide: Text.ElideMiddle
                    Layout.maximumWidth: pane.width * 0.5
                    color: Tokens.textPrimary
                }
                Rectangle {
                    visible: pane.info.hasFocus === true
                    color: pane.info.focusGreen ? Tokens.success : Tokens.warning
                    radius: height / 2
                    implicitWidth: badge.implicitWidth + 10
                    implicitHeight: badge.implicitHeight + 3
                    Label {
                        id: badge
                        objectName: "focusBadge"
                        anchors.centerIn: parent
                        text: pane.info.focusText || ""
                        font.pixelSize: 10
                        font.bold: true
                        font.family: "monospace"
                        color: "white"
                    }
                }
                Item { Layout.fillWidth: true }
                Row {
                    visible: pane.info.hasFile === true
                    spacing: 2
                    Repeater {
                        model: 5
                        Text {
                            required property int index
                            objectName: "star" + (index + 1)
                            readonly property bool filled: pane.info.stars ? pane.info.stars[index] === true : false
                            text: Tokens.symbol(filled ? ctl.symbols.starFilled : ctl.symbols.star)
                            font.family: Tokens.symbolFontFamily
                            color: filled ? root.starYellow : Tokens.textSecondary
                            font.pixelSize: 13
                            MouseArea {
                                anchors.fill: parent
                                onClicked: ctl.rate(pane.info.url || "", index + 1)
                            }
                        }
                    }
                }
                HeaderButton { objectName: "paneRight"; symbol: ctl.symbols.next; onClicked: pane.next() }
            }
        }
        Viewport {
            Layout.fillWidth: true
            Layout.fillHeight: true
            image: pane.info.image || null
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header bar.
        Rectangle {
            objectName: "compareHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            color: root.barFill
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 7
                anchors.bottomMargin: 7
                spacing: 10
                // The segmented picker: the chosen layout's segment is filled with the accent colour.
                Rectangle {
                    objectName: "layoutPicker"
                    Layout.preferredWidth: 340
                    Layout.preferredHeight: 24
                    radius: 7
                    color: Tokens.surface1
                    border.width: 0.75
                    border.color: Tokens.borderSubtle
                    Row {
                        anchors.fill: parent
                        anchors.margins: 2
                        Repeater {
                            model: ctl.layoutTitles
                            AbstractButton {
                                id: segment
                                required property int index
                                required property string modelData
                                objectName: "layout" + index
                                width: (340 - 4) / 4
                                height: parent.height
                                focusPolicy: Qt.NoFocus
                                checkable: true
                                checked: ctl.layout === index
                                onClicked: ctl.chooseLayout(index)
                                background: Rectangle {
                                    objectName: "segmentFill"
                                    radius: 5
                                    color: segment.checked ? root.accent
                                         : segment.hovered ? Tokens.surface2 : "transparent"
                                }
                                contentItem: Text {
                                    text: segment.modelData
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    elide: Text.ElideRight
                                    font.pixelSize: Tokens.caption
                                    font.weight: segment.checked ? Font.DemiBold : Font.Medium
                                    color: segment.checked ? "white" : Tokens.textSecondary
                                }
                            }
                        }
                    }
                }
                RowLayout {
                    visible: ctl.layout === 2
                    spacing: 6
                    Label { text: ctl.texts.gain; color: Tokens.textSecondary; font.pixelSize: Tokens.caption }
                    Slider {
                        objectName: "gainSlider"
                        Layout.preferredWidth: 90
                        from: 1
                        to: 10
                        stepSize: 0
                        value: ctl.gain
                        onMoved: ctl.setGain(value)
                    }
                    Label { objectName: "gainText"; text: ctl.gainText; color: Tokens.textPrimary; font.pixelSize: Tokens.caption2; font.family: "monospace" }
                }
                HeaderButton {
                    objectName: "swapButton"
                    visible: ctl.layout === 3
                    symbol: ctl.symbols.swap
                    text: ctl.texts.swap
                    textSize: Tokens.caption
                    implicitHeight: 24
                    onClicked: ctl.swapBlink()
                }
                HeaderButton {
                    objectName: "autoBlinkButton"
                    visible: ctl.layout === 3
                    symbol: ctl.symbols.autoBlink
                    text: ctl.autoBlinkTitle
                    textSize: Tokens.caption
                    implicitHeight: 24
                    prominent: true
                    onClicked: ctl.toggleAutoBlink()
                }
                Item { Layout.fillWidth: true }
                RowLayout {
                    spacing: 4
                    HeaderButton { objectName: "zoomOutButton"; symbol: ctl.symbols.zoomOut; onClicked: ctl.zoomOut() }
                    Label {
                        objectName: "zoomText"
                        Layout.preferredWidth: 42
                        horizontalAlignment: Text.AlignHCenter
                        text: ctl.zoomReadout
                        color: Tokens.textPrimary
                        font.pixelSize: Tokens.caption2
                        font.family: "monospace"
                    }
                    HeaderButton { objectName: "zoomInButton"; symbol: ctl.symbols.zoomIn; onClicked: ctl.zoomIn() }
                    HeaderButton { objectName: "zoomFitButton"; text: ctl.texts.fit; onClicked: ctl.zoomFit() }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Tokens.borderSubtle }

        // The layout area, on black.
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: "black"

            RowLayout {
                objectName: "twoUpLayout"
                anchors.fill: parent
                visible: ctl.layout === 0 || ctl.layout === 2
                spacing: 2
                Pane {
                    objectName: "paneA"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    info: ctl.twoUpPanes[0] || ({})
                    onPrevious: ctl.stepA(-1)
                    onNext: ctl.stepA(1)
                }
                ColumnLayout {
                    objectName: "diffColumn"
                    visible: ctl.layout === 2
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 0
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 30
                        color: root.barFill
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 10
                            width: parent.width - 20
                            spacing: 6
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: Tokens.symbol(ctl.symbols.diffCaption)
                                font.family: Tokens.symbolFontFamily
                                font.pixelSize: Tokens.caption + 3
                                color: Tokens.warning
                            }
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 24
                                elide: Text.ElideRight
                                text: ctl.texts.diffCaption
                                font.pixelSize: Tokens.caption
                                font.weight: Font.DemiBold
                                color: Tokens.textPrimary
                            }
                        }
                    }
                    Viewport {
                        objectName: "diffViewport"
                        showsDiff: true
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                    }
                }
                Pane {
                    objectName: "paneB"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    info: ctl.twoUpPanes[1] || ({})
                    onPrevious: ctl.stepB(-1)
                    onNext: ctl.stepB(1)
                }
            }

            GridLayout {
                objectName: "fourUpLayout"
                anchors.fill: parent
                visible: ctl.layout === 1
                columns: 2
                rowSpacing: 2
                columnSpacing: 2
                Repeater {
                    model: 4
                    Item {
                        id: cell
                        required property int index
                        readonly property var slot: ctl.fourUpSlots[index] || ({})
                        objectName: "slot" + index
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        // A slot beyond the list is only the viewport's fill.
                        Rectangle { anchors.fill: parent; visible: cell.slot.present !== true; color: root.viewportFill }
                        Pane {
                            anchors.fill: parent
                            visible: cell.slot.present === true
                            info: cell.slot
                            onPrevious: ctl.stepSlot(cell.index, -1)
                            onNext: ctl.stepSlot(cell.index, 1)
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "blinkLayout"
                anchors.fill: parent
                visible: ctl.layout === 3
                spacing: 0
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    color: root.barFill
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        Rectangle {
                            color: ctl.blink.showingB ? Tokens.accentViolet : root.accent
                            radius: height / 2
                            implicitWidth: blinkBadge.implicitWidth + 16
                            implicitHeight: blinkBadge.implicitHeight + 4
                            Label {
                                id: blinkBadge
                                objectName: "blinkBadge"
                                anchors.centerIn: parent
                                text: ctl.blink.badge || ""
                                font.pixelSize: Tokens.caption
                                font.bold: true
                                color: "white"
                            }
                        }
                        Label {
                            objectName: "blinkName"
                            text: ctl.blink.name || ""
                            font.pixelSize: Tokens.caption
                            font.weight: Font.DemiBold
                            color: Tokens.textPrimary
                        }
                        Item { Layout.fillWidth: true }
                        HeaderButton { objectName: "prevBButton"; text: ctl.texts.prevB; onClicked: ctl.stepB(-1) }
                        HeaderButton { objectName: "nextBButton"; text: ctl.texts.nextB; onClicked: ctl.stepB(1) }
                    }
                }
                Viewport {
                    objectName: "blinkViewport"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    image: ctl.blink.image || null
                    onTapped: ctl.swapBlink()
                }
            }
        }
    }
}
