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

    // Made once: the rows never change, and each entry binds its label and check mark to the controller, so a
    // language switch relabels the entries in place.
    Instantiator {
        model: languages.toolbar.languageMenuRows
        delegate: MenuItem {
            required property int modelData
            readonly property bool isSeparator: modelData < 0
            readonly property var entry: isSeparator ? null : languages.toolbar.languageEntries[modelData]
            objectName: isSeparator ? "" : "languageEntry-" + modelData
            enabled: !isSeparator
            height: isSeparator ? 9 : implicitHeight
            text: entry ? entry.label : ""
            checkable: !isSeparator
            checked: entry !== null && entry.checked
            onTriggered: {
                const chosen = modelData
                languages.close()
                languages.toolbar.chooseLanguage(chosen)
            }
        }
        // An Instantiator only makes the entries; a Menu shows only what it is given, so hand each one over.
        onObjectAdded: function(index, object) { languages.insertItem(index, object) }
    }
}
