/*
 * Decides when the web view must load a map page and when the loading overlay shows. `update`
 * gives a position to `state_` and requests a page only if the state reports a move. The page's
 * answer travels from the injected script over the web channel to the bridge, then to
 * `receiveMessage`, which lets the same state settle the overlay.
 */
#include "LensmereApp/Views/Map/LocationMapController.h"

#include "KestKit/Desktop/DesktopServices.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QFile>

void LocationMapBridge::postMessage(const QString& name, const QString& /*body*/) {
    Q_EMIT messageReceived(name);
}

LocationMapController::LocationMapController(QObject* parent)
    : QObject(parent), opener_([](const QUrl& url) { DesktopWorkspaceOpener().open(url); }) {
    // The whole-program tests and the window bench point the program's map at a loopback server.
    const QString endpoint = qEnvironmentVariable("LENSMERE_MAP_ENDPOINT");
    // Unset and empty count alike: both keep the default endpoint and base address.
    if (endpoint.isEmpty()) return;
    embedEndpoint_ = endpoint;
    // Resolving "/" keeps scheme, host and port and drops the rest, so an endpoint at /embed on
    // port 8080 gets the root of port 8080 as its base.
    baseUrl_ = QUrl(endpoint).resolved(QUrl(QStringLiteral("/")));
}

void LocationMapController::setBridge(LocationMapBridge* bridge) {
    // Connecting the same bridge again would deliver each of its messages twice.
    if (bridge_ == bridge) return;
    if (bridge_) disconnect(bridge_, nullptr, this, nullptr);
    bridge_ = bridge;
    if (bridge_) connect(bridge_, &LocationMapBridge::messageReceived, this, &LocationMapController::receiveMessage);
    Q_EMIT bridgeChanged();
}

QString LocationMapController::injectedScript() const {
    // The channel's client library ships inside QtWebChannel; the page itself loads nothing of ours.
    static const QString script = [] {
        QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString text = client.open(QIODevice::ReadOnly) ? QString::fromUtf8(client.readAll()) : QString();
        // The channel connects asynchronously, so messages posted earlier wait in `pending` and
        // are sent in order once the bridge is there. If the client library could not be read, the
        // script returns at its first check and defines no handler.
        text += QStringLiteral(R"JS(
;(function () {
    if (typeof qt === "undefined" || !qt.webChannelTransport || typeof QWebChannel === "undefined") return;
    var bridge = null;
    var pending = [];
    function post(name, body) {
        if (bridge) bridge.postMessage(name, String(body));
        else pending.push([name, String(body)]);
    }
    window.webkit = window.webkit || {};
    window.webkit.messageHandlers = window.webkit.messageHandlers || {};
    window.webkit.messageHandlers.mapLoaded = { postMessage: function (body) { post("mapLoaded", body); } };
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects.lensmereMapBridge;
        for (var i = 0; i < pending.length; ++i) bridge.postMessage(pending[i][0], pending[i][1]);
        pending = [];
    });
})();
)JS");
        return text;
    }();
    return script;
}

QString LocationMapController::loadingText() const {
    return S::loadingMap();
}

void LocationMapController::update(double latitude, double longitude) {
    // The EXIF tab shows no map for such a position; a stray update must not load a page with "nan" in it.
    if (!LocationMap::validPosition(latitude, longitude)) return;
    // Read before `moveTo`, which can change it; a move while the overlay is already up then emits
    // no visibility signal.
    const bool wasVisible = state_.overlayVisible();
    if (!state_.moveTo(latitude, longitude)) return;
    if (!wasVisible) Q_EMIT overlayVisibleChanged();
    Q_EMIT pageRequested(LocationMap::pageText(latitude, longitude, embedEndpoint_), baseUrl_);
}

void LocationMapController::openNewWindow(const QUrl& requested) {
    // The opener is tested too, because calling an empty `std::function` throws.
    if (LocationMap::opensInBrowser(requested) && opener_) opener_(requested);
}

void LocationMapController::receiveMessage(const QString& name) {
    if (state_.receiveMessage(name)) Q_EMIT overlayVisibleChanged();
}
