import QtQuick
import QtQuick.Controls
import KestKit.Design

// A toolbar button in the label look that opens its menu below itself. The menu is made at the first click: its
// dozens of entries would otherwise be built before the window's first frame, for a menu most launches never open.
AbstractButton {
    id: button
    property string symbol
    property string title
    property string tooltip
    property Component menuComponent
    // Null until the first click.
    property Menu menu: null
    // In a crowded row the title gives way to the symbol alone and becomes the tooltip, as the label buttons do.
    property bool compact: false
    readonly property string tip: compact && tooltip === "" ? title : tooltip

    implicitHeight: 28
    implicitWidth: row.implicitWidth + 18
    focusPolicy: Qt.NoFocus
    // Not over its own open menu.
    ToolTip.visible: hovered && tip !== "" && !(menu && menu.opened)
    ToolTip.text: tip
    ToolTip.delay: 600
    background: Rectangle {
        radius: 7
        color: Qt.rgba(1, 1, 1, 0.07)
        border.width: 0.75
        border.color: Qt.rgba(1, 1, 1, 0.11)
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Tokens.symbol(button.symbol)
                font.family: Tokens.symbolFontFamily
                font.pixelSize: 14
                color: Tokens.textPrimary
            }
            Text {
                visible: !button.compact
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Tokens.textPrimary
                maximumLineCount: 1
            }
        }
    }
    onClicked: {
        if (!menu && menuComponent) menu = menuComponent.createObject(button)
        if (menu) menu.popup(button, 0, button.height + 4)
    }
}
