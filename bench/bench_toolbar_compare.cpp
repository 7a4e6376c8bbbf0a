// Times the studio toolbar and the compare view as the window drives them, with the program's own
// scheduler, services and controllers, on a folder of camera-like JPEGs (bench/make_photos):
//   bench_toolbar_compare toolbar <folder>   the row's item states recomputed after a view-model change
//                                            (median and worst µs over many changes)
//   bench_toolbar_compare fourup <folder>    entering 4-Up from the stage until all four panes show a
//                                            picture (ms), decodes on the main thread, then layout
//                                            switches with the panes cached (decodes, median ms)
//   bench_toolbar_compare diffgain <folder>  a burst of gain changes in Pixel Diff with B cached: ms from
//                                            the last change to its difference, images applied, and
//                                            whether the one shown is the newest gain's
//   bench_toolbar_compare blink <folder>     a blink flip through the compare controller: ms until the
//                                            flipped picture is readable, decodes meanwhile
//   bench_toolbar_compare copy <folder>      Copy of an edited full-size image: the full-resolution render
//                                            and the clipboard hand-over, apart
#include "support/BenchEditor.h"

#include "KestKit/Desktop/DesktopServices.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Seams/ImageLoading.h"
#include "LensmereApp/Views/Compare/CompareController.h"
#include "LensmereApp/Views/Toolbar/ToolbarController.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::median;
using bench::msSince;
using bench::worst;

// Runs the event loop until `done` (or a minute passed); false on the time-out.
bool pumpUntil(const std::function<bool()>& done) {
    return bench::pumpUntil(done, 60000, 1);
}

// The system clipboard, timing the hand-over.
class TimedClipboard final : public ClipboardService {
public:
    void setImage(const QImage& image) override {
        QElapsedTimer t;
        t.start();
        real_.setImage(image);
        lastSetImageMs = msSince(t);
    }
    void setText(const QString& text) override { real_.setText(text); }
    QImage image() const override { return real_.image(); }
    QString text() const override { return real_.text(); }
    double lastSetImageMs = 0;

private:
    SystemClipboard real_;
};

// The program's editor with its decodes counted and a clipboard that times its hand-over.
struct Editor : bench::BenchEditor {
    std::shared_ptr<TimedClipboard> clipboard;
    explicit Editor(std::shared_ptr<TimedClipboard> timed = std::make_shared<TimedClipboard>())
        : BenchEditor(bench::Decodes::counted, withClipboard(timed)), clipboard(std::move(timed)) {}
    static EditorSeams withClipboard(std::shared_ptr<ClipboardService> c) {
        EditorSeams seams;
        seams.clipboard = std::move(c);
        return seams;
    }
    // Side by side through the view's controller in this layout, waited for until `ready`.
    void enterCompare(CompareController& view, EditorViewModel::CompareLayoutMode layout,
                      const std::function<bool()>& ready) {
        view.setViewModel(vm.get());
        vm->toggleSideBySideCompare();
        view.chooseLayout(int(layout));
        pumpUntil(ready);
        settle();
    }
};

int toolbarRun(const QString& folder) {
    Editor editor;
    editor.open(folder);
    EditorViewModel& vm = *editor.vm;
    ToolbarController toolbar(&vm, nullptr);
    // What QML does on a change of the row: read the whole row again.
    int read = 0;
    QObject::connect(&toolbar, &ToolbarController::itemsChanged, [&] { read += int(toolbar.items().size()); });
    std::vector<double> perChange;
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer t;
        t.start();
        switch (i % 4) {
            case 0:
                vm.setIsCropMode(!vm.isCropMode());
                break;
            case 1:
                vm.setShowFilmstrip(!vm.showFilmstrip());
                break;
            case 2:
                vm.setIsCompareMode(!vm.isCompareMode());
                break;
            case 3:
                vm.setShowInspector(!vm.showInspector());
                break;
        }
        perChange.push_back(double(t.nsecsElapsed()) / 1e3);
    }
    std::sort(perChange.begin(), perChange.end());
    std::printf("toolbar items=%d changes=%d median_us=%.1f p99_us=%.1f worst_us=%.1f\n", int(toolbar.items().size()),
                int(perChange.size()), median(perChange), perChange[perChange.size() * 99 / 100], worst(perChange));
    return read > 0 ? 0 : 1;
}

