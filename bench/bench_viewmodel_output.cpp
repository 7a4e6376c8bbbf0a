// Times the editor's output roads with the program's own scheduler and services:
//   bench_viewmodel_output estimate <jpeg>          an edited image: ten typed widths (full renders
//                                                   counted), then the estimate's encode after the pause
//   bench_viewmodel_output save <jpeg> <copy>       save in place of an edited copy: render and encode apart
//   bench_viewmodel_output batch <folder> <out>     batch export to 1920-px JPEG until the result is in
//   bench_viewmodel_output sheet <folder> <out.pdf> the contact sheet of the folder until the result is in
//   bench_viewmodel_output makegif <gif>            writes the 100-frame 1000x800 animation (20 ms delays)
//   bench_viewmodel_output play <gif>               every frame of an edited animation shown once: the
//                                                   time per frame (median, worst) and the peak RSS
#include "support/BenchEditor.h"

#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Export/ImageExportService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <vips/vips8>

namespace {

using bench::msSince;
using bench::pumpUntil;

// Built with the base's defaults, so decodes are not counted here; when it goes out of scope the
// base destructor waits for detached jobs before the view model is destroyed.
struct Editor : bench::BenchEditor {
    // The same fixed adjustments serve the estimate, save and play runs, so their figures describe
    // one and the same edit.
    void edit() {
        EditAdjustments a;
        a.exposure = 0.3;
        a.contrast = 1.15;
        a.saturation = 1.1;
        vm->setAdjustments(a);
    }
};

int estimateRun(const QString& path) {
    Editor e;
    e.openAndWait(path);
    e.edit();
    QElapsedTimer t;
    t.start();
    // Widths 1000, 1100 … 1900. The event loop does not turn between the calls, so the time is
    // what they cost on this thread, and a timer they start cannot fire before pumpUntil below.
    for (int w = 1000; w < 2000; w += 100)
        e.vm->updateExportWidth(w);
    const double typing = msSince(t);
    // Read before the export options change, so a render made for the estimate is not counted
    // among those of the typing.
    const int renders = e.vm->fullResolutionRenderCount();
    ImageExportOptions jpeg = e.vm->exportOptions();
    jpeg.format = ImageExportFormat::jpeg;
    jpeg.resizeEnabled = false;
    e.vm->setExportOptions(jpeg);
    e.vm->recomputeExportEstimate();
    // Restarted once the call has returned: the figure covers the wait for the result, pause
    // included, not the call itself.
    t.restart();
    // The text "…" stands for a pending estimate; the wait has no time limit and ends at any other
    // text.
    pumpUntil([&] { return e.vm->estimatedExportSizeText() != QStringLiteral("…"); });
    std::printf(
        "typed_widths=10 full_renders=%d typing_ms=%.0f estimate_after_change_ms=%.0f (incl. 120 ms pause) text=%s\n",
        renders, typing, msSince(t), qPrintable(e.vm->estimatedExportSizeText()));
    return 0;
}

int saveRun(const QString& source, const QString& copy) {
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first or that one
    // would be edited and saved again.
    QFile::remove(copy);
    QFile::copy(source, copy);
    Editor e;
    e.openAndWait(copy);
    e.edit();
    QElapsedTimer t;
    t.start();
    // Asked for first and timed alone, so that the render is already cached when saveInPlace runs
    // and its time leaves the render out. Without a result the run ends with exit code 1.
    const std::optional<QImage> rendered = e.vm->cachedFullResolutionOutput();
    const double render = msSince(t);
    if (!rendered) return 1;
    const ImageExportOptions q92(ImageExportFormat::jpeg, 0.92, false, 1920, 1080, true, false,
                                 ExportColorProfile::preserve);
    t.restart();
    // Encodes to memory and just counts the bytes, so this time has no disk write in it, unlike
    // the save below.
    const QByteArray bytes = ImageExportService().encode(*rendered, q92).bytes;
    const double encode = msSince(t);
    t.restart();
    e.vm->saveInPlace();  // renders from the cache, encodes and writes, reloads
    const double save = msSince(t);
    std::printf("render_ms=%.0f encode_ms=%.0f bytes=%lld save_in_place_ms=%.0f\n", render, encode,
                qint64(bytes.size()), save);
    return 0;
}

int batchRun(const QString& folder, const QString& out) {
    Editor e;
    e.vm->openURLs({folder});
    // The folder is read by a detached job whose result comes back through the event loop: wait
    // for the job, then turn the loop once so that folderImages() is filled before the clock
    // starts.
    e.scheduler->waitForDetached();
    QCoreApplication::processEvents();
    e.vm->setBatchResizeEnabled(true);
    e.vm->setBatchMaxEdge(1920);
    e.vm->setBatchFormat(ImageExportFormat::jpeg);
    e.vm->setBatchQuality(0.88);
    QDir().mkpath(out);
    QElapsedTimer t;
    t.start();
    e.vm->executeBatchExport(out);
    pumpUntil([&] { return !e.vm->isRunningBatch(); });
    // The file count is that of the opened folder, not of the exports written; the result text
    // tells how the batch ended.
    std::printf("batch_ms=%.0f files=%lld result=%s\n", msSince(t), qint64(e.vm->folderImages().size()),
                qPrintable(e.vm->batchLastResultText().value_or(QString())));
    return 0;
}

int sheetRun(const QString& folder, const QString& out) {
    Editor e;
    e.vm->openURLs({folder});
    e.scheduler->waitForDetached();
    QCoreApplication::processEvents();
    // Removed before the clock starts, so a PDF found there afterwards comes from this run.
    QFile::remove(out);
    QElapsedTimer t;
    t.start();
    e.vm->executeCreativeExport(EditorViewModel::CreativeOutputTab::contactSheet, e.vm->folderImages(), out);
    pumpUntil([&] { return !e.vm->isRunningCreative(); });
    std::printf("sheet_ms=%.0f result=%s\n", msSince(t), qPrintable(e.vm->creativeResultSummary().value_or(QString())));
    return 0;
}

int playRun(const QString& gif) {
    Editor e;
    e.openAndWait(gif);
    // Needs an animated file: the wait has no time limit.
    pumpUntil([&] { return e.vm->isAnimatedImage(); });
    // Playback would advance frames by itself between the timed calls.
    e.vm->stopAnimationPlayback();
    e.edit();
    const int count = e.vm->totalFrameCount();
    std::vector<double> times;
    // Two passes over the animation: the first meets frames not shown before, the second repeats
    // them. With 100 frames, times[0…99] are the first pass and times[100…199] the second, which
    // gives the median and the worst.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < count; ++i) {
            QElapsedTimer t;
            t.start();
            e.vm->displayAnimationFrame(i);
            times.push_back(msSince(t));
        }
    std::vector<double> second(times.begin() + count, times.end());
    // VmHWM is the peak of the whole process, opening the file included, in kilobytes; divided by
    // 1024 it prints as megabytes.
    std::printf("frames=%d first_pass_worst_ms=%.1f median_ms=%.1f worst_ms=%.1f peak_rss_mb=%ld\n", count,
                *std::max_element(times.begin(), times.begin() + count), bench::median(second), bench::worst(second),
                bench::statusKilobytes("VmHWM:") / 1024);
    return 0;
}

