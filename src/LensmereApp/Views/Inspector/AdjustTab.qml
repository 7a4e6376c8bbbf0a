import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Inspector

// The Adjust tab: histogram, transform and crop, filters, copy and paste, custom presets, the fifteen sliders and
// the lookup table with the two pro switches. Every text, state and action comes from the tab's controller.
ColumnLayout {
    id: tab
    required property var vm
    required property var shell
    property int contentWidth: 292
    spacing: 13

    readonly property color primary: Tokens.textPrimary
    function faint(opacity) { return Qt.rgba(primary.r, primary.g, primary.b, opacity) }

    AdjustTabController { id: adjust; viewModel: tab.vm }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Tokens.borderSubtle
    }
    // A capsule toggle of a header row: filled while on, faint while off.
    component CapsuleToggle: AbstractButton {
        id: capsule
        property string symbol
        property bool on: false
        property color onColour: capsule.palette.highlight
        property int textSize: 10
        property int horizontal: 7
        property int vertical: 3
        focusPolicy: Qt.NoFocus
        leftPadding: horizontal
        rightPadding: horizontal
        topPadding: vertical
        bottomPadding: vertical
        // From the texts' natural widths, so a capsule squeezed by its row can elide its caption.
        implicitWidth: capsuleGlyph.implicitWidth + capsuleRow.spacing + capsuleLabel.implicitWidth + 2 * horizontal
        implicitHeight: capsuleRow.implicitHeight + 2 * vertical
        background: Rectangle {
            radius: height / 2
            color: capsule.on ? capsule.onColour : tab.faint(0.08)
        }
        contentItem: Row {
            id: capsuleRow
            spacing: 4
            Text {
                id: capsuleGlyph
                anchors.verticalCenter: parent.verticalCenter
                text: Tokens.symbol(capsule.symbol)
                font.family: Tokens.symbolFontFamily
                font.pixelSize: capsule.textSize
                color: capsule.on ? "white" : tab.primary
            }
            Text {
                id: capsuleLabel
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, capsule.availableWidth - capsuleGlyph.width - capsuleRow.spacing)
                text: capsule.text
                font.pixelSize: capsule.textSize
                font.weight: Font.DemiBold
                color: capsule.on ? "white" : tab.primary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    // 1–2. Histogram.
    RowLayout {
        Layout.fillWidth: true
        InspectorSectionHeader { id: histogramHeader; title: adjust.texts.histogram; symbol: "chart.bar.xaxis" }
        Item { Layout.fillWidth: true }
        CapsuleToggle {
            objectName: "clippingToggle"
            // A long translation would otherwise widen the whole tab past the column.
            Layout.maximumWidth: tab.contentWidth - Math.ceil(histogramHeader.implicitWidth) - 2 * parent.spacing
            text: adjust.texts.clipping
            symbol: "exclamationmark.triangle.fill"
            on: adjust.clippingOn
            onColour: Tokens.danger
            onClicked: adjust.toggleClippingWarning()
        }
    }
    Rectangle {
        Layout.preferredWidth: tab.contentWidth
        Layout.preferredHeight: 54
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.28)
        HistogramItem {
            objectName: "histogram"
            anchors.fill: parent
            viewModel: tab.vm
        }
    }
    Divider {}

    // 4–8. Transform and crop.
    InspectorSectionHeader { title: adjust.texts.transform; symbol: "crop.rotate" }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: 4
            delegate: InspectorCompactButton {
                required property int index
                objectName: "transform-" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: adjust.transformButtons[index].text
                symbol: adjust.transformButtons[index].symbol
                onClicked: adjust.transform(index)
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        InspectorPill {
            objectName: "cropPill"
            Layout.fillWidth: true
            text: adjust.cropPill.title
            symbol: adjust.cropPill.symbol
            accent: adjust.cropPill.accent
            prominent: adjust.cropPill.prominent
            onClicked: adjust.toggleCropMode()
        }
        InspectorPill {
            objectName: "resetCropPill"
            visible: adjust.resetCropVisible
            Layout.preferredWidth: adjust.resetCropWidth
            text: adjust.resetCropPill.title
            symbol: adjust.resetCropPill.symbol
            accent: adjust.resetCropPill.accent
            onClicked: adjust.resetCrop()
        }
    }
    ColumnLayout {
        objectName: "cropRatioBlock"
        visible: adjust.cropMode
        Layout.fillWidth: true
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: adjust.texts.cropRatio
                font.pixelSize: Tokens.caption
                font.weight: Font.Medium
                color: Tokens.textSecondary
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "cropDimensions"
                text: adjust.dimensionsText
                font.pixelSize: Tokens.caption2
                font.family: "monospace"
                color: Tokens.textSecondary
            }
        }
        GridLayout {
            Layout.fillWidth: true
            columns: adjust.ratioColumns
            columnSpacing: 5
            rowSpacing: 5
            Repeater {
                model: adjust.ratioChips.length
                delegate: InspectorChip {
                    required property int index
                    objectName: "ratioChip-" + index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.minimumWidth: 10
                    text: adjust.ratioChips[index].title
                    selected: adjust.ratioChips[index].selected
                    onClicked: adjust.chooseRatio(index)
                }
            }
        }
    }
    InspectorSliderRow {
        objectName: "slider-straightenDegrees"
        Layout.fillWidth: true
        label: adjust.straightenRow.label
        from: adjust.straightenRow.minimum
        to: adjust.straightenRow.maximum
        defaultValue: adjust.straightenRow.defaultValue
        unit: adjust.straightenRow.unit
        value: adjust.values.straightenDegrees
        onEditBegan: adjust.beginSliderDrag("straightenDegrees")
        onValueEdited: (v) => adjust.setSlider("straightenDegrees", v)
    }
    Divider {}

    // 10–13. Filters, copy and paste, custom presets.
    RowLayout {
        Layout.fillWidth: true
        InspectorSectionHeader { id: filtersHeader; title: adjust.texts.filters; symbol: "camera.filters" }
        Item { Layout.fillWidth: true }
        CapsuleToggle {
            objectName: "autoEnhanceToggle"
            Layout.maximumWidth: tab.contentWidth - Math.ceil(filtersHeader.implicitWidth) - 2 * parent.spacing
            text: adjust.texts.autoEnhance
            symbol: "wand.and.stars"
            on: adjust.autoEnhanced
            textSize: 11  // 10.5 in whole pixels
            horizontal: 8
            vertical: 4
            onClicked: adjust.toggleAutoEnhance()
        }
    }
    GridLayout {
        Layout.fillWidth: true
        columns: adjust.filterColumns
        columnSpacing: 5
        rowSpacing: 5
        Repeater {
            model: adjust.filterChips.length
            delegate: InspectorChip {
                required property int index
                objectName: "filterChip-" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.minimumWidth: 10
                text: adjust.filterChips[index].title
                selected: adjust.filterChips[index].selected
                onClicked: adjust.chooseFilter(index)
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        InspectorPill {
            objectName: "copyEditsPill"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: adjust.copyPill.title
            symbol: adjust.copyPill.symbol
            accent: adjust.copyPill.accent
            prominent: adjust.copyPill.prominent
            disabled: !adjust.copyPill.enabled
            onClicked: adjust.copyEdits()
        }
        InspectorPill {
            objectName: "pasteEditsPill"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: adjust.pastePill.title
            symbol: adjust.pastePill.symbol
            accent: adjust.pastePill.accent
            prominent: adjust.pastePill.prominent
            disabled: !adjust.pastePill.enabled
            onClicked: adjust.pasteEdits()
        }
    }
    Rectangle {
        objectName: "customPresetsCard"
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 18
        radius: 8
        color: tab.faint(0.04)
        ColumnLayout {
            id: card
            x: 9
            y: 9
            width: parent.width - 18
            spacing: 7
            InspectorSectionHeader { title: adjust.texts.customPresets; symbol: "star.square.on.square" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                TextField {
                    id: presetField
                    objectName: "presetNameField"
                    Layout.fillWidth: true
                    placeholderText: adjust.texts.presetPlaceholder
                    text: adjust.presetName
                    font.pixelSize: Tokens.caption
                    selectByMouse: true
                    // The name goes to the view model as typed; Return saves nothing.
                    onTextEdited: adjust.presetName = text
                }
                AbstractButton {
                    objectName: "savePresetButton"
                    focusPolicy: Qt.NoFocus
                    implicitWidth: 26
                    implicitHeight: 24
                    ToolTip.visible: hovered
                    ToolTip.text: adjust.texts.savePreset
                    ToolTip.delay: 600
                    background: Rectangle { radius: 6; color: parent.palette.highlight }
                    contentItem: Text {
                        text: Tokens.symbol("plus")
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 12
                        font.bold: true
                        color: "white"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: adjust.savePreset()
                }
            }
            GridLayout {
                objectName: "presetGrid"
                visible: adjust.presets.length > 0
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 5
                rowSpacing: 5
                Repeater {
                    model: adjust.presets.length
                    delegate: Rectangle {
                        id: cell
                        required property int index
                        readonly property var preset: adjust.presets[index]
                        objectName: "presetCell-" + index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.minimumWidth: 10
                        implicitHeight: cellRow.implicitHeight + 10
                        radius: 6
                        color: tab.faint(0.07)
                        RowLayout {
                            id: cellRow
                            x: 7
                            y: 5
                            width: parent.width - 14
                            spacing: 4
                            AbstractButton {
                                objectName: "applyPreset"
                                Layout.fillWidth: true
                                focusPolicy: Qt.NoFocus
                                implicitHeight: presetTitle.implicitHeight
                                contentItem: Text {
                                    id: presetTitle
                                    text: cell.preset ? cell.preset.title : ""
                                    font.pixelSize: 11  // 10.5 in whole pixels
                                    font.weight: Font.Medium
                                    color: tab.primary
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                }
                                onClicked: if (cell.preset) adjust.applyPreset(cell.preset.id)
                            }
                            AbstractButton {
                                objectName: "deletePreset"
                                focusPolicy: Qt.NoFocus
                                implicitWidth: 12
                                implicitHeight: 12
                                contentItem: Text {
                                    text: Tokens.symbol("xmark")
                                    font.family: Tokens.symbolFontFamily
                                    font.pixelSize: 9  // 8.5 in whole pixels
                                    font.bold: true
                                    color: Tokens.textSecondary
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                                onClicked: if (cell.preset) adjust.deletePreset(cell.preset.id)
                            }
                        }
                    }
                }
            }
        }
    }
    Divider {}

    // 15–16. Light, colour and detail.
    RowLayout {
        Layout.fillWidth: true
        InspectorSectionHeader { title: adjust.texts.lightColor; symbol: "slider.horizontal.3" }
        Item { Layout.fillWidth: true }
        AbstractButton {
            id: resetLink
            objectName: "resetAllLink"
            visible: adjust.resetAllVisible
            focusPolicy: Qt.NoFocus
            implicitWidth: resetText.implicitWidth
            implicitHeight: resetText.implicitHeight
            contentItem: Text {
                id: resetText
                text: adjust.texts.resetAll
                font.pixelSize: Tokens.caption
                color: resetLink.palette.highlight
            }
            onClicked: adjust.resetAll()
        }
    }
    Repeater {
        model: adjust.sliders.length
        delegate: InspectorSliderRow {
            required property int index
            readonly property var row: adjust.sliders[index]
            objectName: "slider-" + row.key
            Layout.fillWidth: true
            label: row.label
            from: row.minimum
            to: row.maximum
            defaultValue: row.defaultValue
            unit: row.unit
            value: adjust.values[row.key]
            onEditBegan: adjust.beginSliderDrag(row.key)
            onValueEdited: (v) => adjust.setSlider(row.key, v)
        }
    }
    Divider {}

    // 18. Lookup table and pro tools.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8
        InspectorSectionHeader { title: adjust.texts.lutTitle; symbol: "cube.transparent" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            InspectorPill {
                objectName: "loadLutPill"
                Layout.fillWidth: true
                text: adjust.loadLutPill.title
                symbol: adjust.loadLutPill.symbol
                accent: adjust.loadLutPill.accent
                onClicked: adjust.loadLut()
            }
            AbstractButton {
                objectName: "clearLutButton"
                visible: adjust.lutLoaded
                focusPolicy: Qt.NoFocus
                implicitWidth: 28
                implicitHeight: 30
                ToolTip.visible: hovered
                ToolTip.text: adjust.texts.clearLut
                ToolTip.delay: 600
                background: Rectangle { radius: 7; color: Qt.rgba(Tokens.danger.r, Tokens.danger.g, Tokens.danger.b, 0.14) }
                contentItem: Text {
                    text: Tokens.symbol("xmark")
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: 11
                    font.bold: true
                    color: Tokens.danger
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: adjust.clearLut()
            }
        }
        Text {
            objectName: "lutFileName"
            visible: adjust.lutLoaded
            Layout.fillWidth: true
            text: adjust.lutFileName
            font.pixelSize: Tokens.caption2
            font.family: "monospace"
            color: Tokens.textSecondary
            maximumLineCount: 1
            elide: Text.ElideMiddle
        }
        InspectorSliderRow {
            objectName: "slider-customLUTIntensity"
            visible: adjust.lutLoaded
            Layout.fillWidth: true
            label: adjust.lutStrengthRow.label
            from: adjust.lutStrengthRow.minimum
            to: adjust.lutStrengthRow.maximum
            defaultValue: adjust.lutStrengthRow.defaultValue
            unit: adjust.lutStrengthRow.unit
            value: adjust.values.customLUTIntensity
            onEditBegan: adjust.beginSliderDrag("customLUTIntensity")
            onValueEdited: (v) => adjust.setSlider("customLUTIntensity", v)
        }
        GlassSwitch {
            objectName: "upscaleSwitch"
            Layout.fillWidth: true
            focusPolicy: Qt.NoFocus
            text: adjust.texts.upscale
            font.pixelSize: Tokens.caption
            checked: adjust.upscale
            onToggled: adjust.setUpscale(checked)
        }
        GlassSwitch {
            objectName: "invertSwitch"
            Layout.fillWidth: true
            focusPolicy: Qt.NoFocus
            text: adjust.texts.invert
            font.pixelSize: Tokens.caption
            checked: adjust.invert
            onToggled: adjust.setInvert(checked)
        }
    }
}
