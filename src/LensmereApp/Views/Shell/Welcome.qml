import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import KestKit.Design

// The empty window: the emblem tile, the name and subtitle, the dashed drop zone (a picture only: the whole
// window takes drops) and Open, Paste Image and Capture.
Item {
    id: welcome
    objectName: "welcome"
    required property var shell

    Column {
        anchors.centerIn: parent
        spacing: 18

        Item {
            id: tile
            anchors.horizontalCenter: parent.horizontalCenter
            width: 82; height: 82
            BakedShadow {
                x: -margin; y: -margin + 6
                width: tile.width + 2 * margin; height: tile.height + 2 * margin
                cornerRadius: 22
                blurRadius: 16
                color: Qt.rgba(Tokens.accentViolet.r, Tokens.accentViolet.g, Tokens.accentViolet.b, 0.35)
            }
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeWidth: -1
                    fillGradient: LinearGradient {
                        x1: 0; y1: 0; x2: 82; y2: 82
                        GradientStop { position: 0; color: Qt.rgba(0.22, 0.56, 0.99, 1) }
                        GradientStop { position: 0.5; color: Qt.rgba(0.44, 0.28, 0.96, 1) }
                        GradientStop { position: 1; color: Qt.rgba(0.16, 0.14, 0.46, 1) }
                    }
                    PathSvg { path: "M22,0 H60 A22,22 0 0 1 82,22 V60 A22,22 0 0 1 60,82 H22 A22,22 0 0 1 0,60 V22 A22,22 0 0 1 22,0 Z" }
                }
            }
            Image {
                anchors.centerIn: parent
                width: 52; height: 52
                source: "image://kestemblem/lensmere/glass/52"
                sourceSize: Qt.size(104, 104)
            }
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: welcome.shell.texts.title
                color: Tokens.textPrimary
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.largeTitle
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: welcome.shell.texts.subtitle
                color: Tokens.textSecondary
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.title3
            }
        }

        Item {
            id: zone
            objectName: "dropZone"
            anchors.horizontalCenter: parent.horizontalCenter
            width: hints.implicitWidth + 56
            height: hints.implicitHeight + 36
            Shape {
                anchors.fill: parent
                ShapePath {
                    fillColor: Tokens.surface1
                    strokeColor: Tokens.borderStrong
                    strokeWidth: 1.5
                    strokeStyle: ShapePath.DashLine
                    // Dash lengths are in units of the stroke width: 6 on and 5 off, in pixels.
                    dashPattern: [6 / 1.5, 5 / 1.5]
                    // The border lies inside the shape: the path runs half a stroke in from the edge.
                    PathSvg {
                        readonly property real i: 0.75
                        readonly property real w: zone.width - 0.75
                        readonly property real h: zone.height - 0.75
                        path: "M" + (14 + i) + "," + i + " H" + (w - 14) + " A14,14 0 0 1 " + w + "," + (14 + i)
                              + " V" + (h - 14) + " A14,14 0 0 1 " + (w - 14) + "," + h + " H" + (14 + i)
                              + " A14,14 0 0 1 " + i + "," + (h - 14) + " V" + (14 + i)
                              + " A14,14 0 0 1 " + (14 + i) + "," + i + " Z"
                    }
                }
            }
            Column {
                id: hints
                anchors.centerIn: parent
                spacing: 6
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: welcome.shell.texts.dropHint
                    color: Tokens.textPrimary
                    font.family: Tokens.fontFamily
                    font.pixelSize: Tokens.callout
                    font.weight: Font.Medium
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: welcome.shell.texts.formatsHint
                    color: Tokens.textSecondary
                    font.family: Tokens.fontFamily
                    font.pixelSize: Tokens.caption
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            Repeater {
                model: [
                    { name: "open", symbol: "folder", prominent: true },
                    { name: "paste", symbol: "doc.on.clipboard", prominent: false },
                    { name: "capture", symbol: "camera.viewfinder", prominent: false }
                ]
                delegate: Button {
                    required property var modelData
                    objectName: "welcome-" + modelData.name
                    highlighted: modelData.prominent
                    leftPadding: modelData.prominent ? 18 : 16
                    rightPadding: leftPadding
                    topPadding: 10; bottomPadding: 10
                    contentItem: Row {
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tokens.symbol(modelData.symbol)
                            font.family: Tokens.symbolFontFamily
                            font.pixelSize: 16
                            color: "white"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: welcome.shell.texts[modelData.name]
                            font.family: Tokens.fontFamily
                            font.pixelSize: Tokens.body
                            color: "white"
                        }
                    }
                    onClicked: {
                        if (modelData.name === "open") welcome.shell.openFileOrFolder()
                        else if (modelData.name === "paste") welcome.shell.pasteImage()
                        else welcome.shell.captureScreen()
                    }
                }
            }
        }
    }
}
