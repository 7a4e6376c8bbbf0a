import QtQuick
import KestKit.Design

// A plain text field in the glass look: no system bezel, a translucent rounded fill and a hairline border.
Item {
    id: field
    property alias text: input.text
    property alias input: input
    property real cornerRadius: 8
    property real horizontalPadding: 10
    property real verticalPadding: 6
    signal edited()

    implicitWidth: 160
    implicitHeight: input.implicitHeight + 2 * verticalPadding

    Rectangle {
        anchors.fill: parent
        radius: field.cornerRadius
        color: Tokens.surface2
        border.color: Tokens.borderSubtle
        border.width: 1
    }
    TextInput {
        id: input
        x: field.horizontalPadding
        width: Math.max(0, field.width - 2 * field.horizontalPadding)
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        selectByMouse: true
        color: Tokens.textPrimary
        font.family: Tokens.fontFamily
        font.pixelSize: 13  // 12.5: pixel sizes are whole
        onTextEdited: field.edited()
    }
}
