// The location map's web view, loaded for real under a virtual X server from the map's plugin as the program opens
// it, against a stub of the map service on 127.0.0.1: the embed page pulls a script and a tile from the stub, and
// the overlay must go only when the page reports "mapLoaded" through the web channel. A stub that accepts the
// request and never answers keeps it. A plugin that is missing or will not open is refused without a crash.
#include "LensmereApp/Views/Map/LocationMapSetup.h"
#include "support/LoopbackHttpStub.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJSEngine>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#if LENSMERE_MAP
#include "LensmereApp/Views/Map/LocationMapController.h"
#endif

namespace {

// Serves the embed page, its script and one tile; anything else is not found.
void serveMapPages(LoopbackHttpStub& stub) {
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(QColor(40, 120, 200));
    QByteArray tilePng;
    QBuffer buffer(&tilePng);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    stub.serveWith([tilePng](const LoopbackHttpStub::Request& request) {
        LoopbackHttpStub::Reply reply;
        const QByteArray path = request.path();
        if (path == "/maps") {
            reply.contentType = "text/html";
            reply.body =
                "<!doctype html><html><body style=\"margin:0\"><script src=\"/map.js\"></script>"
                "<img src=\"/tile.png\" width=\"256\" height=\"256\"></body></html>";
        } else if (path == "/map.js") {
            reply.contentType = "text/javascript";
            reply.body = "document.documentElement.setAttribute('data-stub', 'ran');";
        } else if (path == "/tile.png") {
            reply.contentType = "image/png";
            reply.body = tilePng;
        } else {
            reply.status = 404;
            reply.reason = "Not Found";
            reply.contentType.clear();
        }
        return reply;
    });
}

// The targets (path and query) the stub was asked for, in order.
QStringList targetsOf(const LoopbackHttpStub& stub) {
    QStringList targets;
    for (const LoopbackHttpStub::Request& request : stub.requests())
        targets << QString::fromLatin1(request.target);
    return targets;
}

// Receives the result of a script run in the page.
class ScriptProbe : public QObject {
    Q_OBJECT
public:
    QVariant result;
    Q_INVOKABLE void receive(const QVariant& value) {
        result = value;
        Q_EMIT received();
    }
Q_SIGNALS:
    void received();
};

#if LENSMERE_MAP
struct LoadedMap {
    QQmlApplicationEngine engine;
    std::unique_ptr<QObject> window;
    QObject* view = nullptr;
    LocationMapController* controller = nullptr;
    QObject* web = nullptr;
    QList<QUrl> opened;

    LoadedMap(const QString& origin, double latitude, double longitude) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Window\nimport Lensmere.Map.Web\n"
                                         "Window { width: 292; height: 175; visible: true\n"
                                         "  LocationMapView { objectName: \"map\"; anchors.fill: parent\n"
                                         "    embedEndpoint: \"%1/maps\"; pageBaseUrl: \"%1/\"\n"
                                         "    latitude: %2; longitude: %3 } }\n")
                              .arg(origin)
                              .arg(latitude, 0, 'g', 17)
                              .arg(longitude, 0, 'g', 17)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/test/MapHost.qml")));
        window.reset(component.create());
        if (!window) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        view = window->findChild<QObject*>(QStringLiteral("map"));
        controller = view ? view->findChild<LocationMapController*>(QStringLiteral("locationMapController")) : nullptr;
        web = view ? view->findChild<QObject*>(QStringLiteral("locationMapWeb")) : nullptr;
        if (controller) controller->setOpener([this](const QUrl& url) { opened << url; });
    }

    QVariant runScript(const QString& script) {
        ScriptProbe probe;
        QJSValue callback = engine.newQObject(&probe).property(QStringLiteral("receive"));
        QSignalSpy received(&probe, &ScriptProbe::received);
        QMetaObject::invokeMethod(web, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, callback));
        if (!received.wait(20000)) ADD_FAILURE() << "the page never ran " << script.toStdString();
        return probe.result;
    }
};

bool waitFor(const std::function<bool()>& done, QObject* sender, const char* signal) {
    QSignalSpy spy(sender, signal);
    for (int i = 0; i < 60 && !done(); ++i)
        spy.wait(1000);
    return done();
}

// The map's plugin as built, opened once for the whole program: the web engine stays open until it ends.
LocationMapPlugin& builtPlugin() {
    static LocationMapPlugin* const plugin = new LocationMapPlugin(QStringLiteral(LENSMERE_MAP_PLUGIN_PATH));
    return *plugin;
}
bool openPlugin() {
    LocationMapPlugin& plugin = builtPlugin();
    plugin.open();
    return waitFor([&] { return plugin.state() != LocationMapPlugin::State::opening; }, &plugin,
                   SIGNAL(stateChanged())) &&
           plugin.state() == LocationMapPlugin::State::ready;
}
#endif

