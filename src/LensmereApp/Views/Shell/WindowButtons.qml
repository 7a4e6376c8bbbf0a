import QtQuick
import KestKit.Design

// The window's own buttons at the leading end of the title bar: close, minimise, maximise.
Row {
    id: buttons
    property var targetWindow: Window.window
    spacing: 8

    Repeater {
        model: [
            { name: "close", symbol: "xmark", tint: "#ff5f57" },
            { name: "minimise", symbol: "minus", tint: "#febc2e" },
            { name: "maximise", symbol: "plus", tint: "#28c840" }
        ]
        delegate: Rectangle {
            required property var modelData
            objectName: "windowButton-" + modelData.name
            width: 14; height: 14; radius: 7
            color: modelData.tint
            Text {
                anchors.centerIn: parent
                visible: hover.hovered
                text: Tokens.symbol(parent.modelData.symbol)
                font.family: Tokens.symbolFontFamily
                font.pixelSize: 11
                color: "#4d0000"
            }
            HoverHandler { id: hover }
            TapHandler {
                onTapped: {
                    const w = buttons.targetWindow
                    if (!w) return
                    if (parent.modelData.name === "close") w.close()
                    else if (parent.modelData.name === "minimise") w.showMinimized()
                    else if (w.visibility === Window.Maximized) w.showNormal()
                    else w.showMaximized()
                }
            }
        }
    }
}
