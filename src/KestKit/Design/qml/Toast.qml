import QtQuick
import KestKit.Design

// The outcome banner: a dark capsule with a success or warning icon and the message. It keeps no
// timer and takes no clicks (no handler here), so clicks reach what lies beneath it.
Item {
    id: root
    property string message
    property bool isError: false

    implicitWidth: capsule.implicitWidth
    implicitHeight: capsule.implicitHeight

    ToastBannerPresenter { id: presenter; isError: root.isError }

    BakedShadow {
        x: capsule.x - margin
        y: capsule.y - margin + presenter.shadowOffsetY
        width: capsule.width + 2 * margin
        height: capsule.height + 2 * margin
        cornerRadius: capsule.radius
        blurRadius: presenter.shadowRadius
        color: presenter.shadowColor
    }

    Rectangle {
        id: capsule
        width: root.width
        height: root.height
        // From the message's natural width: the row's own width follows the capsule's.
        implicitWidth: icon.implicitWidth + presenter.spacing + label.implicitWidth + 2 * presenter.horizontalPadding
        implicitHeight: row.implicitHeight + 2 * presenter.verticalPadding
        radius: Math.min(width, height) / 2
        color: presenter.backgroundColor
        border.color: presenter.borderColor
        border.width: presenter.borderWidth

        Row {
            id: row
            anchors.centerIn: parent
            spacing: presenter.spacing

            Text {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                text: presenter.iconGlyph
                color: presenter.iconColor
                font.family: presenter.iconFontFamily
                font.pixelSize: presenter.iconPixelSize
            }
            Text {
                id: label
                objectName: "message"
                anchors.verticalCenter: parent.verticalCenter
                // Wraps when the host makes the banner narrower than the message.
                width: Math.max(0, Math.min(implicitWidth, capsule.width - 2 * presenter.horizontalPadding
                                            - icon.width - presenter.spacing))
                text: root.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: presenter.textColor
                font.family: presenter.fontFamily
                font.pixelSize: presenter.textPixelSize
                font.weight: Font.Medium
            }
        }
    }
}
