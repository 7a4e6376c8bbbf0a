import QtQuick
import QtQuick.Controls
import KestKit.Design

// The virtual-memory pill of a header bar: a dot, a symbol and the title in the pill colour on a capsule of
// that colour; everything it shows and what a click does come from its model.
Item {
    id: pill
    required property VirtualMemoryHeaderPillModel model

    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 8

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: pill.model.fillColor
        border.color: pill.model.strokeColor
        border.width: 1
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6; height: 6; radius: 3
            color: pill.model.color
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.model.symbolGlyph
            font.family: Tokens.symbolFontFamily
            font.pixelSize: 10
            color: pill.model.color
        }
        Text {
            objectName: "pillTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.model.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.family: "DejaVu Sans Mono"
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: pill.model.color
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: pill.model.click() }
    ToolTip.visible: hover.hovered
    ToolTip.text: pill.model.helpText
    ToolTip.delay: 600
}
