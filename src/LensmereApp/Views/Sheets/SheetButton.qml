import QtQuick
import QtQuick.Controls

// A text button of the sheets: the platform button with room either side of its title, so a long translated
// title never runs into the button's border.
Button {
    leftPadding: 12
    rightPadding: 12
}
