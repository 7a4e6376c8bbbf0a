// The AI tab's analyses with the program's own scheduler and services, on one camera-like JPEG and its folder:
// how long the GUI thread is held while each job runs. For each job: the synchronous part of the button's call
// (what the click itself costs the GUI thread), then, until the job's busy flag drops, the longest gap between
// two ticks of a 1 ms heartbeat on the GUI thread (the longest stall while the job runs), and the job's
// duration.
//   bench_inspector_tools <jpeg> [folder]
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Scheduling/QtScheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

double ms(qint64 nanoseconds) { return double(nanoseconds) / 1e6; }

void pumpUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

struct Editor {
    std::shared_ptr<QtScheduler> scheduler = std::make_shared<QtScheduler>();
    std::unique_ptr<EditorViewModel> vm;
    Editor() {
        EditorSeams seams;
        seams.scheduler = scheduler;
        vm = std::make_unique<EditorViewModel>(seams);
    }
    ~Editor() {
        scheduler->waitForDetached();
        QCoreApplication::processEvents();
    }
    void open(const QStringList& paths) {
        vm->openURLs(paths);
        pumpUntil([&] { return vm->hasImage() && !vm->isFullImagePending(); });
        scheduler->waitForDetached();
        QCoreApplication::processEvents();
    }
};

// Starts the job, then keeps a 1 ms heartbeat on the GUI thread until `busy` is false.
void measure(const char* name, const std::function<void()>& start, const std::function<bool()>& busy) {
    QElapsedTimer job;
    job.start();
    start();
    const qint64 call = job.nsecsElapsed();
    QElapsedTimer beat;
    beat.start();
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest = std::max(longest, beat.nsecsElapsed());
        beat.restart();
    });
    heartbeat.start();
    pumpUntil([&] { return !busy(); });
    heartbeat.stop();
    longest = std::max(longest, beat.nsecsElapsed());
    std::printf("%-16s click_ms=%7.1f longest_gui_stall_while_running_ms=%6.1f job_ms=%8.0f\n", name, ms(call),
                ms(longest), ms(job.nsecsElapsed()));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_inspector_tools <jpeg> [folder]\n");
        return 2;
    }
    const QString photo = QString::fromLocal8Bit(argv[1]);
    QStringList folder;
    if (argc >= 3) {
        const QDir dir(QString::fromLocal8Bit(argv[2]));
        for (const QString& name : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            folder << dir.filePath(name);
    }
    Editor e;
    e.open({photo});
    EditorViewModel& vm = *e.vm;
    std::printf("image %dx%d, preview %dx%d\n", vm.originalSourceCG().width(), vm.originalSourceCG().height(),
                vm.previewBaseCG().width(), vm.previewBaseCG().height());
    const auto aiBusy = [&] { return vm.isProcessingAI(); };
    measure("subject mask", [&] { vm.applyOrRecomputeBackgroundStudio(); }, aiBusy);
    e.scheduler->waitForDetached();
    // The mask lands with a preview refresh on the GUI thread: its share of the stall above.
    QElapsedTimer refresh;
    refresh.start();
    vm.refreshPreview();
    std::printf("%-16s preview_refresh_with_mask_ms=%.1f\n", "", ms(refresh.nsecsElapsed()));
    vm.resetAllEdits();
    measure("text (OCR)", [&] { vm.runOCRTextRecognition(); }, aiBusy);
    measure("barcodes", [&] { vm.scanBarcodesInImage(); }, aiBusy);
    measure("focus", [&] { vm.analyzeCurrentImageFocus(); }, [&] { return vm.isScanningFocus(); });
    if (!folder.isEmpty()) {
        vm.setFolderImages(folder);
        measure("folder focus", [&] { vm.scanFolderFocusScores(); }, [&] { return vm.isScanningFocus(); });
        std::printf("folder of %lld images\n", qlonglong(folder.size()));
    }
    return 0;
}
