#pragma once
// The map view's companion: it remembers the key of the page loaded, says when the web view must load a new
// page (and which), holds the overlay's state, receives the page's script messages through `LocationMapBridge`
// (registered on the view's web channel) and hands new-window requests to the browser, web addresses only.
// The page calls `window.webkit.messageHandlers.mapLoaded.postMessage`; `injectedScript` defines that object
// at document creation and forwards each call over the channel.
// Threading: GUI thread only (the web view delivers channel calls and new-window requests there).
#include "LensmereApp/Presenters/Inspector/LocationMap.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class LocationMapBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    // Called by the page's script; the body is not used.
    Q_INVOKABLE void postMessage(const QString& name, const QString& body);
Q_SIGNALS:
    void messageReceived(const QString& name);
};

class LocationMapController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The channel object the page's script calls; declared in QML so the web channel can name it.
    Q_PROPERTY(LocationMapBridge* bridge READ bridge WRITE setBridge NOTIFY bridgeChanged)
    Q_PROPERTY(QString injectedScript READ injectedScript CONSTANT)
    Q_PROPERTY(QString loadingText READ loadingText CONSTANT)
    Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY overlayVisibleChanged)
    Q_PROPERTY(QString lastCoordKey READ lastCoordKey NOTIFY pageRequested)
    // The map service's embed endpoint and the page's base address; tests point both at a loopback server, here or
    // for a whole program through LENSMERE_MAP_ENDPOINT (the endpoint; the base is its origin).
    Q_PROPERTY(QString embedEndpoint MEMBER embedEndpoint_)
    Q_PROPERTY(QUrl baseUrl MEMBER baseUrl_)
public:
    explicit LocationMapController(QObject* parent = nullptr);

    LocationMapBridge* bridge() const { return bridge_; }
    void setBridge(LocationMapBridge* bridge);
    QString injectedScript() const;
    QString loadingText() const;
    bool overlayVisible() const { return state_.overlayVisible(); }
    QString lastCoordKey() const { return state_.lastCoordKey(); }

    // An update of the position: emits pageRequested only when the five-decimal key changed.
    Q_INVOKABLE void update(double latitude, double longitude);
    // A new-window request of the page: opened in the browser only for http and https; never a new view.
    Q_INVOKABLE void openNewWindow(const QUrl& requested);

    // Tests and the bench replace the browser; the default is the desktop's opener (xdg-open).
    void setOpener(std::function<void(const QUrl&)> opener) { opener_ = std::move(opener); }

Q_SIGNALS:
    void pageRequested(const QString& html, const QUrl& baseUrl);
    void overlayVisibleChanged();
    void bridgeChanged();

private:
    void receiveMessage(const QString& name);

    LocationMap::MapState state_;
    QPointer<LocationMapBridge> bridge_;
    std::function<void(const QUrl&)> opener_;
    QString embedEndpoint_ = QString::fromLatin1(LocationMap::kEmbedEndpoint);
    QUrl baseUrl_ = LocationMap::pageBaseUrl();
};
