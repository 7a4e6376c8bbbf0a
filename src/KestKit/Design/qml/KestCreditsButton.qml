import QtQuick
import QtQuick.Controls
import KestKit.Design

// A button of the credits views: the primary (light, filled) or glass look, a symbol or a small
// progress indicator before its one-line text, dimmed while disabled.
Item {
    id: button
    property string text
    property string symbol
    property bool primary: false
    property bool isActive: false
    property bool busy: false
    signal clicked()
    readonly property bool pressed: tap.pressed

    implicitWidth: row.implicitWidth + (primary ? 28 : 22)
    implicitHeight: Math.max(row.implicitHeight + (primary ? 14 : 12), 26)
    opacity: !enabled ? 0.45 : (pressed && !primary ? 0.78 : 1)
    scale: pressed && primary ? 0.98 : 1
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    Rectangle {
        anchors.fill: parent
        radius: button.primary ? 9 : 8
        color: button.primary ? Qt.rgba(1, 1, 1, button.pressed ? 0.82 : 0.96)
                              : (button.isActive ? Tokens.surface3 : Tokens.surface2)
        border.color: button.primary ? "transparent" : (button.isActive ? Tokens.borderStrong : Tokens.borderSubtle)
        border.width: button.primary ? 0 : 1
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        KestBusyIndicator {
            visible: button.busy
            running: button.busy
            width: 12; height: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: !button.busy && button.symbol.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: Tokens.symbol(button.symbol)
            font.family: Tokens.symbolFontFamily
            font.pixelSize: 12
            color: button.primary ? Qt.rgba(0, 0, 0, 0.9) : Tokens.textPrimary
        }
        Text {
            objectName: "buttonLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            maximumLineCount: 1
            color: button.primary ? Qt.rgba(0, 0, 0, 0.9) : Tokens.textPrimary
            font.family: Tokens.fontFamily
            font.pixelSize: 13
            font.weight: button.primary ? Font.DemiBold : Font.Medium
        }
    }
    TapHandler { id: tap; onTapped: button.clicked() }
}
