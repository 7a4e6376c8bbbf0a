// Times the work sheets in the real workspace, offscreen, over the program's own scheduler and services:
//   bench_sheets drag <jpeg>                  a 2-s quality drag on the export sheet (an edited image), in four
//                                             moves of 0.5 s at 60 steps/s with a pause after each; the longest GUI
//                                             stall (ms, from a 2-ms heartbeat on the main thread) and the
//                                             estimates that landed per pause
//   bench_sheets duplicates <groups> [runs]   the duplicate finder opened over that many groups of two (files
//                                             that do not exist, with in-memory thumbnails): ms until the sheet
//                                             is open and drawn, median
//   bench_sheets batch <folder> <window|bare> [runs]
//                                             a batch export of the folder: wall time (ms, median) and, with the
//                                             window, the longest GUI stall while the run goes on
#include "support/BenchEditor.h"

#include "KestKit/Design/Emblems/KestEmblemImageProvider.h"
#include "KestKit/Design/KestDesignQmlModule.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Shell/ShellController.h"
#include "LensmereApp/Views/Shell/ShellQmlModule.h"
#include "LensmereApp/Views/Stage/StageController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::median;

// The longest gap between two beats of a 2-ms timer on the main thread, less the 2 ms: what a person would feel
// as a frozen window. With it, the main thread's own processor time in that gap: a gap much longer than that was
// spent waiting for a core (other threads, other programs), not working.
class Heartbeat {
public:
    void start() { meter_.start(); }
    double stop() {
        meter_.stop();
        return std::max(0.0, meter_.longestMs() - 2.0);
    }
    // The main thread's processor time within the longest gap, ms.
    double busyInLongest() const { return meter_.busyInLongestMs(); }

private:
    bench::StallMeter meter_{2, bench::StallMeter::FirstGap::skipped};
};

void pumpFor(int milliseconds) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// Runs the event loop until `done`, for a minute at most unless told otherwise.
void pumpUntil(const std::function<bool()>& done, int limitMilliseconds = 60000) {
    bench::pumpUntil(done, limitMilliseconds, 2);
}

using Editor = bench::BenchEditor;

