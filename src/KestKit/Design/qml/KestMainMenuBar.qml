import QtQuick
import QtQuick.Controls

// The kit's main menu as a menu bar over an AppMenuController; the keys of its fixed menus act
// while the menus are closed.
MenuBar {
    id: bar
    required property var controller
    background: Item {}
    delegate: MenuBarItem {
        id: barItem
        contentItem: Text {
            text: barItem.text
            color: "#eceef4"
            font: barItem.font
        }
        background: Rectangle {
            color: barItem.highlighted ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
            radius: 4
        }
    }
    Instantiator {
        model: bar.controller.topLevelMenus
        delegate: KestMainMenu {
            required property var modelData
            controller: bar.controller
            menuId: modelData.id
        }
        onObjectAdded: (index, object) => bar.insertMenu(index, object)
        onObjectRemoved: (index, object) => bar.removeMenu(object)
    }
    Repeater {
        model: bar.controller.shortcuts()
        delegate: Item {
            required property var modelData
            Shortcut {
                sequence: modelData.sequence
                onActivated: bar.controller.trigger(modelData.id)
            }
        }
    }
}