TEST(LocationMapView, ThePluginOpensOnceOnAWorkerAndAFileThatIsNoPluginIsRefused) {
#if !LENSMERE_MAP
    GTEST_SKIP() << "built without the web engine (LENSMERE_MAP off)";
#else
    LocationMapPlugin& plugin = builtPlugin();
    ASSERT_EQ(plugin.state(), LocationMapPlugin::State::closed) << plugin.path().toStdString();
    QSignalSpy changes(&plugin, &LocationMapPlugin::stateChanged);
    plugin.open();
    EXPECT_EQ(plugin.state(), LocationMapPlugin::State::opening);
    plugin.open();
    ASSERT_TRUE(
        waitFor([&] { return plugin.state() != LocationMapPlugin::State::opening; }, &plugin, SIGNAL(stateChanged())));
    EXPECT_EQ(plugin.state(), LocationMapPlugin::State::ready);
    EXPECT_EQ(changes.count(), 2) << "opening, then ready: a second open while opening starts nothing";

    QTemporaryDir folder;
    LocationMapPlugin missing(folder.filePath(QStringLiteral("liblensmere-map.so")));
    EXPECT_EQ(missing.state(), LocationMapPlugin::State::missing);
    missing.open();
    EXPECT_EQ(missing.state(), LocationMapPlugin::State::missing);
    EXPECT_FALSE(missing.usable());

    QFile text(folder.filePath(QStringLiteral("liblensmere-map.so")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    text.close();
    LocationMapPlugin broken(text.fileName());
    EXPECT_TRUE(broken.usable());
    broken.open();
    ASSERT_TRUE(
        waitFor([&] { return broken.state() != LocationMapPlugin::State::opening; }, &broken, SIGNAL(stateChanged())));
    EXPECT_EQ(broken.state(), LocationMapPlugin::State::failed);
    EXPECT_FALSE(broken.usable());
#endif
}

TEST(LocationMapView, OverlayStaysUntilTheStubbedMapReportsLoaded) {
#if !LENSMERE_MAP
    GTEST_SKIP() << "built without the web engine (LENSMERE_MAP off)";
#else
    ASSERT_TRUE(openPlugin());
    LoopbackHttpStub stub;
    serveMapPages(stub);
    LoadedMap map(stub.origin(), 41.0082, 28.9784);
    ASSERT_TRUE(map.controller && map.web);
    // The web view paints nothing of its own: the page's dark colour shows as soon as it paints.
    EXPECT_EQ(map.web->property("backgroundColor").value<QColor>().alpha(), 0);
    EXPECT_TRUE(map.controller->overlayVisible());
    EXPECT_EQ(map.controller->lastCoordKey(), QStringLiteral("41.00820,28.97840"));

    ASSERT_TRUE(
        waitFor([&] { return !map.controller->overlayVisible(); }, map.controller, SIGNAL(overlayVisibleChanged())))
        << "no mapLoaded; the stub saw: " << targetsOf(stub).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(targetsOf(stub).contains(QStringLiteral("/maps?q=41.0082,28.9784&z=15&output=embed")))
        << targetsOf(stub).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(targetsOf(stub).contains(QStringLiteral("/map.js")));
    EXPECT_TRUE(targetsOf(stub).contains(QStringLiteral("/tile.png")));
    EXPECT_FALSE(map.window->findChild<QQuickItem*>(QStringLiteral("locationMapOverlay"))->isVisible());

    // A sixth-decimal move reloads nothing; a real move shows the overlay again and loads the new page.
    // The view folds the coordinates of one move into one update at the next turn of the event loop.
    map.view->setProperty("latitude", 41.008201);
    QCoreApplication::processEvents();
    EXPECT_FALSE(map.controller->overlayVisible());
    QSignalSpy second(&stub, &LoopbackHttpStub::requested);
    map.view->setProperty("latitude", -33.8688);
    QCoreApplication::processEvents();
    EXPECT_TRUE(map.controller->overlayVisible());
    ASSERT_TRUE(
        waitFor([&] { return !map.controller->overlayVisible(); }, map.controller, SIGNAL(overlayVisibleChanged())));
    EXPECT_TRUE(targetsOf(stub).contains(QStringLiteral("/maps?q=-33.8688,28.9784&z=15&output=embed")));

    // New windows the page asks for: web addresses go to the browser, nothing else; the view stays on the map.
    map.runScript(
        QStringLiteral("window.open('https://example.org/place'); window.open('file:///etc/passwd');"
                       "window.open('javascript:void(0)'); 1"));
    EXPECT_EQ(map.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/place"))});
    EXPECT_EQ(map.runScript(QStringLiteral("document.querySelector('iframe') !== null")).toBool(), true);
#endif
}

TEST(LocationMapView, APageThatNeverAnswersKeepsTheOverlay) {
#if !LENSMERE_MAP
    GTEST_SKIP() << "built without the web engine (LENSMERE_MAP off)";
#else
    ASSERT_TRUE(openPlugin());
    LoopbackHttpStub silent;
    silent.stall();
    QSignalSpy requested(&silent, &LoopbackHttpStub::requested);
    LoadedMap map(silent.origin(), 41.0082, 28.9784);
    ASSERT_TRUE(map.controller && map.web);
    ASSERT_TRUE(requested.count() > 0 || requested.wait(30000)) << "the embed page was never requested";
    // The page is alive and its message handler is in place, yet nothing reported a load.
    EXPECT_EQ(map.runScript(QStringLiteral("typeof window.webkit.messageHandlers.mapLoaded.postMessage")).toString(),
              QStringLiteral("function"));
    EXPECT_TRUE(map.controller->overlayVisible());
    EXPECT_TRUE(map.window->findChild<QQuickItem*>(QStringLiteral("locationMapOverlay"))->isVisible());
#endif
}

}  // namespace

int main(int argc, char** argv) {
    prepareLocationMapBeforeApplication();
    QGuiApplication app(argc, argv);
    registerLocationMapQmlModule();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "LocationMapViewTest.moc"
