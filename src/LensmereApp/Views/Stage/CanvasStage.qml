import QtQuick
import Lensmere.Stage
import QtQuick.Controls
import KestKit.Design

// The single-image stage: backdrop, the image area (checkerboard, picture or before/after split, crop overlay,
// markup and eyedropper layers, face boxes), the chevrons, the top hint, the zoom and animation displays and
// the busy panel. Sizes, layers and texts come from the stage controller; gestures go back to it in the
// displayed image's own coordinates.
Item {
    id: stageView
    required property var vm
    required property var stage
    // Where the top hint (crop toolbar or eyedropper hint) ends, 0 without one: the window's toast keeps below it.
    readonly property real topHintBottom: cropToolbar.visible ? cropToolbar.y + cropToolbar.height
                                        : eyedropperHint.visible ? eyedropperHint.y + eyedropperHint.height : 0
    clip: true

    onWidthChanged: stage.container = Qt.size(width, height)
    onHeightChanged: stage.container = Qt.size(width, height)
    Component.onCompleted: stage.container = Qt.size(width, height)
    Binding { target: stageView.stage; property: "devicePixelRatio"; value: Screen.devicePixelRatio }
    Binding { target: stageView.stage; property: "cropToolbarBottom"; value: cropToolbar.y + cropToolbar.height }

    Rectangle { anchors.fill: parent; color: stageView.stage.backdropColor }
    CheckerboardItem { anchors.fill: parent; visible: stageView.stage.backdrop === 1; lightStyle: false }

    Item {
        id: imageArea
        objectName: "imageArea"
        visible: stageView.stage.hasDisplayImage
        width: stageView.stage.displayWidth
        height: stageView.stage.displayHeight
        // On whole pixels, so the crop frame's thin lines are drawn crisp rather than lost between two pixels.
        x: Math.round(stageView.stage.imageX)
        y: Math.round(stageView.stage.imageY)

        BakedShadow {
            x: -margin; y: -margin + 8
            width: imageArea.width + 2 * margin; height: imageArea.height + 2 * margin
            cornerRadius: 0
            blurRadius: 18
            color: Qt.rgba(0, 0, 0, 0.45)
        }

        // The stage's own gestures lie beneath every layer, so the layers' drags come first.
        MouseArea {
            id: panArea
            anchors.fill: parent
            property point start
            property bool dragging: false
            onPressed: (mouse) => { start = mapToItem(stageView, mouse.x, mouse.y); dragging = false }
            onPositionChanged: (mouse) => {
                const p = mapToItem(stageView, mouse.x, mouse.y)
                const dx = p.x - start.x, dy = p.y - start.y
                if (!dragging && Math.hypot(dx, dy) < stageView.stage.panMinimumDistance) return
                dragging = true
                stageView.stage.panMoved(dx, dy)
            }
            onReleased: stageView.stage.panFinished()
            onCanceled: stageView.stage.panFinished()
            onDoubleClicked: stageView.stage.doubleClicked()
        }
        PinchHandler {
            target: null
            onActiveScaleChanged: if (active) stageView.stage.pinchChanged(activeScale)
        }

        CheckerboardItem { anchors.fill: parent; visible: stageView.stage.checkerUnderImage; lightStyle: true }
        StageImageItem {
            objectName: "stageImage"
            anchors.fill: parent
            visible: !stageView.stage.compareShown
            image: stageView.vm.renderedDisplayImage
            fittedImage: stageView.stage.fittedImage
        }
        // Where the preview would be enlarged beyond its pixels: the full-size render of the part in view.
        StageImageItem {
            objectName: "stageDetail"
            visible: !stageView.stage.compareShown && imageSize.width > 0
            x: stageView.stage.detailFrame.x
            y: stageView.stage.detailFrame.y
            width: stageView.stage.detailFrame.width
            height: stageView.stage.detailFrame.height
            image: stageView.stage.detailImage
        }
        CompareSplit {
            anchors.fill: parent
            visible: stageView.stage.compareShown
            vm: stageView.vm
            stage: stageView.stage
        }
        CropOverlay {
            anchors.fill: parent
            visible: stageView.stage.cropShown
            stage: stageView.stage
        }
        MouseArea {
            objectName: "markupLayer"
            anchors.fill: parent
            visible: stageView.stage.markupLayerShown
            onPressed: (mouse) => stageView.stage.markupDragged(mouse.x, mouse.y)
            onPositionChanged: (mouse) => stageView.stage.markupDragged(mouse.x, mouse.y)
            onReleased: stageView.stage.markupFinished()
        }
        MouseArea {
            objectName: "eyedropperLayer"
            anchors.fill: parent
            visible: stageView.stage.eyedropperLayerShown
            onPressed: (mouse) => stageView.stage.eyedropperSampled(mouse.x, mouse.y)
            onPositionChanged: (mouse) => stageView.stage.eyedropperSampled(mouse.x, mouse.y)
        }
        // Face boxes take no clicks.
        Repeater {
            model: stageView.stage.faceBoxes
            delegate: Rectangle {
                required property var modelData
                required property int index
                x: modelData.x; y: modelData.y; width: modelData.width; height: modelData.height
                color: "transparent"
                radius: 4
                border.width: 2
                border.color: stageView.stage.faceColor
                Rectangle {
                    visible: parent.index === 0
                    y: -18
                    width: faceLabel.implicitWidth + 10; height: faceLabel.implicitHeight + 4
                    radius: height / 2
                    color: Qt.rgba(stageView.stage.faceColor.r, stageView.stage.faceColor.g, stageView.stage.faceColor.b, 0.9)
                    Text {
                        id: faceLabel
                        anchors.centerIn: parent
                        text: stageView.stage.faceLabel
                        color: "white"
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
            }
        }
    }

    // A file that gives no picture: its name and the reason, where the picture would be.
    Text {
        objectName: "undecodableLine"
        visible: text.length > 0
        anchors.centerIn: parent
        width: Math.min(implicitWidth, stageView.width - 2 * 72)
        text: stageView.stage.undecodableText
        color: stageView.stage.backdrop === 2 ? Qt.rgba(0, 0, 0, 0.7) : Qt.rgba(1, 1, 1, 0.78)
        font.family: Tokens.fontFamily
        font.pixelSize: Tokens.callout
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideMiddle
        maximumLineCount: 1
    }

    // Previous and next at the middle of the left and right edges.
    Repeater {
        model: [{ symbol: "chevron.left", left: true }, { symbol: "chevron.right", left: false }]
        delegate: Rectangle {
            required property var modelData
            objectName: modelData.left ? "previousChevron" : "nextChevron"
            visible: stageView.stage.chevronsShown
            width: 36; height: 36; radius: 18
            color: Qt.rgba(0, 0, 0, 0.45)
            x: modelData.left ? 16 : stageView.width - 16 - width
            anchors.verticalCenter: parent.verticalCenter
            Text {
                anchors.centerIn: parent
                text: Tokens.symbol(parent.modelData.symbol)
                font.family: Tokens.symbolFontFamily
                font.pixelSize: 22
                color: "white"
            }
            // Presses and double clicks on the button stay with it, never reaching the image beneath.
            MouseArea {
                anchors.fill: parent
                onClicked: parent.modelData.left ? stageView.stage.previous() : stageView.stage.next()
            }
        }
    }

    // The top hint: the crop toolbar, else the eyedropper's instruction.
    HudCapsule {
        id: cropToolbar
        objectName: "cropToolbar"
        visible: stageView.stage.topHint === 1
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        opacityOfBlack: 0.75; hPadding: 14; vPadding: 7; spacing: 10
        HudGlyph { symbol: "crop" }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: stageView.stage.cropDimensionsText
            color: "white"; font.pixelSize: Tokens.caption; font.bold: true
        }
        Button {
            anchors.verticalCenter: parent.verticalCenter
            text: stageView.stage.texts.applyCrop
            highlighted: true
            palette.highlight: "#2fa84f"
            font.pixelSize: Tokens.caption2
            padding: 4
            onClicked: stageView.stage.applyCrop()
        }
        Button {
            anchors.verticalCenter: parent.verticalCenter
            text: stageView.stage.texts.resetCrop
            font.pixelSize: Tokens.caption2
            padding: 4
            onClicked: stageView.stage.resetCrop()
        }
    }
    HudCapsule {
        id: eyedropperHint
        objectName: "eyedropperHint"
        visible: stageView.stage.topHint === 2
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        opacityOfBlack: 0.78; hPadding: 14; vPadding: 7; spacing: 8
        HudGlyph { symbol: "eyedropper.halffull"; color: "yellow" }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: stageView.stage.eyedropperHintText
            color: "white"; font.pixelSize: Tokens.caption; font.weight: Font.DemiBold
        }
    }

    // The bottom row: zoom at the left, animation at the right.
    HudCapsule {
        objectName: "zoomHud"
        visible: stageView.stage.zoomHudShown
        x: 14
        y: stageView.height - 14 - height
        opacityOfBlack: 0.65; hPadding: 12; vPadding: 6; spacing: 8
        HudGlyph { objectName: "zoomOutButton"; symbol: "minus"; onTapped: stageView.stage.zoomOut() }
        Text {
            objectName: "zoomReadout"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(42, implicitWidth)
            horizontalAlignment: Text.AlignHCenter
            text: stageView.stage.zoomReadout
            color: "white"; font.pixelSize: Tokens.caption; font.weight: Font.DemiBold
        }
        HudGlyph { symbol: "plus"; onTapped: stageView.stage.zoomIn() }
        Rectangle { width: 1; height: 12; color: Qt.rgba(1, 1, 1, 0.3); anchors.verticalCenter: parent.verticalCenter }
        HudText { text: stageView.stage.texts.fit; onTapped: stageView.stage.zoomFit() }
        HudText {
            text: "1:1"
            color: stageView.stage.actualSizeMode ? Tokens.accentViolet : "white"
            font.weight: Font.DemiBold
            onTapped: stageView.stage.toggleActualSize()
        }
    }
    HudCapsule {
        objectName: "animationHud"
        visible: stageView.stage.animationHudShown
        x: stageView.width - 14 - width
        y: stageView.height - 14 - height
        opacityOfBlack: 0.72; hPadding: 12; vPadding: 6; spacing: 8
        HudGlyph { symbol: "backward.frame.fill"; onTapped: stageView.stage.stepFrame(-1) }
        HudGlyph {
            symbol: stageView.stage.playingAnimation ? "pause.fill" : "play.fill"
            color: stageView.stage.playingAnimation ? "#30d158" : "white"
            onTapped: stageView.stage.playPause()
        }
        HudGlyph { symbol: "forward.frame.fill"; onTapped: stageView.stage.stepFrame(1) }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(46, implicitWidth)
            horizontalAlignment: Text.AlignHCenter
            text: stageView.stage.frameCounter
            color: "white"; font.pixelSize: Tokens.caption; font.weight: Font.DemiBold
        }
        Rectangle { width: 1; height: 12; color: Qt.rgba(1, 1, 1, 0.3); anchors.verticalCenter: parent.verticalCenter }
        HudGlyph { symbol: "photo.badge.arrow.down"; onTapped: stageView.stage.extractFrame() }
        HudText { text: "PNG"; font.weight: Font.DemiBold; onTapped: stageView.stage.extractFrame() }
    }

    // Work in progress (a preview rendering, a picture loading, a save or an export): it turns while the
    // stage keeps the last finished picture.
    KestBusyIndicator {
        objectName: "workIndicator"
        visible: stageView.stage.workingShown
        running: visible
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        implicitWidth: 22
        implicitHeight: 22
    }

    // The busy panel only reports: no input, no cancel.
    Rectangle {
        objectName: "busyPanel"
        visible: stageView.stage.busyShown
        anchors.centerIn: parent
        width: busyColumn.implicitWidth + 44
        height: busyColumn.implicitHeight + 32
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.8)
        Column {
            id: busyColumn
            anchors.centerIn: parent
            spacing: 10
            KestBusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.parent.visible }
            Text {
                text: stageView.stage.texts.busy
                color: "white"
                font.pixelSize: Tokens.callout
                font.weight: Font.Medium
            }
        }
    }
}
