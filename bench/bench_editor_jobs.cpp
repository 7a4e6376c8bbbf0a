// The editor's work as jobs, as the window feels it: the GUI thread's longest stall (a 1-ms heartbeat on the
// main thread) while the work runs, and when its result arrives, on the program's own scheduler and services.
//   bench_editor_jobs drag <photo> [ticks]     a slider drag at 60 Hz (default 60 ticks) with tone, detail,
//                                              the studio frame and the background studio on: the longest
//                                              stall, the longest stall of one tick's own call, and the time
//                                              from the last tick to its finished picture, beside the same
//                                              chain run alone on a worker for the newest value (median of 5)
//   bench_editor_jobs save <photo>             an edited save in place (on a copy), then an export to each
//                                              writable format: the longest stall and the wall time of each
//   bench_editor_jobs next <folder>            the next image with nothing read ahead: the key's own call
//                                              (what the frame after the key waits for) and the time until
//                                              its picture is on the stage
//   bench_editor_jobs codes <photo>            a barcode scan of the picture in view: the longest stall and
//                                              the wall time (the reader's passes run in a spawned helper)
#include "support/BenchEditor.h"

#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Seams/OutputSeams.h"
#include "LensmereApp/ViewModels/Seams/PreviewRendering.h"
#include "LensmereCore/Services/Formats/ImageFileEncoder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using bench::median;
using bench::timeMs;

// Runs the event loop until `done` holds, checked every millisecond. The loop sleeps between events as
// the program's own does: a loop that spins (processEvents in a loop) keeps the GUI thread runnable all
// the time, so under load the scheduler preempts it for whole time slices, and those show up as stalls
// of the editor's.
bool waitUntil(const std::function<bool()>& done, int limitMs = 0) {
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    QElapsedTimer clock;
    clock.start();
    bool reached = true;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        } else if (limitMs > 0 && clock.elapsed() >= limitMs) {
            reached = false;
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    return reached;
}

EditAdjustments dragStart() {
    EditAdjustments a;
    a.exposure = 0.2;
    a.contrast = 1.1;
    a.saturation = 1.15;
    a.clarity = 0.5;
    a.sharpness = 0.6;
    a.vignette = 0.4;
    a.beautify.enabled = true;
    return a;
}

int dragRun(const QString& photo, int ticks) {
    bench::BenchEditor e;
    e.openAndWait(photo);
    if (!e.vm->hasImage()) {
        std::fprintf(stderr, "no preview was published\n");
        return 1;
    }
    // The background studio with a subject mask over the middle of the preview.
    const QImage base = e.vm->previewBaseCG();
    QImage mask(base.size(), QImage::Format_RGBA8888_Premultiplied);
    mask.fill(Qt::transparent);
    for (int y = base.height() / 4; y < base.height() * 3 / 4; ++y)
        std::memset(mask.scanLine(y) + base.width() / 4 * 4, 0xFF, size_t(base.width() / 2) * 4);
    e.vm->setSubjectMasks(QImage(), mask);
    BackgroundStudioSettings studio;
    studio.enabled = true;
    studio.fillStyle = BackgroundFillStyle::studioWhite;
    e.vm->setBgSettings(studio);
    e.vm->setAdjustments(dragStart());
    e.vm->refreshPreview();
    waitUntil([&] { return !e.vm->isRenderingPreview(); });

    bench::StallMeter meter(1);
    double longestCall = 0;
    int tick = 0;
    QTimer drag;
    drag.setTimerType(Qt::PreciseTimer);
    drag.setInterval(16);
    QElapsedTimer sinceLast;
    QObject::connect(&drag, &QTimer::timeout, [&] {
        EditAdjustments a = dragStart();
        a.exposure = 0.2 + 0.01 * tick;
        longestCall = std::max(longestCall, timeMs([&] {
                                   e.vm->setAdjustments(a);
                                   e.vm->refreshPreview();
                               }));
        if (++tick == ticks) {
            drag.stop();
            sinceLast.start();
        }
    });
    meter.start();
    drag.start();
    waitUntil([&] { return tick == ticks; });
    waitUntil([&] { return !e.vm->isRenderingPreview(); });
    const double lastToPicture = double(sinceLast.nsecsElapsed()) / 1e6;
    meter.stop(true);

    // The same work alone on a worker for the newest value: composite, chain, watermark, frame, histogram.
    ServicePreviewRendering rendering;
    EditAdjustments newest = dragStart();
    newest.exposure = 0.2 + 0.01 * (ticks - 1);
    std::vector<double> alone;
    for (int i = 0; i < 5; ++i) {
        double ms = 0;
        std::thread worker([&] {
            ms = timeMs([&] {
                const QImage composite = rendering.compositeWithBackground(base, mask, studio);
                QImage out = rendering.render(composite, newest, true, {}).image;
                out = rendering.applyWatermark(newest.watermark, out);
                out = rendering.applyBeautifyFrame(newest.beautify, out);
                (void)rendering.computeHistogram(out, EditorViewModel::kHistogramBins);
            });
        });
        worker.join();
        alone.push_back(ms);
    }
    // The GUI thread's own CPU time in the longest gap and in its busiest gap tell work on the GUI thread
    // apart from the GUI thread waiting for a core.
    std::printf(
        "drag ticks=%d preview=%dx%d longest_stall_ms=%.1f (gui_cpu_in_it_ms=%.1f busiest_gap_cpu_ms=%.1f) "
        "longest_tick_call_ms=%.2f last_tick_to_picture_ms=%.1f engine_alone_ms=%.1f "
        "ratio=%.2f\n",
        ticks, base.width(), base.height(), meter.longestMs(), meter.busyInLongestMs(), meter.busiestMs(), longestCall,
        lastToPicture, median(alone), lastToPicture / std::max(0.001, median(alone)));
    return 0;
}

