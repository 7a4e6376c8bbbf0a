import QtQuick
import QtQuick.Controls
import KestKit.Design
import Lensmere.Inspector

// A full-width action button, 30 px high. Prominent: filled with its accent, white text. Otherwise a faint fill
// with a thin outline, and the text shows the accent only when the accent is red. While disabled the whole pill
// is drawn at 45 % and takes no clicks.
//   text:      string   the title (shrinks to 82 % before it is cut)
//   icon:      string   symbol name (Tokens.symbol); named `symbol` since AbstractButton has an `icon` group
//   accent:    string   "accent" (default), "green", "secondary", "red", "indigo" or "purple" (Tokens.accent)
//   prominent: bool
//   disabled:  bool
//   clicked() signal
AbstractButton {
    id: pill
    property string symbol
    property string accent: "accent"
    property bool prominent: false
    property bool disabled: false
    readonly property string foregroundName: InspectorKit.pillForeground(prominent, accent)
    readonly property color foreground: foregroundName === "white" ? "white"
                                      : foregroundName === "red" ? Tokens.danger : Tokens.textPrimary

    enabled: !disabled
    opacity: disabled ? InspectorKit.pillDisabledOpacity : 1
    focusPolicy: Qt.NoFocus
    implicitHeight: 30
    implicitWidth: row.implicitWidth + 16
    leftPadding: 8
    rightPadding: 8
    background: Rectangle {
        radius: 7
        color: pill.prominent ? Tokens.accent(pill.accent)
                              : Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.07)
        border.width: 0.75
        border.color: pill.prominent ? "transparent"
                                     : Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.12)
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 6
            Text {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                text: Tokens.symbol(pill.symbol)
                font.family: Tokens.symbolFontFamily
                font.pixelSize: 12
                color: pill.foreground
            }
            Text {
                objectName: "pillTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, pill.availableWidth - glyph.width - row.spacing)
                text: pill.text
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: pill.foreground
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(12 * 0.82)
                elide: Text.ElideRight
            }
        }
    }
}
