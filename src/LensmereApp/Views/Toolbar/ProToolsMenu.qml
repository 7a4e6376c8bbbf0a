import QtQuick
import QtQuick.Controls
import KestKit.Design

// The pro tools menu: the five tools (the batch processor only with two images or more), a divider, the
// slideshow speed submenu with the shuffle switch, and print. Entries come from the toolbar controller.
Menu {
    id: proTools
    objectName: "proToolsMenu"
    required property var toolbar
    // As wide as its widest entry, so a long translated tool name is never cut.
    width: {
        let widest = 200
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry && entry.visible) widest = Math.max(widest, entry.implicitWidth + leftPadding + rightPadding)
        }
        return widest
    }

    function entry(command) {
        for (const e of proTools.toolbar.proToolsEntries)
            if (e.command === command && !e.inSpeedSubmenu) return e
        return null
    }

    component ToolItem: MenuItem {
        id: item
        required property int command
        readonly property var data: proTools.entry(command)
        objectName: "proTool-" + command
        visible: data !== null
        height: visible ? implicitHeight : 0
        enabled: data !== null && data.enabled
        text: data ? data.text : ""
        icon.source: ""
        contentItem: Row {
            spacing: 8
            opacity: item.enabled ? 1 : 0.38
            Text {
                text: item.data ? Tokens.symbol(item.data.symbol) : ""
                font.family: Tokens.symbolFontFamily
                font.pixelSize: 14
                color: Tokens.textPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: item.text
                color: Tokens.textPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        onTriggered: proTools.toolbar.chooseProTool(command)
    }

    ToolItem { command: 0 }
    ToolItem { command: 1 }
    ToolItem { command: 2 }
    ToolItem { command: 3 }
    ToolItem { command: 4 }
    MenuSeparator {}
    Menu {
        id: speeds
        objectName: "slideshowSpeedMenu"
        title: proTools.toolbar.speedMenuTitle
        // Made once: the rows never change; each entry binds its text (the check mark) in place.
        Instantiator {
            model: proTools.toolbar.speedMenuRows
            delegate: MenuItem {
                required property int modelData
                readonly property bool isSeparator: modelData < 0
                readonly property var entry: isSeparator ? null : proTools.toolbar.speedEntries[modelData]
                objectName: entry ? "speedEntry-" + entry.command + "-" + entry.speedSeconds : ""
                enabled: !isSeparator
                height: isSeparator ? 9 : implicitHeight
                text: entry ? entry.text : ""
                onTriggered: if (entry) proTools.toolbar.chooseProTool(entry.command, entry.speedSeconds)
            }
            // The submenu shows only items it is given; the Instantiator keeps owning them.
            onObjectAdded: function(index, object) { speeds.insertItem(index, object) }
        }
    }
    ToolItem { command: 7 }
}