int makeGif(const QString& path) {
    // Owns the pixels. new_from_memory does not copy them, so the frames must outlive the write at
    // the end; a growing vector moves the QImage handles but leaves their pixel buffers in place.
    std::vector<QImage> frames;
    std::vector<vips::VImage> pages;
    for (int i = 0; i < 100; ++i) {
        QImage frame(1000, 800, QImage::Format_RGBA8888);
        QPainter painter(&frame);
        QLinearGradient gradient(0, 0, 1000, 800);
        // Hues stay below 360: the last frame has 99 * 3 = 297 here and (297 + 120) % 360 = 57 at
        // the other end.
        gradient.setColorAt(0, QColor::fromHsv(i * 3, 200, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 3 + 120) % 360, 200, 120));
        painter.fillRect(frame.rect(), gradient);
        // Moves 9 pixels a frame, from x = 0 to 891, where its last 11 pixels are clipped at the
        // right edge.
        painter.fillRect(QRect(i * 9, 300, 120, 200), Qt::white);
        painter.end();
        frames.push_back(frame);
        // A row is 1000 * 4 = 4000 bytes, already a multiple of four, so QImage adds no padding
        // and the buffer has the tightly packed layout vips expects.
        pages.push_back(vips::VImage::new_from_memory(frames.back().bits(), size_t(frames.back().sizeInBytes()), 1000,
                                                      800, 4, VIPS_FORMAT_UCHAR));
    }
    // Stacks the pages in one column, 1000 x 80000 pixels; the copy gives an image of its own to
    // set metadata on.
    vips::VImage joined = vips::VImage::arrayjoin(pages, vips::VImage::option()->set("across", 1)).copy();
    // Tells the writer where to cut the column: 80000 / 800 = 100 frames. Without it the result
    // would be a single tall picture.
    joined.set(VIPS_META_PAGE_HEIGHT, 800);
    // One delay per frame, in milliseconds; a loop count of 0 below repeats without end.
    joined.set("delay", std::vector<int>(100, 20));
    joined.set("loop", 0);
    joined.write_to_file(path.toLocal8Bit().constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::OffscreenApp app(argc, argv);
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    // Each test checks argc before a path is read, so a mode given too few arguments falls through
    // to the usage line and exit code 2.
    if (argc >= 3 && std::strcmp(argv[1], "estimate") == 0) return estimateRun(arg(2));
    if (argc >= 4 && std::strcmp(argv[1], "save") == 0) return saveRun(arg(2), arg(3));
    if (argc >= 4 && std::strcmp(argv[1], "batch") == 0) return batchRun(arg(2), arg(3));
    if (argc >= 4 && std::strcmp(argv[1], "sheet") == 0) return sheetRun(arg(2), arg(3));
    if (argc >= 3 && std::strcmp(argv[1], "play") == 0) return playRun(arg(2));
    if (argc >= 3 && std::strcmp(argv[1], "makegif") == 0) {
        // makeGif calls vips directly, with no view model set up before it, so the library is
        // started here.
        if (VIPS_INIT(argv[0])) return 1;
        return makeGif(arg(2));
    }
    std::fprintf(stderr, "usage: see the comment at the top of bench_viewmodel_output.cpp\n");
    return 2;
}
