import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Inspector

// The Studio tab: the gradient frame and the watermark. The controller keeps the two kinds of write apart
// (toggles, tiles and chips record an undo step; sliders, the text and the colour render live without one).
ColumnLayout {
    id: tab
    required property var vm
    required property var shell
    property int contentWidth: 292
    spacing: 13

    StudioTabController { id: studio; viewModel: tab.vm }

    InspectorSectionHeader { title: studio.texts.beautifyTitle; symbol: "sparkles.rectangle.stack" }
    GlassSwitch {
        leftPadding: 0
        objectName: "frameToggle"
        text: studio.texts.enableBeautify
        font.pixelSize: Tokens.callout
        checked: studio.frameEnabled
        focusPolicy: Qt.NoFocus
        onToggled: studio.setFrameEnabled(checked)
    }

    GridLayout {
        objectName: "wallpaperTiles"
        visible: studio.frameEnabled
        Layout.fillWidth: true
        columns: 3
        columnSpacing: 6
        rowSpacing: 6
        Repeater {
            model: studio.wallpapers.length
            delegate: WallpaperTile {
                required property int index
                readonly property var wallpaper: studio.wallpapers[index]
                objectName: "wallpaper-" + (wallpaper ? wallpaper.id : index)
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.minimumWidth: 10
                first: wallpaper ? wallpaper.first : "black"
                second: wallpaper ? wallpaper.second : "black"
                selected: wallpaper ? wallpaper.selected : false
                onClicked: studio.chooseWallpaper(index)
            }
        }
    }
    ColumnLayout {
        visible: studio.frameEnabled
        Layout.fillWidth: true
        spacing: 5
        Text {
            text: studio.texts.ratio
            font.pixelSize: Tokens.caption
            font.weight: Font.Medium
            color: Tokens.textSecondary
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: studio.ratioChips.length
                delegate: InspectorChip {
                    required property int index
                    objectName: "ratioChip-" + index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: studio.ratioChips[index].title
                    selected: studio.ratioChips[index].selected
                    onClicked: studio.chooseRatio(index)
                }
            }
        }
    }
    GlassSwitch {
        leftPadding: 0
        objectName: "windowBarToggle"
        visible: studio.frameEnabled
        text: studio.texts.windowBar
        font.pixelSize: Tokens.caption
        checked: studio.showWindowBar
        focusPolicy: Qt.NoFocus
        onToggled: studio.setShowWindowBar(checked)
    }
    TabSliderRow { visible: studio.frameEnabled; controller: studio; key: "padding" }
    TabSliderRow { visible: studio.frameEnabled; controller: studio; key: "cornerRadius" }
    TabSliderRow { visible: studio.frameEnabled; controller: studio; key: "shadowIntensity" }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Tokens.borderSubtle
    }

    InspectorSectionHeader { title: studio.texts.watermarkTitle; symbol: "signature" }
    GlassSwitch {
        leftPadding: 0
        objectName: "watermarkToggle"
        text: studio.texts.enableWatermark
        font.pixelSize: Tokens.callout
        checked: studio.watermarkEnabled
        focusPolicy: Qt.NoFocus
        onToggled: studio.setWatermarkEnabled(checked)
    }
    TextField {
        objectName: "watermarkTextField"
        visible: studio.watermarkEnabled
        Layout.fillWidth: true
        text: studio.watermarkText
        placeholderText: studio.texts.watermarkText
        selectByMouse: true
        // Every keystroke re-renders; no undo step (the field keeps its own undo while it has focus).
        onTextEdited: studio.setWatermarkText(text)
    }
    GridLayout {
        objectName: "positionChips"
        visible: studio.watermarkEnabled
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 5
        rowSpacing: 5
        Repeater {
            model: studio.positionChips.length
            delegate: InspectorChip {
                required property int index
                objectName: "positionChip-" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.minimumWidth: 10
                text: studio.positionChips[index].title
                selected: studio.positionChips[index].selected
                onClicked: studio.choosePosition(index)
            }
        }
    }
    InspectorSwatchRow {
        objectName: "watermarkSwatches"
        visible: studio.watermarkEnabled
        Layout.fillWidth: true
        selectedIndex: studio.swatchIndex
        onPicked: (index) => studio.pickWatermarkColor(index)
    }
    TabSliderRow { visible: studio.watermarkEnabled; controller: studio; key: "opacity" }
    TabSliderRow { visible: studio.watermarkEnabled; controller: studio; key: "fontSize" }
}
