import QtQuick
import QtQuick.Controls
import KestKit.Design

// The credits pill of a header bar: health dot, balance (or "Credits") and a warning sign on a capsule
// whose border follows the account's health; a click opens the wallet popover below it.
Item {
    id: pill
    property KestCreditsViewStore store
    property color accentColor: Tokens.accentCyan
    property string language: ""  // empty: follow the kit language
    readonly property KestCreditsHeaderPillModel model: pillModel
    readonly property alias popup: popup

    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 9
    width: implicitWidth
    height: implicitHeight

    KestCreditsHeaderPillModel {
        id: pillModel
        store: pill.store
        accentColor: pill.accentColor
        languageOverride: pill.language
    }
    // Each time it comes on screen the store refreshes when its data are older than 300 s.
    Component.onCompleted: if (visible) pillModel.appeared()
    onVisibleChanged: if (visible) pillModel.appeared()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Tokens.surface2
        border.color: pillModel.borderColor
        border.width: 1
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Rectangle {
            objectName: "pillDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 7; height: 7; radius: 3.5
            color: pillModel.dotColor
        }
        Text {
            objectName: "pillLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: pillModel.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.family: Tokens.fontFamily
            font.pixelSize: 12  // 11.5
            font.weight: Font.DemiBold
            color: Tokens.textPrimary
        }
        Text {
            objectName: "pillWarning"
            visible: pillModel.warningVisible
            anchors.verticalCenter: parent.verticalCenter
            text: Tokens.symbol(pillModel.warningSymbol)
            font.family: Tokens.symbolFontFamily
            font.pixelSize: 11
            color: pillModel.warningColor
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: pillModel.togglePopover() }
    ToolTip.visible: hover.hovered && !popup.visible
    ToolTip.text: pillModel.tooltip
    ToolTip.delay: 600

    Popup {
        id: popup
        objectName: "walletPopup"
        y: pill.height + 6
        x: pill.width - width
        margins: 8
        padding: 0
        background: null
        focus: true  // Escape reaches it
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: pillModel.isPopoverPresented = false
        // Each opening builds the popover afresh: its spending editor starts collapsed and it asks for a refresh.
        contentItem: Loader {
            active: popup.visible
            sourceComponent: KestCreditsWalletPopover {
                store: pill.store
                accentColor: pill.accentColor
                language: pillModel.popoverLanguage
            }
        }
    }
    Connections {
        target: pillModel
        function onChanged() {
            if (pillModel.isPopoverPresented && !popup.visible) popup.open()
            else if (!pillModel.isPopoverPresented && popup.visible) popup.close()
        }
    }
}
