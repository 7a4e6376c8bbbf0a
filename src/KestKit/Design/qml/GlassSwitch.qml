import QtQuick
import QtQuick.Controls
import KestKit.Design

// An on/off switch in the design's look: a 32 × 18 pill, the accent fill while on, a white knob that slides; the
// label in the primary text colour. Dimmed to 0.38 while disabled, as the other controls are.
Switch {
    id: control
    opacity: enabled ? 1 : 0.38
    spacing: 8
    padding: 2

    indicator: Rectangle {
        implicitWidth: 32
        implicitHeight: 18
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? control.palette.highlight : Tokens.surface3
        border.color: control.checked ? control.palette.highlight : Tokens.borderStrong
        border.width: 1
        Rectangle {
            width: 14
            height: 14
            radius: 7
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
        color: Tokens.textPrimary
        font.family: Tokens.fontFamily
        font.pixelSize: control.font.pixelSize
        elide: Text.ElideRight
    }
}
