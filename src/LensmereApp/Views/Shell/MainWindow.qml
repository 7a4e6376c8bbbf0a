import QtQuick
import QtQuick.Controls

// The one frameless window. It is dark whatever the desktop says; its minimum size fits the screen it is on.
ApplicationWindow {
    id: window
    required property var vm
    required property var shell
    required property var stage
    property bool discardConfirmed: false
    readonly property size minimumSize: shell.minimumSizeForWindow(window)
    // Worked out once, for the screen the window first shows on.
    readonly property size defaultSize: shell.defaultSizeForWindow(window)

    title: shell.windowTitle
    width: defaultSize.width
    height: defaultSize.height
    minimumWidth: minimumSize.width
    minimumHeight: minimumSize.height
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "#101118"
    locale: Qt.locale(shell.localeName)
    visible: true
    // The fixed dark palette of every control in the window: the one of WindowPalette, which the application has too.
    palette.window: shell.palette.window
    palette.windowText: shell.palette.windowText
    palette.base: shell.palette.base
    palette.alternateBase: shell.palette.alternateBase
    palette.text: shell.palette.text
    palette.button: shell.palette.button
    palette.buttonText: shell.palette.buttonText
    palette.brightText: shell.palette.brightText
    palette.highlight: shell.palette.highlight
    palette.highlightedText: shell.palette.highlightedText
    palette.toolTipBase: shell.palette.toolTipBase
    palette.toolTipText: shell.palette.toolTipText
    palette.placeholderText: shell.palette.placeholderText
    palette.light: shell.palette.light
    palette.midlight: shell.palette.midlight
    palette.mid: shell.palette.mid
    palette.dark: shell.palette.dark
    palette.shadow: shell.palette.shadow

    // Closing over unsaved edits of this session asks once; Cancel keeps the window open.
    onClosing: (close) => {
        if (!discardConfirmed && shell.hasUnsavedSessionEdits()) {
            close.accepted = false
            discardSlot.active = true
            discardSlot.item.open()
        }
    }

    Workspace {
        anchors.fill: parent
        vm: window.vm
        shell: window.shell
        stage: window.stage
    }

    // The edges resize the frameless window through the window manager.
    Repeater {
        model: [
            { edges: Qt.LeftEdge, x: 0, y: 0, w: 5, h: -1 },
            { edges: Qt.RightEdge, x: -5, y: 0, w: 5, h: -1 },
            { edges: Qt.TopEdge, x: 0, y: 0, w: -1, h: 5 },
            { edges: Qt.BottomEdge, x: 0, y: -5, w: -1, h: 5 },
            { edges: Qt.RightEdge | Qt.BottomEdge, x: -10, y: -10, w: 10, h: 10 }
        ]
        delegate: Item {
            required property var modelData
            x: modelData.x < 0 ? window.width + modelData.x : modelData.x
            y: modelData.y < 0 ? window.height + modelData.y : modelData.y
            width: modelData.w < 0 ? window.width : modelData.w
            height: modelData.h < 0 ? window.height : modelData.h
            DragHandler {
                target: null
                onActiveChanged: if (active) window.startSystemResize(parent.modelData.edges)
            }
        }
    }

    // Made at the first close that needs it.
    Loader {
        id: discardSlot
        active: false
        sourceComponent: Dialog {
            objectName: "discardDialog"
            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            title: window.shell.texts.discardTitle
            standardButtons: Dialog.Discard | Dialog.Cancel
            onDiscarded: { window.discardConfirmed = true; window.close() }
        }
    }
}
