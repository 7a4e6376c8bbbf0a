import QtQuick
import KestKit.Design

// Pads a full-height sidebar's content below the window's buttons by `extraTop` plus their clearance.
Item {
    id: sidebar
    property UnifiedTitlebarWindow chrome
    property real extraTop: 0
    default property alias content: holder.data
    readonly property real topPadding: extraTop + (chrome ? chrome.sidebarTopClearance : 37)
    Item { id: holder; y: sidebar.topPadding; width: sidebar.width; height: Math.max(0, sidebar.height - y) }
}
