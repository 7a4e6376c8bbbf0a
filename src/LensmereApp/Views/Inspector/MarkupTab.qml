import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Inspector

// The Markup tab: the tool grid, the active tool's options and the item actions. Everything shown comes from the
// controller; the tool buttons, settings and actions call it back.
ColumnLayout {
    id: tab
    required property var vm
    required property var shell
    property int contentWidth: 292
    spacing: 13

    MarkupTabController { id: markup; viewModel: tab.vm }

    InspectorSectionHeader { title: markup.texts.title; symbol: "pencil.tip.crop.circle" }

    Text {
        objectName: "markupHint"
        Layout.fillWidth: true
        text: markup.texts.hint
        wrapMode: Text.WordWrap
        font.pixelSize: Tokens.caption
        color: Tokens.textSecondary
    }

    GridLayout {
        objectName: "markupToolGrid"
        Layout.fillWidth: true
        columns: 3
        columnSpacing: 6
        rowSpacing: 6
        Repeater {
            // By count, so a tool change rebinds the buttons instead of making them anew.
            model: markup.tools.length
            delegate: AbstractButton {
                id: toolButton
                required property int index
                readonly property var tool: markup.tools[index]
                readonly property bool selected: tool ? tool.selected : false
                objectName: "markupTool-" + (tool ? tool.id : index)
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.minimumWidth: 10
                focusPolicy: Qt.NoFocus
                topPadding: 8
                bottomPadding: 8
                leftPadding: 2
                rightPadding: 2
                background: Rectangle {
                    radius: 8
                    color: toolButton.selected ? toolButton.palette.highlight
                                               : Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.06)
                }
                contentItem: Column {
                    spacing: 4
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: Tokens.symbol(toolButton.tool ? toolButton.tool.symbol : "")
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 14
                        color: toolButton.selected ? "white" : Tokens.textPrimary
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: toolButton.tool ? toolButton.tool.label : ""
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        color: toolButton.selected ? "white" : Tokens.textPrimary
                        maximumLineCount: 1
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        elide: Text.ElideRight
                    }
                }
                onClicked: markup.chooseTool(index)
            }
        }
    }

    ColumnLayout {
        objectName: "markupLabelBlock"
        visible: markup.showsLabelText
        Layout.fillWidth: true
        spacing: 4
        Text {
            text: markup.texts.textInputLabel
            font.pixelSize: Tokens.caption
            font.weight: Font.Medium
            color: Tokens.textSecondary
        }
        TextField {
            objectName: "markupTextField"
            Layout.fillWidth: true
            text: markup.textInput
            placeholderText: markup.texts.textPlaceholder
            selectByMouse: true
            onTextEdited: markup.setTextInput(text)
        }
    }

    RowLayout {
        objectName: "markupStepper"
        visible: markup.showsStepper
        spacing: 6
        Text {
            objectName: "markupStepperLabel"
            text: markup.stepperLabel
            font.pixelSize: Tokens.caption
            color: Tokens.textPrimary
        }
        Repeater {
            model: [{ "symbol": "minus", "delta": -1 }, { "symbol": "plus", "delta": 1 }]
            delegate: AbstractButton {
                required property var modelData
                objectName: modelData.delta < 0 ? "markupStepDown" : "markupStepUp"
                focusPolicy: Qt.NoFocus
                implicitWidth: 22
                implicitHeight: 18
                background: Rectangle {
                    radius: 5
                    color: Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.08)
                }
                contentItem: Text {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: Tokens.symbol(modelData.symbol)
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: 12
                    color: Tokens.textPrimary
                }
                onClicked: markup.stepCounter(modelData.delta)
            }
        }
    }

    TabSliderRow {
        visible: markup.optionRows === "redactStrength"
        controller: markup
        key: "redactStrength"
    }
    TabSliderRow {
        visible: markup.optionRows === "brushSize"
        controller: markup
        key: "brushSize"
    }
    InspectorSwatchRow {
        objectName: "markupSwatches"
        visible: markup.optionRows === "swatchesAndStroke"
        Layout.fillWidth: true
        selectedIndex: markup.swatchIndex
        onPicked: (index) => markup.pickColor(index)
    }
    TabSliderRow {
        visible: markup.optionRows === "swatchesAndStroke"
        controller: markup
        key: "stroke"
    }

    Rectangle {
        visible: markup.itemActions.length > 0
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Tokens.borderSubtle
    }
    RowLayout {
        objectName: "markupItemActions"
        visible: markup.itemActions.length > 0
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: markup.itemActions
            delegate: InspectorPill {
                required property var modelData
                objectName: "markupAction-" + modelData.action
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: modelData.title
                symbol: modelData.symbol
                accent: modelData.accent
                prominent: modelData.prominent
                disabled: !modelData.enabled
                onClicked: markup.runItemAction(modelData.action)
            }
        }
    }
}
