// Times the editor view model's culling and compare work on a folder of camera-like JPEGs
// (bench/make_photos), with the program's own scheduler and services, as the window drives it:
//   bench_viewmodel_compare focus <folder>        scanFolderFocusScores until the summary (ms), and the
//                                                 longest gap between main-thread ticks meanwhile (ms)
//   bench_viewmodel_compare duplicates <folder>   runDuplicateScan until the summary, and the same gap
//   bench_viewmodel_compare filter <folder>       filteredGridIndices per keystroke with search, rating
//                                                 and label filters (median ms over the typed prefixes)
//   bench_viewmodel_compare undo                  pushUndoSnapshot with 200 markup items (median ms)
//   bench_viewmodel_compare layout <folder>       compare-layout switches with the four panes cached:
//                                                 decodes during the switches, median ms per switch
//   bench_viewmodel_compare diffgain <folder>     a difference-gain change with B cached, A at 1600 px:
//                                                 main-thread ms of the request and ms to the new image
#include "support/BenchEditor.h"

#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::median;
using bench::msSince;
using Editor = bench::BenchEditor;

// Runs the event loop until `done`, ticking the main thread every millisecond. The longest gap between
// two ticks is how long the main thread could not answer; the most processor time the main thread itself
// used between two ticks tells its own work apart from waiting for a core on a busy machine.
struct Gaps {
    double longestWallMs = 0;
    double longestBusyMs = 0;
};
Gaps pumpMeasuringGaps(const std::function<bool()>& done) {
    bench::StallMeter meter;
    meter.start();
    bench::pumpUntil(done);
    meter.stop();
    return Gaps{meter.longestMs(), meter.busiestMs()};
}

int focusRun(const QString& folder) {
    Editor editor(bench::Decodes::counted);
    editor.open(folder);
    QElapsedTimer t;
    t.start();
    editor.vm->scanFolderFocusScores();
    const Gaps gap = pumpMeasuringGaps([&] { return !editor.vm->isScanningFocus(); });
    std::printf(
        "focus files=%d wall_ms=%.0f longest_main_thread_gap_ms=%.1f main_thread_busy_ms=%.2f workers=%d "
        "summary=%s\n",
        int(editor.vm->folderImages().size()), msSince(t), gap.longestWallMs, gap.longestBusyMs,
        editor.scheduler->concurrency(TaskPriority::utility),
        qPrintable(editor.vm->focusStatusText().value_or(QString())));
    return 0;
}

int duplicatesRun(const QString& folder) {
    Editor editor(bench::Decodes::counted);
    editor.open(folder);
    QElapsedTimer t;
    t.start();
    editor.vm->runDuplicateScan();
    const Gaps gap = pumpMeasuringGaps([&] { return !editor.vm->isScanningDuplicates(); });
    std::printf(
        "duplicates files=%d wall_ms=%.0f longest_main_thread_gap_ms=%.1f main_thread_busy_ms=%.2f groups=%d "
        "summary=%s\n",
        int(editor.vm->folderImages().size()), msSince(t), gap.longestWallMs, gap.longestBusyMs,
        int(editor.vm->duplicateGroups().size()), qPrintable(editor.vm->duplicateResultSummary().value_or(QString())));
    return 0;
}

int filterRun(const QString& folder) {
    Editor editor(bench::Decodes::counted);
    editor.open(folder);
    EditorViewModel& vm = *editor.vm;
    // Marks on every third file, straight into the published maps (the library file is not timed).
    EditorViewModel::RatingMap ratings;
    EditorViewModel::ColorLabelMap labels;
    const QStringList files = vm.folderImages();
    for (int i = 0; i < files.size(); i += 3) {
        ratings.insert(files.at(i), 1 + i % 5);
        labels.insert(files.at(i), PhotoColorLabel::green);
    }
    vm.setPhotoRatings(ratings);
    vm.setPhotoColorLabels(labels);
    vm.setGridMinRating(2);
    vm.setGridColorFilter(PhotoColorLabel::green);
    const QString typed = QStringLiteral("img_00");
    std::vector<double> perKey;
    int kept = 0;
    for (int round = 0; round < 5; ++round)
        for (int n = 1; n <= typed.size(); ++n) {
            vm.setGridSearchText(typed.left(n));
            QElapsedTimer t;
            t.start();
            kept = int(vm.filteredGridIndices().size());
            perKey.push_back(msSince(t));
        }
    std::printf("filter files=%d keystrokes=%d median_ms=%.3f max_ms=%.3f kept=%d\n", int(files.size()),
                int(perKey.size()), median(perKey), *std::max_element(perKey.begin(), perKey.end()), kept);
    return 0;
}

