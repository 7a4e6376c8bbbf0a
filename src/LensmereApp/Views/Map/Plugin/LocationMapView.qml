import QtQuick
import QtQuick.Controls
import QtWebEngine
import QtWebChannel
import Lensmere.Map

// The live map of the EXIF tab's GPS block: a web view showing the generated page, under an overlay with a
// spinner and "Loading map…" that stays until the page reports "mapLoaded". The host gives it its frame and
// clipping; the page is loaded again only when the position's five-decimal key changes.
Item {
    id: root

    property real latitude: 0
    property real longitude: 0
    readonly property bool overlayVisible: controller.overlayVisible
    readonly property alias controller: controller
    property alias embedEndpoint: controller.embedEndpoint
    property alias pageBaseUrl: controller.baseUrl
    property bool _scriptInstalled: false

    LocationMapBridge {
        id: mapBridge
        WebChannel.id: "lensmereMapBridge"
    }

    LocationMapController {
        id: controller
        objectName: "locationMapController"
        bridge: mapBridge
        onPageRequested: function(html, baseUrl) { web.loadHtml(html, baseUrl) }
    }

    WebChannel {
        id: channel
        registeredObjects: [mapBridge]
    }

    WebEngineView {
        id: web
        objectName: "locationMapWeb"
        anchors.fill: parent
        // Nothing is painted until the page paints its own dark colour.
        backgroundColor: "transparent"
        webChannel: channel
        onNewWindowRequested: function(request) { controller.openNewWindow(request.requestedUrl) }
        Component.onCompleted: {
            var bridgeScript = WebEngine.script()
            bridgeScript.name = "lensmereMapBridge"
            bridgeScript.sourceCode = controller.injectedScript
            bridgeScript.injectionPoint = WebEngineScript.DocumentCreation
            bridgeScript.worldId = WebEngineScript.MainWorld
            bridgeScript.runsOnSubFrames = false
            web.userScripts.insert(bridgeScript)
            root._scriptInstalled = true
            controller.update(root.latitude, root.longitude)
        }
    }

    Rectangle {
        id: overlay
        objectName: "locationMapOverlay"
        anchors.fill: parent
        visible: controller.overlayVisible
        color: Qt.rgba(systemPalette.window.r, systemPalette.window.g, systemPalette.window.b, 0.92)

        SystemPalette { id: systemPalette; colorGroup: SystemPalette.Active }

        Column {
            anchors.centerIn: parent
            spacing: 6
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 20
                height: 20
                running: overlay.visible
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: controller.loadingText
                font.pixelSize: 11
                font.weight: Font.Medium
                color: systemPalette.placeholderText
            }
        }
    }

    // A host that moves both coordinates at once makes one update, not one per coordinate: the half-moved
    // position would load a page of its own.
    function _update() { controller.update(root.latitude, root.longitude) }
    onLatitudeChanged: if (_scriptInstalled) Qt.callLater(root._update)
    onLongitudeChanged: if (_scriptInstalled) Qt.callLater(root._update)
}
