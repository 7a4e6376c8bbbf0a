import QtQuick
import KestKit.Design

// A text button of a heads-up capsule.
Text {
    id: label
    signal tapped()
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    color: "white"
    font.pixelSize: Tokens.caption2
    font.weight: Font.Medium
    TapHandler { onTapped: label.tapped() }
}
