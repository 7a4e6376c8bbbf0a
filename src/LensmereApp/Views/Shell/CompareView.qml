import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lensmere.App

// The side-by-side compare view: the header (layout picker, gain or blink buttons, zoom), then the chosen layout on
// black. Every pane reads the same zoom and pan, so zooming or dragging in one moves them all. The view keeps no
// state: its controller reads and writes the view model.
Item {
    id: root
    required property var vm

    readonly property color viewportFill: Qt.rgba(0.085, 0.09, 0.105, 1)
    readonly property color barFill: "#1f2130"
    readonly property color secondaryText: "#9a9db0"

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
            dragThreshold: 10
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
                Button { objectName: "paneLeft"; text: "‹"; implicitWidth: 26; implicitHeight: 22; onClicked: pane.previous() }
                Label {
                    objectName: "paneName"
                    text: pane.info.name || ""
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    elide: Text.ElideMiddle
                    Layout.maximumWidth: pane.width * 0.5
                    color: "white"
                }
                Rectangle {
                    visible: pane.info.hasFocus === true
                    color: pane.info.focusGreen ? "#34c759" : "#ff9500"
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
                            text: filled ? "★" : "☆"
                            color: filled ? "#ffcc00" : root.secondaryText
                            font.pixelSize: 12
                            MouseArea {
                                anchors.fill: parent
                                onClicked: ctl.rate(pane.info.index, index + 1)
                            }
                        }
                    }
                }
                Button { objectName: "paneRight"; text: "›"; implicitWidth: 26; implicitHeight: 22; onClicked: pane.next() }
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
                Row {
                    Layout.preferredWidth: 340
                    Repeater {
                        model: ctl.layoutTitles
                        Button {
                            required property int index
                            required property string modelData
                            objectName: "layout" + index
                            width: 85
                            text: modelData
                            checkable: true
                            checked: ctl.layout === index
                            onClicked: ctl.chooseLayout(index)
                        }
                    }
                }
                RowLayout {
                    visible: ctl.layout === 2
                    spacing: 6
                    Label { text: ctl.texts.gain; color: root.secondaryText; font.pixelSize: 11 }
                    Slider {
                        objectName: "gainSlider"
                        Layout.preferredWidth: 90
                        from: 1
                        to: 10
                        stepSize: 0
                        value: ctl.gain
                        onMoved: ctl.setGain(value)
                    }
                    Label { objectName: "gainText"; text: ctl.gainText; color: "white"; font.pixelSize: 10; font.family: "monospace" }
                }
                Button {
                    objectName: "swapButton"
                    visible: ctl.layout === 3
                    text: ctl.texts.swap
                    onClicked: ctl.swapBlink()
                }
                Button {
                    objectName: "autoBlinkButton"
                    visible: ctl.layout === 3
                    text: (ctl.autoBlinkRunning ? "⏸ " : "▶ ") + ctl.autoBlinkTitle
                    highlighted: true
                    onClicked: ctl.toggleAutoBlink()
                }
                Item { Layout.fillWidth: true }
                RowLayout {
                    spacing: 4
                    Button { objectName: "zoomOutButton"; text: "−"; implicitWidth: 28; onClicked: ctl.zoomOut() }
                    Label {
                        objectName: "zoomText"
                        Layout.preferredWidth: 42
                        horizontalAlignment: Text.AlignHCenter
                        text: ctl.zoomReadout
                        color: "white"
                        font.pixelSize: 10
                        font.family: "monospace"
                    }
                    Button { objectName: "zoomInButton"; text: "+"; implicitWidth: 28; onClicked: ctl.zoomIn() }
                    Button { objectName: "zoomFitButton"; text: ctl.texts.fit; onClicked: ctl.zoomFit() }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: "#2c2f40" }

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
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 10
                            width: parent.width - 20
                            elide: Text.ElideRight
                            text: "<font color='#ff9500'>⧉</font> " + ctl.texts.diffCaption
                            textFormat: Text.StyledText
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: "white"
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
                            color: ctl.blink.showingB ? "#af52de" : palette.highlight
                            radius: height / 2
                            implicitWidth: blinkBadge.implicitWidth + 16
                            implicitHeight: blinkBadge.implicitHeight + 4
                            Label {
                                id: blinkBadge
                                objectName: "blinkBadge"
                                anchors.centerIn: parent
                                text: ctl.blink.badge || ""
                                font.pixelSize: 11
                                font.bold: true
                                color: "white"
                            }
                        }
                        Label {
                            objectName: "blinkName"
                            text: ctl.blink.name || ""
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: "white"
                        }
                        Item { Layout.fillWidth: true }
                        Button { objectName: "prevBButton"; text: ctl.texts.prevB; onClicked: ctl.stepB(-1) }
                        Button { objectName: "nextBButton"; text: ctl.texts.nextB; onClicked: ctl.stepB(1) }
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