int undoRun() {
    Editor editor(bench::Decodes::counted);
    EditorViewModel& vm = *editor.vm;
    EditorViewModel::AnnotationList items;
    for (int i = 0; i < 200; ++i) {
        AnnotationItem item;
        item.id = QUuid::createUuid();
        item.tool = i % 3 ? AnnotationTool::freehand : AnnotationTool::rectangle;
        item.start = {0.1, 0.1};
        item.end = {0.5, 0.5};
        for (int p = 0; p < 20; ++p)
            item.points.append({p / 20.0, p / 40.0});
        item.lineWidth = 5;
        items << item;
    }
    std::vector<double> perPush;
    for (int i = 0; i < 200; ++i) {
        items[i].end = {0.6, 0.6};  // a changed state each time, so nothing is dropped as equal
        vm.setAnnotations(items);
        QElapsedTimer t;
        t.start();
        vm.pushUndoSnapshot();
        perPush.push_back(msSince(t));
    }
    std::printf("undo markup_items=200 pushes=%d median_ms=%.4f max_ms=%.4f stack=%d\n", int(perPush.size()),
                median(perPush), *std::max_element(perPush.begin(), perPush.end()), int(vm.undoStack().size()));
    return 0;
}

int layoutRun(const QString& folder) {
    Editor editor(bench::Decodes::counted);
    editor.open(folder);
    EditorViewModel& vm = *editor.vm;
    vm.toggleSideBySideCompare();
    vm.chooseCompareLayout(EditorViewModel::CompareLayoutMode::fourUp);
    QElapsedTimer wait;
    wait.start();
    while (vm.comparePaneImages().size() < 4 && wait.elapsed() < 60000)
        editor.settle();
    const int before = editor.loading->decodes.load();
    std::vector<double> perSwitch;
    using L = EditorViewModel::CompareLayoutMode;
    for (int round = 0; round < 10; ++round)
        for (L layout : {L::twoUp, L::blink, L::fourUp}) {
            QElapsedTimer t;
            t.start();
            vm.chooseCompareLayout(layout);
            perSwitch.push_back(msSince(t));
            editor.settle();
        }
    std::printf("layout panes_cached=%d switches=%d decodes_during_switches=%d median_ms=%.3f\n",
                int(vm.comparePaneImages().size()), int(perSwitch.size()), editor.loading->decodes.load() - before,
                median(perSwitch));
    return 0;
}

int diffGainRun(const QString& folder) {
    Editor editor(bench::Decodes::counted);
    editor.open(folder);
    EditorViewModel& vm = *editor.vm;
    vm.toggleSideBySideCompare();
    editor.settle();
    vm.chooseCompareLayout(EditorViewModel::CompareLayoutMode::pixelDiff);
    editor.settle();
    std::vector<double> onMain, toImage;
    const int before = editor.loading->decodes.load();
    for (int i = 0; i < 15; ++i) {
        const qint64 previous = vm.diffCompareImage().cacheKey();
        vm.setDiffGain(1.5 + (i % 8));
        QElapsedTimer t;
        t.start();
        vm.refreshDiffCompareIfNeeded();
        onMain.push_back(msSince(t));
        bench::pumpUntil([&] { return vm.diffCompareImage().cacheKey() != previous; }, 10000, 1);
        toImage.push_back(msSince(t));
    }
    std::printf(
        "diffgain a=%dx%d b_cached=%s changes=%d main_thread_median_ms=%.3f to_new_image_median_ms=%.1f "
        "decodes=%d\n",
        vm.previewBaseCG().width(), vm.previewBaseCG().height(),
        vm.comparePaneImages().contains(vm.compareSecondaryIndex()) ? "yes" : "no", int(toImage.size()), median(onMain),
        median(toImage), editor.loading->decodes.load() - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::OffscreenApp app(argc, argv);
    const QString folder = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const char* mode = argc >= 2 ? argv[1] : "";
    if (std::strcmp(mode, "undo") == 0) return undoRun();
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: %s focus|duplicates|filter|layout|diffgain <folder> | undo\n", argv[0]);
        return 2;
    }
    if (std::strcmp(mode, "focus") == 0) return focusRun(folder);
    if (std::strcmp(mode, "duplicates") == 0) return duplicatesRun(folder);
    if (std::strcmp(mode, "filter") == 0) return filterRun(folder);
    if (std::strcmp(mode, "layout") == 0) return layoutRun(folder);
    if (std::strcmp(mode, "diffgain") == 0) return diffGainRun(folder);
    std::fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
}