// The window's workspace over the view model, as the program shows it.
struct Window {
    ShellController shell;
    StageController stage;
    QQuickView view;
    explicit Window(EditorViewModel& vm) : shell(&vm, [](const QUrl&) { return true; }), stage(&vm) {
        view.engine()->addImportPath(kestQmlImportPath());
        view.engine()->addImageProvider(QString::fromLatin1(KestEmblemImageProvider::providerId),
                                        new KestEmblemImageProvider);
        view.setInitialProperties({{QStringLiteral("vm"), QVariant::fromValue<QObject*>(&vm)},
                                   {QStringLiteral("stage"), QVariant::fromValue<QObject*>(&stage)},
                                   {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 820);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Lensmere/Shell/Workspace.qml")));
        for (const QQmlError& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) std::fprintf(stderr, "the window was never exposed\n");
    }
    QObject* sheet(const char* flag) const {
        return view.rootObject() ? view.rootObject()->findChild<QObject*>(QString::fromLatin1(flag)) : nullptr;
    }
    QQuickItem* inSheet(const char* flag, const char* name) const {
        QObject* popup = sheet(flag);
        auto* content = popup ? qvariant_cast<QQuickItem*>(popup->property("contentItem")) : nullptr;
        return content ? find(content, QString::fromLatin1(name)) : nullptr;
    }
    static QQuickItem* find(QQuickItem* from, const QString& name) {
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
};

int drag(const QString& path) {
    Editor editor;
    EditorViewModel& vm = *editor.vm;
    editor.openAndWait(path);
    EditAdjustments edit = vm.adjustments();
    edit.exposure = 0.4;
    vm.setAdjustments(edit);
    vm.refreshPreview();
    Window window(vm);
    vm.presentExportSheet();
    pumpUntil([&] { return vm.estimatedExportSizeText() != QStringLiteral("…"); });
    pumpFor(200);
    QQuickItem* slider = window.inSheet("showExportSheet", "qualitySlider");
    if (!slider) {
        std::fprintf(stderr, "no quality slider\n");
        return 1;
    }
    int landed = 0;
    int restarts = 0;
    QObject::connect(&vm, &EditorViewModel::estimatedExportSizeTextChanged, [&] {
        if (vm.estimatedExportSizeText() != QStringLiteral("…"))
            ++landed;
        else
            ++restarts;
    });
    const QPointF left = slider->mapToScene(QPointF(8, slider->height() / 2));
    const double span = slider->width() - 16;
    // The handle sits at the current quality; the press starts there so the first move is the drag's own.
    const double start = (vm.exportOptions().quality - 0.15) / 0.85;
    QPointF at(left.x() + span * start, left.y());
    Heartbeat heartbeat;
    heartbeat.start();
    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(&window.view, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    const int moves = 4;
    const int steps = 30;  // 0.5 s at 60 steps a second
    std::vector<int> perPause;
    for (int m = 0; m < moves; ++m) {
        const int before = landed;
        for (int s = 1; s <= steps; ++s) {
            const double fraction = (m % 2 == 0) ? 1.0 - double(s) / steps * 0.8 : 0.2 + double(s) / steps * 0.8;
            at.setX(left.x() + span * fraction);
            QTest::mouseMove(&window.view, at.toPoint());
            pumpFor(16 * s - int(clock.elapsed()));
        }
        // A pause: the newest estimate lands, and only it.
        pumpUntil([&] { return vm.estimatedExportSizeText() != QStringLiteral("…"); }, 20000);
        pumpFor(150);
        perPause.push_back(landed - before);
        clock.restart();
    }
    QTest::mouseRelease(&window.view, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    const double stall = heartbeat.stop();
    std::printf("drag %s: longest GUI stall %.1f ms (main thread busy %.1f ms of it); estimates landed per pause:",
                qPrintable(QFileInfo(path).fileName()), stall, heartbeat.busyInLongest());
    for (int n : perPause)
        std::printf(" %d", n);
    std::printf(" (%d pauses, %d estimates started by %d moves; quality now %.2f)\n", int(perPause.size()), restarts,
                moves * steps, vm.exportOptions().quality);
    return 0;
}

int duplicates(int groups, int runs) {
    Editor editor;
    EditorViewModel& vm = *editor.vm;
    QStringList folder;
    for (int i = 0; i < 2 * groups; ++i)
        folder << QStringLiteral("/nonexistent/bench/p%1.jpg").arg(i, 5, 10, QChar('0'));
    EditorViewModel::SimilarGroupList list;
    EditorViewModel::ThumbnailMap thumbnails;
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(QColor(90, 120, 160));
    const CompactThumbnail thumbnail = CompactThumbnail::fromImage(picture);
    for (int g = 0; g < groups; ++g) {
        list << SimilarImageGroup{QUuid::createUuid(), {folder[2 * g], folder[2 * g + 1]}, g % 2 == 0, g % 2 ? 4 : 0};
        thumbnails.insert(folder[2 * g], thumbnail);
        thumbnails.insert(folder[2 * g + 1], thumbnail);
    }
    vm.setFolderImages(folder);
    vm.setThumbnails(thumbnails);
    vm.setDuplicateGroups(list);
    vm.setDuplicateResultSummary(
        QStringLiteral("✓ Found %1 group(s) covering %2 photos (0.1s)").arg(groups).arg(2 * groups));
    Window window(vm);
    QObject* sheet = window.sheet("showDuplicatesSheet");
    std::vector<double> times;
    for (int r = 0; r < runs + 1; ++r) {
        QElapsedTimer t;
        t.start();
        vm.setShowDuplicatesSheet(true);
        pumpUntil([&] { return sheet->property("opened").toBool(); });
        window.view.grabWindow();  // the first frame with the sheet drawn
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (r > 0) times.push_back(ms);  // the first opening also compiles the sheet's QML
        vm.setShowDuplicatesSheet(false);
        pumpUntil([&] { return !sheet->property("visible").toBool(); });
        pumpFor(50);
    }
    std::printf("duplicates %d groups: open and drawn %.1f ms (median of %d)\n", groups, median(times), runs);
    return 0;
}

int batch(const QString& folder, bool withWindow, int runs) {
    std::vector<double> walls;
    double stall = 0;
    double busy = 0;
    const QString first =
        QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name).value(0).filePath();
    for (int r = 0; r < runs; ++r) {
        Editor editor;
        EditorViewModel& vm = *editor.vm;
        editor.openAndWait(first);
        std::unique_ptr<Window> window;
        if (withWindow) {
            window = std::make_unique<Window>(vm);
            // BENCH_NO_SHEET: the window alone, to tell the sheet's share from the window's.
            vm.setShowBatchSheet(!qEnvironmentVariableIsSet("BENCH_NO_SHEET"));
            pumpFor(300);
        }
        QTemporaryDir out;
        Heartbeat heartbeat;
        heartbeat.start();
        QElapsedTimer t;
        t.start();
        vm.executeBatchExport(out.path());
        pumpUntil([&] { return !vm.isRunningBatch(); }, 600000);
        walls.push_back(double(t.nsecsElapsed()) / 1e6);
        const double gap = heartbeat.stop();
        if (gap > stall) {
            stall = gap;
            busy = heartbeat.busyInLongest();
        }
        if (r == 0) std::fprintf(stderr, "%s\n", qPrintable(vm.batchLastResultText().value_or(QString())));
    }
    std::printf("batch %s: wall %.0f ms (median of %d)", withWindow ? "with the window" : "without a window",
                median(walls), runs);
    if (withWindow) std::printf(", longest GUI stall %.1f ms (main thread busy %.1f ms of it)", stall, busy);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    kestRegisterDesignQmlModule();
    lensmereRegisterShellQmlModule();
    if (argc >= 3 && std::strcmp(argv[1], "drag") == 0) return drag(QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "duplicates") == 0)
        return duplicates(std::atoi(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 7);
    if (argc >= 4 && std::strcmp(argv[1], "batch") == 0)
        return batch(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "window") == 0,
                     argc >= 5 ? std::atoi(argv[4]) : 3);
    std::fprintf(stderr,
                 "usage: bench_sheets drag <jpeg> | duplicates <groups> [runs] | batch <folder> window|bare [runs]\n");
    return 2;
}
