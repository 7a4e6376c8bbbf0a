import QtQuick
import KestKit.Design

// A disclosure of the credits views: a chevron and a label across the whole width, all of it the
// click target.
Item {
    id: row
    property string symbol
    property string text
    property real symbolPixelSize: 10
    property color symbolColor: Tokens.textSecondary
    property real spacing: 6
    property int textPixelSize: 11
    property int textWeight: Font.Medium
    property color textColor: Tokens.textSecondary
    property string trailingText
    signal clicked()

    implicitWidth: content.implicitWidth
    implicitHeight: Math.max(content.implicitHeight, 18)

    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        spacing: row.spacing
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Tokens.symbol(row.symbol)
            font.family: Tokens.symbolFontFamily
            font.pixelSize: row.symbolPixelSize + 2  // the icon font's glyphs sit inside their em box
            color: row.symbolColor
        }
        Text {
            objectName: "disclosureLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, row.width - x - (trailing.visible ? trailing.implicitWidth + 8 : 0))
            text: row.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Tokens.fontFamily
            font.pixelSize: row.textPixelSize
            font.weight: row.textWeight
            color: row.textColor
        }
    }
    Text {
        id: trailing
        visible: row.trailingText.length > 0
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: row.trailingText
        textFormat: Text.PlainText
        font.family: Tokens.fontFamily
        font.pixelSize: 11
        font.weight: Font.Medium
        color: Tokens.textSecondary
    }
    TapHandler { onTapped: row.clicked() }
}
