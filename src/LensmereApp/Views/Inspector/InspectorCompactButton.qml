import QtQuick
import QtQuick.Controls
import KestKit.Design
import Lensmere.Inspector

// An icon above a tiny caption on a faint rounded fill, for rows of equal buttons (give each
// Layout.fillWidth and the same Layout.preferredWidth so they share the row).
//   text:   string   the caption (shrinks to 80 % before it is cut)
//   symbol: string   symbol name (Tokens.symbol)
//   clicked() signal
AbstractButton {
    id: button
    property string symbol
    focusPolicy: Qt.NoFocus
    topPadding: 7
    bottomPadding: 7
    implicitWidth: column.implicitWidth + 8
    implicitHeight: column.implicitHeight + 14
    background: Rectangle {
        radius: 7
        color: Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.06)
    }
    contentItem: Column {
        id: column
        spacing: 3
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Tokens.symbol(button.symbol)
            font.family: Tokens.symbolFontFamily
            font.pixelSize: 13
            color: Tokens.textPrimary
        }
        Text {
            objectName: "compactCaption"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: button.text
            font.pixelSize: 10
            font.weight: Font.Medium
            color: Tokens.textPrimary
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.floor(10 * InspectorKit.captionMinimumScale)
            elide: Text.ElideRight
        }
    }
}
