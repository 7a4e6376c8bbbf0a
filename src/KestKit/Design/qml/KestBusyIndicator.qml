import QtQuick
import QtQuick.Controls

// The suite's turning work indicator. The style's own fades its picture in and out with animators, which run
// on the render thread: started before the window was first drawn, or shown again within its fade, the picture
// can stay transparent for as long as the work runs. This one has no fade and turns on the window's own clock.
BusyIndicator {
    id: control
    padding: 0
    implicitWidth: 28
    implicitHeight: 28

    contentItem: Item {
        id: ring
        visible: control.running
        readonly property int dots: 8
        readonly property real dotSize: Math.max(2, Math.min(width, height) / 5)

        Repeater {
            model: ring.dots
            Rectangle {
                required property int index
                readonly property real angle: 2 * Math.PI * index / ring.dots
                width: ring.dotSize
                height: ring.dotSize
                radius: width / 2
                x: ring.width / 2 + (ring.width - width) / 2 * Math.sin(angle) - width / 2
                y: ring.height / 2 - (ring.height - height) / 2 * Math.cos(angle) - height / 2
                color: control.palette.text
                // The leading dot is full, the ones behind it fade: read as turning clockwise.
                opacity: 0.15 + 0.85 * index / (ring.dots - 1)
            }
        }

        RotationAnimation on rotation {
            running: ring.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