class FixedSavePanels final : public SavePanels {
public:
    void chooseSaveFile(const QString&, const QStringList&, std::function<void(std::optional<QString>)> done) override {
        done(answer);
    }
    void chooseFolder(std::function<void(std::optional<QString>)> done) override { done(std::nullopt); }
    std::optional<QString> answer;
};

int saveRun(const QString& photo) {
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QFileInfo(photo).fileName());
    if (!QFile::copy(photo, copy)) return 1;
    auto panels = std::make_shared<FixedSavePanels>();
    EditorSeams seams;
    seams.savePanels = panels;
    bench::BenchEditor e(bench::Decodes::uncounted, seams);
    e.openAndWait(copy);
    EditAdjustments edit;
    edit.exposure = 0.3;
    edit.clarity = 0.4;
    e.vm->setAdjustments(edit);
    bench::StallMeter meter(1);
    meter.start();
    const double saveMs = timeMs([&] {
        e.vm->saveInPlace();
        waitUntil([&] { return !e.vm->isSavingImage(); });
    });
    meter.stop(true);
    std::printf("save_in_place wall_ms=%.0f longest_stall_ms=%.1f toast=\"%s\"\n", saveMs, meter.longestMs(),
                qPrintable(e.vm->toastMessage().value_or(QString())));
    waitUntil([&] { return e.vm->hasImage() && !e.vm->isFullImagePending(); });
    e.vm->setAdjustments(edit);
    e.vm->presentExportSheet();
    if (!waitUntil([&] { return e.vm->showExportSheet(); }, 120000)) {
        std::fprintf(stderr, "the export sheet did not open\n");
        return 1;
    }
    for (const ImageExportFormat format : ImageFileEncoder::availableFormats()) {
        ImageExportOptions options = e.vm->exportOptions();
        options.format = format;
        e.vm->setExportOptions(options);
        e.vm->setShowExportSheet(true);
        panels->answer = scratch.filePath(QStringLiteral("out.") + fileExtension(format));
        e.vm->setToastMessage(std::nullopt);
        meter.start();
        const double ms = timeMs([&] {
            e.vm->performExportSavePanel();
            // Done when its toast says how it ended.
            waitUntil([&] { return !e.vm->isExportingImage() && e.vm->toastMessage().has_value(); }, 120000);
        });
        meter.stop(true);
        std::printf("export %s wall_ms=%.0f longest_stall_ms=%.1f bytes=%lld %s\n", qPrintable(fileExtension(format)),
                    ms, meter.longestMs(), (long long)QFileInfo(*panels->answer).size(),
                    e.vm->toastIsError() ? "failed" : "");
    }
    return 0;
}

int nextRun(const QString& folder) {
    bench::BenchEditor e;
    const QStringList photos = bench::jpegsIn(folder);
    if (photos.size() < 2) return 1;
    std::vector<double> call, picture;
    for (int i = 0; i + 1 < photos.size() && i < 6; ++i) {
        // A list of one image, then the folder with the next: nothing of it was read ahead.
        e.openAndWait(QStringList{photos.at(i)});
        double callMs = 0;
        const double ms = timeMs([&] {
            callMs = timeMs([&] { e.vm->openURLs({photos.at(i + 1)}); });
            waitUntil([&] { return !e.vm->isLoadingImage() && e.vm->hasImage(); });
        });
        call.push_back(callMs);
        picture.push_back(ms);
        e.settle();
    }
    std::printf("next_not_read_ahead key_call_ms=%.1f picture_ms=%.0f (medians of %zu)\n", median(call),
                median(picture), call.size());
    return 0;
}

int codesRun(const QString& photo) {
    bench::BenchEditor e;
    e.openAndWait(photo);
    std::vector<double> walls, stalls;
    for (int i = 0; i < 3; ++i) {
        bench::StallMeter meter(1);
        meter.start();
        walls.push_back(timeMs([&] {
            e.vm->scanBarcodesInImage();
            waitUntil([&] { return !e.vm->isProcessingAI(); }, 120000);
        }));
        meter.stop(true);
        stalls.push_back(meter.longestMs());
    }
    std::printf("barcodes wall_ms=%.0f longest_stall_ms=%.1f (medians of 3; worst stall %.1f) summary=\"%s\"\n",
                median(walls), median(stalls), *std::max_element(stalls.begin(), stalls.end()),
                qPrintable(e.vm->qrActionSummary().value_or(QString())));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::OffscreenApp app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "drag") == 0)
        return dragRun(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : 60);
    if (argc >= 3 && std::strcmp(argv[1], "save") == 0) return saveRun(QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "next") == 0) return nextRun(QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "codes") == 0) return codesRun(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr,
                 "usage: bench_editor_jobs drag <photo> [ticks] | save <photo> | next <folder> | codes <photo>\n");
    return 2;
}