// All four slots show a picture: slot 0 the edited A, the others their decodes, and B its own.
bool fourPanesShown(const EditorViewModel& vm) {
    if (vm.renderedDisplayImage().isNull() || vm.secondaryCompareImage().isNull()) return false;
    const QList<int> panes = vm.comparePaneIndices();
    for (int slot = 1; slot < panes.size(); ++slot)
        if (!vm.comparePaneImages().contains(panes.at(slot))) return false;
    return panes.size() == 4;
}

int fourUpRun(const QString& folder) {
    Editor editor;
    editor.open(folder);
    EditorViewModel& vm = *editor.vm;
    CompareController view;
    view.setViewModel(&vm);
    const int before = editor.loading->decodes.load();
    const int mainBefore = editor.loading->mainThreadDecodes.load();
    QElapsedTimer t;
    t.start();
    vm.toggleSideBySideCompare();
    vm.chooseCompareLayout(EditorViewModel::CompareLayoutMode::fourUp);
    const double onMain = msSince(t);
    const bool shown = pumpUntil([&] { return fourPanesShown(vm); });
    const double toShown = msSince(t);
    const int entryDecodes = editor.loading->decodes.load() - before;
    editor.settle();

    const int cached = editor.loading->decodes.load();
    std::vector<double> perSwitch;
    using L = EditorViewModel::CompareLayoutMode;
    for (int round = 0; round < 10; ++round)
        for (L layout : {L::twoUp, L::blink, L::fourUp}) {
            QElapsedTimer s;
            s.start();
            view.chooseLayout(int(layout));
            (void)view.fourUpSlots();
            (void)view.twoUpPanes();
            perSwitch.push_back(msSince(s));
            editor.settle();
        }
    std::printf(
        "fourup shown=%s to_all_four_ms=%.0f main_thread_call_ms=%.2f decodes=%d main_thread_decodes=%d "
        "switches=%d decodes_during_switches=%d switch_median_ms=%.3f\n",
        shown ? "yes" : "no", toShown, onMain, entryDecodes, editor.loading->mainThreadDecodes.load() - mainBefore,
        int(perSwitch.size()), editor.loading->decodes.load() - cached, median(perSwitch));
    return shown ? 0 : 1;
}

