import QtQuick
import QtQuick.Controls

// One menu of the kit's main menu. Its entries are refreshed by the controller just before it
// opens; the items stay while their count does, and only their texts and states change.
Menu {
    id: owner
    property var controller
    property int menuId: 0
    property var entries: []
    title: controller ? controller.menuTitle(menuId) : ""

    function refresh() {
        entries = controller.entries(menuId)
        title = controller.menuTitle(menuId)
    }
    onAboutToShow: controller.menuAboutToOpen(menuId)
    Component.onCompleted: refresh()
    Connections {
        target: owner.controller
        function onMenuChanged(id) { if (id === owner.menuId) owner.refresh() }
    }
    // As wide as its widest entry, so a long title never runs into its keys.
    width: {
        let widest = 200
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry) widest = Math.max(widest, entry.implicitWidth + leftPadding + rightPadding)
        }
        return widest
    }

    Instantiator {
        id: items
        model: owner.entries.length
        delegate: MenuItem {
            id: entry
            required property int index
            readonly property var entryData: owner.entries[index] || ({})
            readonly property bool isSeparator: entryData.kind === "divider"
            readonly property bool isSubmenu: entryData.kind === "submenu"
            property var submenu: null
            objectName: "mainMenuEntry-" + entryData.id
            text: isSeparator ? "" : entryData.title || ""
            enabled: !isSeparator && entryData.enabled !== false
            visible: entryData.visible !== false
            height: !visible ? 0 : isSeparator ? 9 : implicitHeight
            onTriggered: owner.controller.trigger(entryData.id)
            contentItem: Item {
                implicitWidth: label.implicitWidth + keys.implicitWidth + 40
                implicitHeight: entry.isSeparator ? 9 : label.implicitHeight
                Rectangle {
                    visible: entry.isSeparator
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width; height: 1
                    color: "#3a3c48"
                }
                Text {
                    id: label
                    visible: !entry.isSeparator
                    text: entry.text
                    color: entry.enabled ? "#eceef4" : "#6c6f7a"
                    font: entry.font
                }
                Text {
                    id: keys
                    visible: !entry.isSeparator
                    anchors.right: parent.right
                    text: entry.entryData.shortcutText || ""
                    color: "#8d909c"
                    font: entry.font
                }
            }
        }
        onObjectAdded: (index, object) => {
            if (object.isSubmenu) {
                const made = Qt.createComponent(Qt.resolvedUrl("KestMainMenu.qml")).createObject(owner,
                    {controller: owner.controller, menuId: object.entryData.submenu})
                object.submenu = made
                owner.insertMenu(index, made)
            } else {
                owner.insertItem(index, object)
            }
        }
        onObjectRemoved: (index, object) => {
            if (object.submenu) {
                owner.removeMenu(object.submenu)
                object.submenu = null
                return
            }
            for (let i = 0; i < owner.count; ++i)
                if (owner.itemAt(i) === object) { owner.takeItem(i); return }
        }
    }
}
