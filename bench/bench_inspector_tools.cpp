// The AI tab's analyses with the program's own scheduler and services, on one camera-like JPEG and its folder:
// how long the GUI thread is held while each job runs. For each job: the synchronous part of the button's call
// (what the click itself costs the GUI thread), then, until the job's busy flag drops, the longest gap between
// two ticks of a 1 ms heartbeat on the GUI thread (the longest stall while the job runs), and the job's
// duration.
//   bench_inspector_tools <jpeg> [folder]
#include "support/BenchEditor.h"

#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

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

double ms(qint64 nanoseconds) {
    return double(nanoseconds) / 1e6;
}

using Editor = bench::BenchEditor;

// Starts the job, then keeps a 1 ms heartbeat on the GUI thread until `busy` is false.
void measure(const char* name, const std::function<void()>& start, const std::function<bool()>& busy) {
    QElapsedTimer job;
    job.start();
    start();
    const qint64 call = job.nsecsElapsed();
    bench::StallMeter heartbeat;
    heartbeat.start();
    bench::pumpUntil([&] { return !busy(); });
    heartbeat.stop(true);
    std::printf("%-16s click_ms=%7.1f longest_gui_stall_while_running_ms=%6.1f job_ms=%8.0f\n", name, ms(call),
                heartbeat.longestMs(), ms(job.nsecsElapsed()));
}

}  // namespace

int main(int argc, char** argv) {
    bench::OffscreenApp app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_inspector_tools <jpeg> [folder]\n");
        return 2;
    }
    const QString photo = QString::fromLocal8Bit(argv[1]);
    const QStringList folder = argc >= 3 ? bench::jpegsIn(QString::fromLocal8Bit(argv[2])) : QStringList();
    Editor e;
    e.openAndWait(photo);
    EditorViewModel& vm = *e.vm;
    std::printf("image %dx%d, preview %dx%d\n", vm.originalSourceCG().width(), vm.originalSourceCG().height(),
                vm.previewBaseCG().width(), vm.previewBaseCG().height());
    const auto aiBusy = [&] { return vm.isProcessingAI(); };
    measure(
        "subject mask", [&] { vm.applyOrRecomputeBackgroundStudio(); }, aiBusy);
    e.scheduler->waitForDetached();
    // The mask lands with a preview refresh on the GUI thread: its share of the stall above.
    QElapsedTimer refresh;
    refresh.start();
    vm.refreshPreview();
    std::printf("%-16s preview_refresh_with_mask_ms=%.1f\n", "", ms(refresh.nsecsElapsed()));
    vm.resetAllEdits();
    measure(
        "text (OCR)", [&] { vm.runOCRTextRecognition(); }, aiBusy);
    measure(
        "barcodes", [&] { vm.scanBarcodesInImage(); }, aiBusy);
    measure(
        "focus", [&] { vm.analyzeCurrentImageFocus(); }, [&] { return vm.isScanningFocus(); });
    if (!folder.isEmpty()) {
        vm.setFolderImages(folder);
        measure(
            "folder focus", [&] { vm.scanFolderFocusScores(); }, [&] { return vm.isScanningFocus(); });
        std::printf("folder of %lld images\n", qlonglong(folder.size()));
    }
    return 0;
}
