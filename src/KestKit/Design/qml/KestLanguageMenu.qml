import QtQuick
import QtQuick.Controls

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

    MenuItem {
        objectName: "followSystemEntry"
        text: menu.model ? menu.model.entries[0].text : ""
        checkable: true
        checked: menu.model && menu.model.checkedCode === "system"
        onTriggered: {
            menu.model.choose("system")
            checked = Qt.binding(() => menu.model && menu.model.checkedCode === "system")
        }
    }
    MenuSeparator {}
    Instantiator {
        model: menu.languageEntries
        delegate: MenuItem {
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
