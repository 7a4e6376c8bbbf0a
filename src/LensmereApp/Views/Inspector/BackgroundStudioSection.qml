import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Inspector

// The background studio, first block of the AI & background tab: the cut-out engine, the mask tuning, compute and
// restore, and the new background. Mask parameters take effect at the next compute; fill parameters render at
// once. The divider under the block belongs here, the analysis tools follow it.
ColumnLayout {
    id: section
    required property var vm
    required property var shell
    property int contentWidth: 292
    spacing: 13

    BackgroundStudioController { id: studio; viewModel: section.vm }

    readonly property color faint: Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.05)

    InspectorSectionHeader { title: studio.texts.title; symbol: "person.and.background.dotted" }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 5
        Text {
            text: studio.texts.engine
            font.pixelSize: Tokens.caption
            font.weight: Font.Medium
            color: Tokens.textSecondary
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 5
            Repeater {
                model: studio.engineChips.length
                delegate: InspectorChip {
                    required property int index
                    objectName: "engineChip-" + index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: studio.engineChips[index].title
                    selected: studio.engineChips[index].selected
                    onClicked: studio.chooseEngine(index)
                }
            }
        }
    }

    Rectangle {
        objectName: "colorKeyPanel"
        visible: studio.showsColorKeyPanel
        Layout.fillWidth: true
        implicitHeight: keyColumn.implicitHeight + 20
        radius: 8
        color: section.faint
        ColumnLayout {
            id: keyColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                InspectorPill {
                    objectName: "pickKeyColor"
                    Layout.fillWidth: true
                    text: studio.pickKeyPill.title
                    symbol: studio.pickKeyPill.symbol
                    accent: studio.pickKeyPill.accent
                    onClicked: studio.pickKeyColor()
                }
                Rectangle {
                    objectName: "keyColorSwatch"
                    implicitWidth: 28
                    implicitHeight: 28
                    radius: 6
                    color: studio.keyColor
                    border.width: 1
                    border.color: Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.35)
                }
            }
            TabSliderRow { controller: studio; key: "colorKeyTolerance" }
            GlassSwitch {
                leftPadding: 0
                objectName: "contiguousToggle"
                text: studio.texts.contiguous
                font.pixelSize: Tokens.caption
                checked: studio.contiguous
                focusPolicy: Qt.NoFocus
                onToggled: studio.setContiguous(checked)
            }
        }
    }
    TabSliderRow {
        visible: !studio.showsColorKeyPanel
        controller: studio
        key: "edgeFeather"
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        InspectorPill {
            objectName: "computeBackground"
            Layout.fillWidth: true
            text: studio.computePill.title
            symbol: studio.computePill.symbol
            accent: studio.computePill.accent
            prominent: studio.computePill.prominent
            disabled: !studio.computePill.enabled
            onClicked: studio.compute()
        }
        AbstractButton {
            id: restoreButton
            objectName: "restoreBackground"
            visible: studio.showsRestore
            implicitWidth: 30
            implicitHeight: 30
            focusPolicy: Qt.NoFocus
            ToolTip.visible: hovered
            ToolTip.text: studio.texts.restore
            background: Rectangle {
                radius: 7
                color: Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.08)
            }
            contentItem: Text {
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: Tokens.symbol("arrow.uturn.backward")
                font.family: Tokens.symbolFontFamily
                font.pixelSize: 12
                color: Tokens.textPrimary
            }
            onClicked: studio.restore()
        }
    }

    Rectangle {
        objectName: "newBackgroundPanel"
        visible: studio.showsNewBackground
        Layout.fillWidth: true
        implicitHeight: fillColumn.implicitHeight + 20
        radius: 8
        color: section.faint
        ColumnLayout {
            id: fillColumn
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
            Text {
                text: studio.texts.fill
                font.pixelSize: Tokens.caption
                font.weight: Font.Medium
                color: Tokens.textSecondary
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 5
                rowSpacing: 5
                Repeater {
                    model: studio.fillChips.length
                    delegate: InspectorChip {
                        required property int index
                        objectName: "fillChip-" + index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.minimumWidth: 10
                        text: studio.fillChips[index].title
                        selected: studio.fillChips[index].selected
                        onClicked: studio.chooseFill(index)
                    }
                }
            }
            TabSliderRow {
                visible: studio.fillControl === "bokehSlider"
                controller: studio
                key: "blurRadius"
            }
            InspectorSwatchRow {
                objectName: "fillSwatches"
                visible: studio.fillControl === "customSwatches"
                Layout.fillWidth: true
                selectedIndex: studio.fillSwatchIndex
                onPicked: (index) => studio.pickFillColor(index)
            }
            InspectorPill {
                objectName: "trimTransparent"
                visible: studio.fillControl === "trimButton"
                Layout.fillWidth: true
                text: studio.trimPill.title
                symbol: studio.trimPill.symbol
                accent: studio.trimPill.accent
                onClicked: studio.trim()
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Tokens.borderSubtle
    }
}
