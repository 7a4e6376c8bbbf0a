import QtQuick
import QtQuick.Controls
import KestKit.Design
import Lensmere.Inspector

// A selectable chip that fills its cell: accent fill and white semibold text while selected, a faint fill
// otherwise. The title shrinks to 80 % before it is cut on one line.
//   text:     string   the title
//   selected: bool
//   clicked() signal   the chip was pressed (the caller decides what that selects)
AbstractButton {
    id: chip
    property bool selected: false
    focusPolicy: Qt.NoFocus
    implicitHeight: label.implicitHeight + 12
    implicitWidth: label.implicitWidth + 8
    topPadding: 6
    bottomPadding: 6
    leftPadding: 4
    rightPadding: 4
    background: Rectangle {
        radius: 7
        color: chip.selected ? chip.palette.highlight
                             : Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.06)
    }
    contentItem: Text {
        id: label
        text: chip.text
        font.pixelSize: 11
        font.weight: chip.selected ? Font.DemiBold : Font.Normal
        color: chip.selected ? "white" : Tokens.textPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.floor(11 * InspectorKit.captionMinimumScale)
        elide: Text.ElideRight
    }
}
