import QtQuick
import QtQuick.Controls
import QtQml.Models

// The in-window menu bar: the four blocks of the shell controller, with their keys shown beside each item.
// The keys themselves are the workspace's shortcuts, so they act while the menus are closed.
MenuBar {
    id: bar
    required property var shell
    // In a narrow window the four blocks fold into one menu, so the toolbar beside the bar keeps every button.
    property bool collapsed: false
    property var blocks: []
    readonly property Menu folded: Menu { objectName: "foldedMenu"; title: "\u2630"; onClosed: bar.menuClosed() }

    // Puts the blocks where the width allows: each on the bar, or all inside the one folded menu.
    function arrange() {
        while (bar.count > 0) bar.takeMenu(0)
        while (folded.count > 0) folded.takeMenu(0)
        const target = collapsed ? folded : bar
        for (const block of blocks) if (block) target.addMenu(block)
        if (collapsed) bar.addMenu(folded)
    }
    onCollapsedChanged: arrange()
    // Escape closes a menu but leaves the bar holding the keyboard with its title lit, so the arrows would walk the
    // titles instead of the images: once no menu of the bar is open, the keyboard goes back to the window.
    function menuClosed() {
        Qt.callLater(() => {
            for (let i = 0; i < bar.count; ++i) {
                const menu = bar.menuAt(i)
                if (menu && menu.visible) return
            }
            if (bar.activeFocus && bar.Window.window) bar.Window.window.contentItem.forceActiveFocus()
        })
    }
    background: Item {}
    delegate: MenuBarItem {
        id: barItem
        objectName: "menuTitle-" + text
        contentItem: Text {
            text: barItem.text
            color: "#eceef4"
            font: barItem.font
        }
        background: Rectangle {
            // The bar keeps its last title as current after a menu closes; it is lit only while it means something:
            // its menu is open, the pointer is over it, or the keyboard walks the bar.
            color: barItem.highlighted && ((barItem.menu && barItem.menu.visible) || barItem.hovered || bar.activeFocus)
                   ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
            radius: 4
        }
    }

    Instantiator {
        model: bar.shell.menus
        delegate: Menu {
            id: menu
            required property var modelData
            title: modelData.title
            // The entries are made at the first opening rather than before the window's first frame; the keys
            // they show are the workspace's shortcuts, which act without them.
            property bool filled: false
            onAboutToShow: filled = true
            onClosed: bar.menuClosed()
            // As wide as its widest entry, so a long title never runs into its keys.
            width: {
                let widest = 200;
                for (let i = 0; i < count; ++i) {
                    const entry = itemAt(i);
                    if (entry) widest = Math.max(widest, entry.implicitWidth + leftPadding + rightPadding);
                }
                return widest;
            }
            Instantiator {
                active: menu.filled
                model: menu.modelData.items
                delegate: MenuItem {
                    id: entry
                    required property var modelData
                    readonly property bool isSeparator: modelData.separator
                    objectName: isSeparator ? "" : "menuItem-" + modelData.command
                    text: isSeparator ? "" : modelData.title
                    enabled: !isSeparator && bar.shell.enabledCommands[modelData.command] === true
                    height: isSeparator ? 9 : implicitHeight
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
                            text: entry.isSeparator ? "" : entry.modelData.shortcutText
                            color: "#8a8d99"
                            font: entry.font
                        }
                    }
                    background: Rectangle {
                        visible: !entry.isSeparator && entry.highlighted
                        color: "#5b6cf9"
                        radius: 4
                    }
                    onTriggered: bar.shell.trigger(modelData.command)
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
        onObjectAdded: (index, object) => {
            const list = bar.blocks.slice()
            list.splice(index, 0, object)
            bar.blocks = list
            bar.arrange()
        }
        onObjectRemoved: (index, object) => {
            bar.blocks = bar.blocks.filter(block => block !== object)
            bar.arrange()
        }
    }
}
