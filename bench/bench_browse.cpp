// The browsing views and the moving ground in a real window (run under Xvfb by bench/run_browse.sh; any
// platform works), with the program's own scheduler and view model:
//   bench_browse flick <folder>     the grid and the strip flicked end to end over the folder's files, frame by
//                                   frame as fast as the scene renders: frame times (p50, p95, max), the most
//                                   delegates alive, the provider's cache against its bound, decodes the
//                                   provider made (all on its own pool), then the same strip and grid over
//                                   10,000 entries (delegates alive), and the peak resident size
//   bench_browse search <folder>    one grid search keystroke: the bridge through to the model update, and the
//                                   model's run update alone for a filter that keeps one file in ten (medians)
//   bench_browse ground <seconds>   an idle 1280 × 800 window with the ground moving: CPU share of one core and
//                                   frames drawn; then with motion static: frames drawn
#include "support/BenchEditor.h"

#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/UI/KestGroundBackground.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Browser/BrowserBridge.h"
#include "LensmereApp/Views/Browser/BrowserQmlModule.h"
#include "LensmereApp/Views/Browser/ThumbnailImageProvider.h"

#include <sys/resource.h>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using bench::percentile;
using bench::statusKilobytes;

// Runs the event loop until `done`, for ten minutes at most unless told otherwise.
void pumpUntil(const std::function<bool()>& done, int limitMs = 600000) {
    bench::pumpUntil(done, limitMs);
}

void visualItems(QQuickItem* item, QList<QQuickItem*>& out) {
    out << item;
    for (QQuickItem* child : item->childItems())
        visualItems(child, out);
}

int alive(QQuickItem* root, const QString& prefix) {
    QList<QQuickItem*> all;
    visualItems(root, all);
    int n = 0;
    for (QQuickItem* item : all)
        n += item->objectName().startsWith(prefix) && item->isVisible();
    return n;
}

const char* kScene = R"(
import QtQuick
import Lensmere.Browser
Rectangle {
    id: scene
    property QtObject vm
    width: 1280; height: 800; color: "#101018"
    GridGallery { objectName: "gallery"; vm: scene.vm; width: parent.width; height: parent.height - 77 }
    FilmstripBar { objectName: "filmstrip"; vm: scene.vm; y: parent.height - 77; width: parent.width; height: 77 }
}
)";

struct Window {
    QTemporaryDir dir;
    QQuickView view;
    ThumbnailImageProvider* provider = nullptr;
    explicit Window(EditorViewModel* vm) {
        QFile file(dir.filePath("Scene.qml"));
        file.open(QIODevice::WriteOnly);
        file.write(kScene);
        file.close();
        view.engine()->addImportPath(kestQmlImportPath());
        provider = installThumbnailProvider(view.engine());
        view.setInitialProperties({{QStringLiteral("vm"), QVariant::fromValue<QObject*>(vm)}});
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        view.show();
        pumpUntil([&] { return view.isExposed(); }, 10000);
    }
    QQuickItem* find(const QString& name) {
        QList<QQuickItem*> all;
        visualItems(view.rootObject(), all);
        for (QQuickItem* item : all)
            if (item->objectName() == name) return item;
        return nullptr;
    }
};

struct Flick {
    std::vector<double> frames;
    int maxAlive = 0;
};

// Moves `property` from 0 to its end by `step` per rendered frame, timing frame to frame.
Flick flick(Window& w, QQuickItem* view, const char* property, const char* extent, double step, const QString& prefix) {
    Flick out;
    const double end = std::max(
        0.0, view->property(extent).toDouble() - (QByteArray(property) == "contentY" ? view->height() : view->width()));
    double at = 0;
    bool done = false;
    QElapsedTimer clock;
    qint64 last = -1;
    auto connection = QObject::connect(&w.view, &QQuickWindow::frameSwapped, &w.view, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) out.frames.push_back(double(now - last) / 1e6);
        last = now;
        if (at >= end) {
            done = true;
            return;
        }
        at = std::min(end, at + step);
        view->setProperty(property, at);
        out.maxAlive = std::max(out.maxAlive, alive(w.view.rootObject(), prefix));
    });
    clock.start();
    view->setProperty(property, 0.5);
    w.view.update();
    pumpUntil([&] { return done; }, 300000);
    QObject::disconnect(connection);
    return out;
}

void report(const char* name, const Flick& f) {
    std::printf("%s frames=%zu p50_ms=%.2f p95_ms=%.2f max_ms=%.2f delegates_alive_max=%d\n", name, f.frames.size(),
                percentile(f.frames, 0.5), percentile(f.frames, 0.95), percentile(f.frames, 1.0), f.maxAlive);
}

using Editor = bench::BenchEditor;

