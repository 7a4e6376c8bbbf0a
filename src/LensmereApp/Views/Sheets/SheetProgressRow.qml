import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design

// A running job's line: a small spinner and the progress text in caption size with fixed-width digits.
RowLayout {
    property alias text: label.text
    spacing: 10
    KestBusyIndicator {
        running: visible
        Layout.preferredWidth: 16
        Layout.preferredHeight: 16
    }
    Text {
        id: label
        objectName: "progressText"
        Layout.fillWidth: true
        color: Tokens.textSecondary
        font.family: Tokens.fontFamily
        font.pixelSize: Tokens.caption
    }
}