int diffGainRun(const QString& folder) {
    Editor editor;
    editor.open(folder);
    EditorViewModel& vm = *editor.vm;
    CompareController view;
    editor.enterCompare(view, EditorViewModel::CompareLayoutMode::pixelDiff,
                        [&] { return !vm.diffCompareImage().isNull(); });
    const bool bCached = vm.comparePaneImages().contains(vm.compareSecondaryIndex());
    const QImage a = vm.previewBaseCG();
    const QImage b = vm.comparePaneImages().value(vm.compareSecondaryIndex());
    const ImageRenderEngine engine;

    // When each difference lands, on the clock of the change that asked for it.
    QElapsedTimer t;
    int applied = 0;
    double landedMs = 0;
    QObject::connect(&vm, &EditorViewModel::diffCompareImageChanged, [&] {
        ++applied;
        landedMs = msSince(t);
    });
    const int before = editor.loading->decodes.load();
    // One change at a time, each waited for.
    std::vector<double> single, onMain;
    for (int i = 0; i < 10; ++i) {
        applied = 0;
        t.start();
        view.setGain(2 + (i % 8));
        onMain.push_back(msSince(t));
        pumpUntil([&] { return applied > 0; });
        single.push_back(landedMs);
    }
    // A drag of the slider: six changes in a row, faster than a difference is made.
    std::vector<double> burstLast;
    int newestShown = 0, appliedTotal = 0;
    const int bursts = 10;
    for (int burst = 0; burst < bursts; ++burst) {
        applied = 0;
        double gain = 0;
        for (int step = 0; step < 6; ++step) {
            gain = 1.5 + burst * 0.7 + step * 0.1;
            t.start();
            view.setGain(gain);
            onMain.push_back(msSince(t));
        }
        // The first request runs, then the newest that waited for it; the four between never start.
        editor.settle();
        burstLast.push_back(landedMs);
        const std::optional<QImage> expected = engine.computeDifferenceMap(a, b, gain);
        newestShown += expected && *expected == vm.diffCompareImage() ? 1 : 0;
        appliedTotal += applied;
    }
    std::printf(
        "diffgain a=%dx%d b=%dx%d b_cached=%s main_thread_median_ms=%.3f single_change_to_shown_median_ms=%.1f "
        "worst_ms=%.1f | bursts=%d of 6: last_change_to_shown_median_ms=%.1f worst_ms=%.1f images_applied=%d "
        "newest_shown_last=%d/%d decodes=%d\n",
        a.width(), a.height(), b.width(), b.height(), bCached ? "yes" : "no", median(onMain), median(single),
        worst(single), bursts, median(burstLast), worst(burstLast), appliedTotal, newestShown, bursts,
        editor.loading->decodes.load() - before);
    return 0;
}

int blinkRun(const QString& folder) {
    Editor editor;
    editor.open(folder);
    EditorViewModel& vm = *editor.vm;
    CompareController view;
    editor.enterCompare(view, EditorViewModel::CompareLayoutMode::blink,
                        [&] { return !vm.secondaryCompareImage().isNull(); });
    const int before = editor.loading->decodes.load();
    std::vector<double> perFlip;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        view.swapBlink();
        // What the view reads on the flip: the badge, the name and the picture to draw.
        const QImage shown = view.blink().value(QStringLiteral("image")).value<QImage>();
        perFlip.push_back(msSince(t));
        if (shown.isNull()) return 1;
    }
    std::printf("blink flips=%d median_ms=%.4f worst_ms=%.4f decodes=%d (a frame is 16.7 ms)\n", int(perFlip.size()),
                median(perFlip), worst(perFlip), editor.loading->decodes.load() - before);
    return 0;
}

int copyRun(const QString& folder) {
    Editor editor;
    editor.open(folder);
    EditorViewModel& vm = *editor.vm;
    EditAdjustments edit = vm.adjustments();
    edit.exposure = 0.4;
    edit.quarterTurns = 1;
    vm.setAdjustments(edit);
    editor.settle();
    std::vector<double> render, handOver, whole;
    QSize size;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const std::optional<QImage> full = vm.renderFullResolutionOutput();
        render.push_back(msSince(t));
        if (!full) return 1;
        size = full->size();
        t.start();
        vm.copyCurrentImageToClipboard();
        whole.push_back(msSince(t));
        handOver.push_back(editor.clipboard->lastSetImageMs);
    }
    std::printf(
        "copy image=%dx%d full_resolution_render_median_ms=%.0f clipboard_hand_over_median_ms=%.1f "
        "whole_copy_median_ms=%.0f\n",
        size.width(), size.height(), median(render), median(handOver), median(whole));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::OffscreenApp app(argc, argv);
    const QString folder = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const char* mode = argc >= 2 ? argv[1] : "";
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: %s toolbar|fourup|diffgain|blink|copy <folder>\n", argv[0]);
        return 2;
    }
    if (std::strcmp(mode, "toolbar") == 0) return toolbarRun(folder);
    if (std::strcmp(mode, "fourup") == 0) return fourUpRun(folder);
    if (std::strcmp(mode, "diffgain") == 0) return diffGainRun(folder);
    if (std::strcmp(mode, "blink") == 0) return blinkRun(folder);
    if (std::strcmp(mode, "copy") == 0) return copyRun(folder);
    std::fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
}
