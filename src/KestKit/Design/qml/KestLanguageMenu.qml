import QtQuick
import QtQuick.Controls
import KestKit.Design

// The menu both language controls open: follow the system, a divider, then every language. The
// items are made once per interface language; only their check marks follow the choice.
Menu {
    id: menu
    property var model
    readonly property var languageEntries: model ? model.entries.slice(2) : []
    // As wide as its widest entry, so no language name is cut.
    width: {
        let widest = 200
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry) widest = Math.max(widest, entry.implicitWidth + leftPadding + rightPadding)
        }
        return widest
    }

    // The suite's dark menu, whatever palette the host window has; a check mark on the entry in effect.
    background: Rectangle {
        implicitWidth: 200
        color: "#1d1f27"
        border.color: "#3a3c48"
        radius: 6
    }
    component Entry: MenuItem {
        id: entry
        implicitWidth: label.implicitWidth + 44
        indicator: Text {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.checked
            text: Tokens.symbol("checkmark")
            font.family: Tokens.symbolFontFamily
            font.pixelSize: 14
            color: "#eceef4"
        }
        contentItem: Text {
            id: label
            leftPadding: 26
            text: entry.text
            color: "#eceef4"
            font: entry.font
            verticalAlignment: Text.AlignVCenter
            // Names in right-to-left scripts line up with the others.
            horizontalAlignment: Text.AlignLeft
        }
        background: Rectangle {
            color: entry.highlighted ? Qt.rgba(1, 1, 1, 0.10) : "transparent"
            radius: 4
        }
    }

    Entry {
        objectName: "followSystemEntry"
        text: menu.model ? menu.model.entries[0].text : ""
        checkable: true
        checked: menu.model && menu.model.checkedCode === "system"
        onTriggered: {
            menu.model.choose("system")
            checked = Qt.binding(() => menu.model && menu.model.checkedCode === "system")
        }
    }
    MenuSeparator {
        contentItem: Rectangle { implicitHeight: 1; color: "#3a3c48" }
    }
    Instantiator {
        model: menu.languageEntries
        delegate: Entry {
            required property var modelData
            objectName: "languageEntry_" + modelData.code
            text: modelData.text
            checkable: true
            checked: menu.model.checkedCode === modelData.code
            onTriggered: {
                menu.model.choose(modelData.code)
                checked = Qt.binding(() => menu.model.checkedCode === modelData.code)
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index + 2, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
