import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design

// The top studio toolbar: the row of the toolbar controller drawn through two button looks (icon and label), with
// the brand mark, the maker link, the pro tools menu and the language menu. It keeps no state of its own: every
// item comes from the controller and calls its command back.
RowLayout {
    id: bar
    objectName: "studioToolbar"
    required property var toolbar
    spacing: 5

    readonly property real buttonHeight: 28
    readonly property real buttonRadius: 7
    readonly property real disabledOpacity: 0.38
    // The window's own menu bar shares this row: where the row would not hold every item with its title, the
    // label buttons show their symbol alone and their title as a tooltip.
    property bool compact: false

    Repeater {
        // By count, which changes only with the form, so a change of state rebinds the buttons instead of
        // making them anew (a click never lands on a button being replaced).
        model: bar.toolbar.itemCount
        delegate: Loader {
            id: slot
            required property int index
            readonly property var modelData: bar.toolbar.items[index]
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: modelData.kind === "spacer"
            Layout.minimumWidth: modelData.kind === "spacer" ? modelData.minimumLength : -1
            sourceComponent: {
                switch (modelData.kind) {
                case "brand": return brandLook
                case "icon": return iconLook
                case "label": return labelLook
                case "divider": return dividerLook
                case "spacer": return spacerLook
                case "proToolsMenu": return proToolsLook
                case "makerLink": return makerLook
                case "languageMenu": return languageLook
                }
                return spacerLook
            }
            Component {
                id: brandLook
                Row {
                    objectName: "toolbarBrand"
                    spacing: 6
                    BrandMark { markSize: bar.toolbar.brandSize; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        visible: !bar.toolbar.fullForm
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Lensmere"
                        color: Tokens.textPrimary
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                }
            }
            Component {
                id: iconLook
                AbstractButton {
                    id: button
                    objectName: "toolbarItem-" + slot.modelData.command
                    readonly property color tint: Tokens.accent(slot.modelData.colour)
                    implicitWidth: bar.buttonHeight
                    implicitHeight: bar.buttonHeight
                    enabled: slot.modelData.enabled
                    opacity: enabled ? 1 : bar.disabledOpacity
                    focusPolicy: Qt.NoFocus
                    ToolTip.visible: hovered && slot.modelData.text !== ""
                    ToolTip.text: slot.modelData.text
                    ToolTip.delay: 600
                    background: Rectangle {
                        radius: bar.buttonRadius
                        color: slot.modelData.highlighted ? Qt.rgba(button.tint.r, button.tint.g, button.tint.b, 0.22) : Qt.rgba(1, 1, 1, 0.07)
                        border.width: 0.75
                        border.color: slot.modelData.highlighted ? Qt.rgba(button.tint.r, button.tint.g, button.tint.b, 0.5) : Qt.rgba(1, 1, 1, 0.11)
                    }
                    contentItem: Text {
                        text: Tokens.symbol(slot.modelData.symbol)
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 16
                        color: slot.modelData.highlighted ? button.tint : Tokens.textPrimary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: bar.toolbar.activate(slot.modelData.command)
                }
            }
            Component {
                id: labelLook
                AbstractButton {
                    id: button
                    objectName: "toolbarItem-" + slot.modelData.command
                    readonly property bool prominent: slot.modelData.prominent
                    implicitHeight: bar.buttonHeight
                    implicitWidth: labelRow.implicitWidth + 18
                    enabled: slot.modelData.enabled
                    opacity: enabled ? 1 : bar.disabledOpacity
                    focusPolicy: Qt.NoFocus
                    background: Rectangle {
                        radius: bar.buttonRadius
                        color: button.prominent ? bar.palette.highlight
                             : slot.modelData.highlighted ? Qt.rgba(bar.palette.highlight.r, bar.palette.highlight.g, bar.palette.highlight.b, 0.25)
                             : Qt.rgba(1, 1, 1, 0.07)
                        border.width: 0.75
                        border.color: button.prominent ? "transparent" : Qt.rgba(1, 1, 1, 0.11)
                    }
                    contentItem: Item {
                        Row {
                            id: labelRow
                            anchors.centerIn: parent
                            spacing: 4
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: Tokens.symbol(slot.modelData.symbol)
                                font.family: Tokens.symbolFontFamily
                                font.pixelSize: 14
                                color: button.prominent ? "white" : Tokens.textPrimary
                            }
                            Text {
                                visible: !bar.compact
                                anchors.verticalCenter: parent.verticalCenter
                                text: slot.modelData.text
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: button.prominent ? "white" : Tokens.textPrimary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    ToolTip.visible: bar.compact && hovered
                    ToolTip.text: slot.modelData.text
                    ToolTip.delay: 600
                    onClicked: bar.toolbar.activate(slot.modelData.command)
                }
            }
            Component {
                id: dividerLook
                Rectangle { implicitWidth: 1; implicitHeight: 18; color: Tokens.borderSubtle }
            }
            Component {
                id: spacerLook
                Item { implicitWidth: slot.modelData.minimumLength; implicitHeight: 1 }
            }
            Component {
                id: makerLook
                AbstractButton {
                    objectName: "toolbarItem-" + slot.modelData.command
                    focusPolicy: Qt.NoFocus
                    implicitWidth: caption.implicitWidth
                    implicitHeight: bar.buttonHeight
                    contentItem: Text {
                        id: caption
                        text: slot.modelData.text
                        color: Tokens.textSecondary
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: bar.toolbar.activate(slot.modelData.command)
                }
            }
            Component {
                id: proToolsLook
                ToolbarMenuButton {
                    objectName: "proToolsButton"
                    symbol: "wand.and.stars.inverse"
                    title: bar.toolbar.proToolsTitle
                    compact: bar.compact
                    menuComponent: Component { ProToolsMenu { toolbar: bar.toolbar } }
                }
            }
            Component {
                id: languageLook
                ToolbarMenuButton {
                    objectName: "languageButton"
                    symbol: "globe"
                    title: bar.toolbar.languageCode
                    tooltip: bar.toolbar.languageTooltip
                    menuComponent: Component { LanguageMenu { toolbar: bar.toolbar } }
                }
            }
        }
    }
}
