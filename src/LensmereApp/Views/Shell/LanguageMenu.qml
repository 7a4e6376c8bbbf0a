import QtQuick
import QtQuick.Controls

// The language menu: the system entry, a divider, then every language; the check mark on the chosen entry.
Menu {
    id: languages
    objectName: "languageMenu"
    required property var toolbar
    // It opens below its button and stays inside the window: the list is cut at the window's bottom and scrolls
    // there, rather than being pushed up over the toolbar; each opening starts at the top of the list.
    bottomMargin: 8
    onAboutToShow: {
        // Taken at each opening: the button's place in the window is only known once the window is laid out.
        topMargin = parent ? parent.mapToItem(null, 0, parent.height).y + 4 : 0
        list.positionViewAtBeginning()
    }
    contentItem: ListView {
        id: list
        objectName: "languageList"
        implicitHeight: contentHeight
        model: languages.contentModel
        interactive: contentHeight > height
        clip: true
        currentIndex: languages.currentIndex
        ScrollIndicator.vertical: ScrollIndicator {}
    }
    // As wide as its widest entry, so no language name is cut.
    width: {
        let widest = 200
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry) widest = Math.max(widest, entry.implicitWidth + leftPadding + rightPadding)
        }
        return widest
    }

    Instantiator {
        model: {
            const out = []
            const entries = languages.toolbar.languageEntries
            for (let i = 0; i < entries.length; ++i) {
                out.push({index: i, label: entries[i].label, checked: entries[i].checked, separator: false})
                if (entries[i].separatorAfter) out.push({index: -1, separator: true})
            }
            return out
        }
        delegate: MenuItem {
            required property var modelData
            readonly property bool isSeparator: modelData.separator
            objectName: isSeparator ? "" : "languageEntry-" + modelData.index
            enabled: !isSeparator
            height: isSeparator ? 9 : implicitHeight
            text: isSeparator ? "" : modelData.label
            checkable: !isSeparator
            checked: !isSeparator && modelData.checked
            // Closed first: choosing rebuilds every entry, this one included, and a menu whose triggered item is
            // gone stays open over the window.
            onTriggered: {
                const chosen = modelData.index
                languages.close()
                languages.toolbar.chooseLanguage(chosen)
            }
        }
        // An Instantiator only makes the entries; a Menu shows only what it is given, so hand each one over
        // (and take it back without destroying it, the Instantiator owns it).
        onObjectAdded: function(index, object) { languages.insertItem(index, object) }
        onObjectRemoved: function(index, object) {
            for (let i = 0; i < languages.count; ++i)
                if (languages.itemAt(i) === object) { languages.takeItem(i); return }
        }
    }
}
