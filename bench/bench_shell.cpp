// The window's speed, on the platform the caller chooses (run_shell.sh runs it under Xvfb with the software and
// the OpenGL renderers):
//   texture N         an 1800-pixel edit to a new frame on screen: StageImageItem given a new image until the
//                     frame that shows it has rendered, N times; median and 90th percentile, and the resident
//                     size before and after (no texture or URL cache may grow);
//   repeat FOLDER N   a held right arrow at 30 repeats per second over the folder's files, through the program's
//                     event filter and view model: how many repeats acted, how many were dropped while a load
//                     ran, and how far the image in view was behind the key at the end.
#include "support/BenchMeasures.h"

#include "KestKit/Scheduling/QtScheduler.h"
#include "LensmereApp/App/AppEventFilter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Shell/ShellController.h"
#include "LensmereApp/Views/Shell/ShellQmlModule.h"
#include "LensmereApp/Views/Stage/StageImageItem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::percentile;

double residentMegabytes() {
    return double(bench::statusKilobytes("VmRSS:")) / 1024.0;
}

int textureRun(int count) {
    QQuickWindow window;
    window.resize(1280, 820);
    auto* item = new StageImageItem(window.contentItem());
    item->setSize(QSizeF(1200, 800));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QImage base(1800, 1200, QImage::Format_RGBA8888_Premultiplied);
    base.fill(QColor(90, 120, 160));
    std::atomic<bool> rendered{false};
    QObject::connect(
        &window, &QQuickWindow::afterRendering, &window, [&] { rendered = true; }, Qt::DirectConnection);
    std::vector<double> milliseconds;
    double rssAfterWarmUp = 0;
    const int warmUp = 20;
    for (int i = 0; i < count + warmUp; ++i) {
        QImage frame = base.copy();  // a new image each time, as a render delivers it
        frame.setPixelColor(i % 1800, 0, QColor(i % 255, 0, 0));
        rendered = false;
        QElapsedTimer timer;
        timer.start();
        item->setImage(frame);
        while (!rendered)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (i >= warmUp) milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (i == warmUp - 1) rssAfterWarmUp = residentMegabytes();
    }
    std::printf(
        "texture update 1800x1200 to rendered frame (%s, %d frames): median %.2f ms, p90 %.2f ms, "
        "uploads %d\n",
        qPrintable(QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("rhi")
                                                               : QQuickWindow::sceneGraphBackend()),
        count, percentile(milliseconds, 0.5), percentile(milliseconds, 0.9), item->textureUploads());
    std::printf("resident size after %d warm-up frames %.1f MB, after %d more %.1f MB\n", warmUp, rssAfterWarmUp, count,
                residentMegabytes());
    return 0;
}

int repeatRun(const QString& folder, int repeats) {
    lensmereRegisterShellQmlModule();
    auto scheduler = std::make_shared<QtScheduler>();
    // Runs after the view model is gone: thumbnail workers stop at their next step and are waited for.
    const std::unique_ptr<void, std::function<void(void*)>> join(scheduler.get(),
                                                                 [scheduler](void*) { scheduler->waitForDetached(); });
    EditorSeams seams;
    seams.scheduler = scheduler;
    EditorViewModel vm(seams);
    ShellController shell(&vm, [](const QUrl&) { return true; });
    AppEventFilter filter(&vm, &shell);
    QQuickWindow window;
    window.resize(400, 300);
    window.show();
    window.requestActivate();
    if (!QTest::qWaitForWindowActive(&window)) return 1;
    filter.setMainWindow(&window);
    qApp->installEventFilter(&filter);
    vm.openURLs({folder});
    while (vm.isFullImagePending() || !vm.hasImage())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const int files = int(vm.folderImages().size());
    int acted = 0;
    int maxPending = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < repeats; ++i) {
        // 30 repeats per second: the next one is due at i × 33.3 ms.
        while (clock.elapsed() < qint64(i * 1000 / 30))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const int before = vm.currentIndex();
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), i > 0);
        QCoreApplication::sendEvent(&window, &repeat);
        if (vm.currentIndex() != before) ++acted;
        maxPending = std::max(maxPending, vm.isFullImagePending() ? 1 : 0);
    }
    QElapsedTimer settle;
    settle.start();
    while (vm.isFullImagePending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf(
        "held arrow over %d files, %d repeats at 30/s in %.1f s: %d moved, %d dropped while a load ran; "
        "loads in flight at most %d; last image complete %.0f ms after the last repeat\n",
        files, repeats, double(clock.elapsed()) / 1000.0, acted, repeats - acted, maxPending, double(settle.elapsed()));
    qApp->removeEventFilter(&filter);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(data.path()));
    QGuiApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "texture") == 0) return textureRun(argc > 2 ? std::atoi(argv[2]) : 1000);
    if (argc >= 3 && std::strcmp(argv[1], "repeat") == 0)
        return repeatRun(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : 300);
    std::fprintf(stderr, "usage: bench_shell texture [N] | repeat FOLDER [N]\n");
    return 2;
}
