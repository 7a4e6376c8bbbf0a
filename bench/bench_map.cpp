// Start-up cost of the embedded location map, one run per process: the settings made before the application, the
// opening of the map's plugin (which maps the web engine), the first
// map view from creation until its page reports "mapLoaded" (cold: the web engine's helper processes start
// here), a second view on another position (warm), and the resident size of this process and of its helper
// processes before and after. The map page is served by a loopback stub, so no network time is included.
// Run under a display (bench/run_map.sh uses xvfb-run).
#include "LensmereApp/Views/Map/LocationMapController.h"
#include "LensmereApp/Views/Map/LocationMapSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// Resident kilobytes of one process, from /proc.
long residentKb(const QString& pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// This process's descendants (the web engine's zygote, renderer and utility processes).
long helpersResidentKb() {
    long total = 0;
    QList<QString> parents{QString::number(getpid())};
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (int i = 0; i < parents.size(); ++i) {
        for (const QString& pid : all) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.value(1) == parents[i].toLatin1() && !parents.contains(pid)) {
                parents << pid;
                total += residentKb(pid);
            }
        }
    }
    return total;
}

class StubServer : public QObject {
public:
    StubServer() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    const QByteArray body =
                        "<!doctype html><html><body style=\"margin:0;background:#335\"></body></html>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

// Creates a view and returns the milliseconds until its overlay hides, or -1 when it never does.
double loadView(QQmlEngine& engine, const QString& origin, double latitude, std::unique_ptr<QObject>& keep) {
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Window\nimport Lensmere.Map.Web\n"
                                     "Window { width: 292; height: 175; visible: true\n"
                                     "  LocationMapView { anchors.fill: parent; embedEndpoint: \"%1/maps\";"
                                     " pageBaseUrl: \"%1/\"; latitude: %2; longitude: 28.9784 } }\n")
                          .arg(origin)
                          .arg(latitude, 0, 'g', 17)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/bench/MapHost.qml")));
    QElapsedTimer timer;
    timer.start();
    keep.reset(component.create());
    if (!keep) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    auto* controller = keep->findChild<LocationMapController*>(QStringLiteral("locationMapController"));
    QSignalSpy hidden(controller, &LocationMapController::overlayVisibleChanged);
    while (controller->overlayVisible() && timer.elapsed() < 60000)
        hidden.wait(100);
    return controller->overlayVisible() ? -1 : double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer timer;
    timer.start();
    prepareLocationMapBeforeApplication();
    const double initializeMs = double(timer.nsecsElapsed()) / 1e6;
    QGuiApplication app(argc, argv);
    registerLocationMapQmlModule();
    const long baseKb = residentKb(QStringLiteral("self"));
    LocationMapPlugin plugin(QStringLiteral(LENSMERE_MAP_PLUGIN_PATH));
    timer.restart();
    plugin.open();
    QSignalSpy opened(&plugin, &LocationMapPlugin::stateChanged);
    while (plugin.state() == LocationMapPlugin::State::opening && timer.elapsed() < 60000)
        opened.wait(100);
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    if (plugin.state() != LocationMapPlugin::State::ready) {
        std::fprintf(stderr, "the map's plugin did not open: %s\n", qPrintable(plugin.path()));
        return 1;
    }

    StubServer stub;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    std::unique_ptr<QObject> first, second;
    const double coldMs = loadView(engine, stub.origin(), 41.0082, first);
    const long afterFirstKb = residentKb(QStringLiteral("self"));
    const long helpersKb = helpersResidentKb();
    const double warmMs = loadView(engine, stub.origin(), -33.8688, second);

    std::printf("plugin_open_ms %.1f\n", openMs);
    std::printf("initialize_ms %.1f\nfirst_view_to_loaded_ms %.1f\nsecond_view_to_loaded_ms %.1f\n", initializeMs,
                coldMs, warmMs);
    std::printf("rss_before_view_mb %.1f\nrss_after_first_view_mb %.1f\nhelpers_rss_mb %.1f\n", baseKb / 1024.0,
                afterFirstKb / 1024.0, helpersKb / 1024.0);
    return coldMs < 0 || warmMs < 0 ? 1 : 0;
}