int flickRun(const QString& folder) {
    Editor editor;
    editor.vm->openURLs({folder});
    pumpUntil([&] { return !editor.vm->folderImages().isEmpty(); });
    const int count = int(editor.vm->folderImages().size());
    pumpUntil([&] { return editor.vm->thumbnails().size() >= count; });
    Window w(editor.vm.get());
    std::printf("files=%d platform=%s\n", count, qPrintable(QGuiApplication::platformName()));
    QQuickItem* grid = w.find("grid");
    QQuickItem* strip = w.find("strip");
    report("grid_flick", flick(w, grid, "contentY", "contentHeight", 60, QStringLiteral("card")));
    report("strip_flick", flick(w, strip, "contentX", "contentWidth", 60, QStringLiteral("cell")));
    std::printf("provider cache_bytes=%lld bound_bytes=%lld entries=%d provider_decodes=%d\n",
                (long long)w.provider->cache().bytes(), (long long)w.provider->cache().byteBound(),
                w.provider->cache().count(), w.provider->decodeCount());
    std::printf("peak_rss_mb=%.0f (2,000-file folder, every thumbnail shown once)\n",
                statusKilobytes("VmHWM:") / 1024.0);

    // 10,000 entries (the folder repeated): cells are positions, so every entry is a cell.
    QStringList many;
    while (many.size() < 10000)
        many += editor.vm->folderImages();
    many = many.mid(0, 10000);
    editor.vm->setFolderImages(many);
    QCoreApplication::processEvents();
    report("grid_flick_10000", flick(w, grid, "contentY", "contentHeight", 400, QStringLiteral("card")));
    report("strip_flick_10000", flick(w, strip, "contentX", "contentWidth", 400, QStringLiteral("cell")));
    return 0;
}

int searchRun(const QString& folder) {
    Editor editor;
    editor.vm->openURLs({folder});
    pumpUntil([&] { return !editor.vm->folderImages().isEmpty(); });
    Window w(editor.vm.get());
    auto* bridge = w.view.rootObject()->findChild<BrowserBridge*>(QStringLiteral("gridBridge"));
    const int count = int(editor.vm->folderImages().size());
    const bool filtered = editor.vm->metaObject()->indexOfProperty("filteredGridIndices") >= 0 ||
                          editor.vm->metaObject()->indexOfMethod("filteredGridIndices()") >= 0;
    std::vector<double> keystroke, model;
    QList<int> all(count), tenth;
    for (int i = 0; i < count; ++i) {
        all[i] = i;
        if (i % 10 == 0) tenth << i;
    }
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer t;
        t.start();
        bridge->setSearchText(run % 2 ? QStringLiteral("1") : QString());
        keystroke.push_back(double(t.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
        // The model's own part: every run changes the shown set (one in ten, then all again).
        for (const QList<int>* next : {&tenth, &all}) {
            t.restart();
            bridge->gridModel()->setIndices(*next);
            model.push_back(double(t.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents();
        }
    }
    std::printf(
        "files=%d view_model_filter=%s keystroke_median_ms=%.3f model_runs_update_median_ms=%.3f "
        "(all <-> one in ten)\n",
        count, filtered ? "present" : "absent (every file passes)", percentile(keystroke, 0.5), percentile(model, 0.5));
    return 0;
}

int groundRun(double seconds) {
    kestRegisterDesignQmlModule();
    QTemporaryDir dir;
    QFile file(dir.filePath("Ground.qml"));
    file.open(QIODevice::WriteOnly);
    file.write(
        "import QtQuick\nimport KestKit.Design\nItem { width: 1280; height: 800\n"
        "  GroundBackground { objectName: \"ground\"; anchors.fill: parent } }\n");
    file.close();
    QQuickView view;
    view.engine()->addImportPath(kestQmlImportPath());
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    view.show();
    pumpUntil([&] { return view.isExposed(); }, 10000);
    auto* ground = view.rootObject()->findChild<KestGroundBackground*>(QStringLiteral("ground"));
    ground->setReduceMotion(false);
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { ++frames; });
    auto measure = [&](const char* name) {
        // The frame that shows the rest picture after a stop belongs to the stop, not to the idle time.
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        frames = 0;
        QElapsedTimer t;
        t.start();
        // An event loop that sleeps between events: a polling loop would be the CPU it measures.
        QEventLoop idle;
        QTimer::singleShot(int(seconds * 1000), &idle, &QEventLoop::quit);
        idle.exec();
        getrusage(RUSAGE_SELF, &after);
        auto cpu = [](const rusage& r) {
            return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
                   double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        std::printf("%s running=%d cpu_share_of_one_core=%.1f%% frames=%d over %.1f s\n", name, ground->running(),
                    100.0 * (cpu(after) - cpu(before)) / (double(t.elapsed()) / 1000.0), frames, seconds);
    };
    measure("ground_moving");
    ground->setMotion(QStringLiteral("static"));
    QCoreApplication::processEvents();
    measure("ground_static");
    ground->setMotion(QStringLiteral("oceanDrift"));
    view.showMinimized();
    QCoreApplication::processEvents();
    measure("ground_minimised");
    return 0;
}

}  // namespace

// Small photos for the views: 640 × 480 JPEGs, each its own pair of colours.
int makeRun(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        const QColor a = QColor::fromHsv((i * 37) % 360, 180, 220), b = QColor::fromHsv((i * 91) % 360, 200, 90);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const double t = double(x + y) / double(image.width() + image.height());
                row[x] = qRgb(int(a.red() * (1 - t) + b.red() * t), int(a.green() * (1 - t) + b.green() * t),
                              int(a.blue() * (1 - t) + b.blue() * t));
            }
        }
        if (!image.save(QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(i, 5, 10, QLatin1Char('0')), "JPEG", 85))
            return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    lensmereRegisterBrowserQmlModule();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "flick" && argc > 2) return flickRun(QString::fromLocal8Bit(argv[2]));
    if (mode == "search" && argc > 2) return searchRun(QString::fromLocal8Bit(argv[2]));
    if (mode == "make" && argc > 3) return makeRun(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (mode == "ground") return groundRun(argc > 2 ? std::atof(argv[2]) : 5.0);
    std::fprintf(stderr, "usage: bench_browse flick|search <folder> | ground [seconds]\n");
    return 2;
}
