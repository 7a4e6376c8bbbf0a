import QtQuick
import KestKit.Design

// A header strip clear of the window's own buttons: its content starts after the buttons' leading clearance,
// its empty parts drag the window (double click as the desktop says), and it draws above its siblings.
// `chrome` is the window's UnifiedTitlebarWindow; without one the default clearances apply.
Item {
    id: header
    property UnifiedTitlebarWindow chrome
    property real minHeight: 52
    property real trailingPadding: 14
    property real verticalPadding: 8
    property color backgroundColor: Qt.rgba(0, 0, 0, 0.22)
    default property alias content: holder.data
    readonly property real leadingClearance: chrome ? chrome.leadingClearance : 93

    z: 1
    implicitHeight: Math.max(holder.childrenRect.height + 2 * verticalPadding, minHeight)

    Rectangle { anchors.fill: parent; color: header.backgroundColor }
    WindowDragArea { objectName: "headerDragArea"; anchors.fill: parent }
    Item {
        id: holder
        objectName: "headerContent"
        x: header.leadingClearance
        width: Math.max(0, header.width - header.leadingClearance - header.trailingPadding)
        height: childrenRect.height
        anchors.verticalCenter: parent.verticalCenter
    }
}
