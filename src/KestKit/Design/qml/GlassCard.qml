import QtQuick
import KestKit.Design

// A translucent card: the content padded on every side over a rounded surface with a hairline border
// drawn inside its edge. No shadow, and the content is not clipped.
Item {
    id: card
    property real padding: 16
    property real cornerRadius: 14
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    Rectangle {
        anchors.fill: parent
        radius: card.cornerRadius
        color: Tokens.surface1
        border.color: Tokens.borderSubtle
        border.width: 1
    }
    Item {
        id: holder
        x: card.padding
        y: card.padding
        width: Math.max(0, card.width - 2 * card.padding)
        height: Math.max(0, card.height - 2 * card.padding)
    }
}
