// Times the editor view model on a folder of camera-like JPEGs (bench/make_photos), with the
// program's own scheduler and services, as the window would drive it:
//   bench_viewmodel open <folder> [runs]        openURLs of the folder until the preview is published,
//                                               and its parts: listing, sort, facts and metadata, the
//                                               1800-pixel preview decode (medians, ms)
//   bench_viewmodel thumbnails <folder>         openURLs until every thumbnail is present (ms), and
//                                               the peak resident size of the process then (MB)
//   bench_viewmodel navigate <folder> [steps]   navigateNext until the next image is on the stage,
//                                               with the neighbours read ahead, and without (medians);
//                                               the full size is ready once the user has stayed on the
//                                               image (kFullDecodeStillMilliseconds) and it has decoded
//   bench_viewmodel tick <photo> [ticks]        the view model's share of one slider tick: a new
//                                               exposure and refreshPreview until the preview job has
//                                               landed (its histogram published), with a render step
//                                               that does nothing (median and p90, ms)
//   bench_viewmodel [Google Benchmark flags]    refreshPreview on the 1800-pixel base (tone and colour;
//                                               detail); the render engine alone on the same base, also
//                                               holding its last result as the view model must; the
//                                               view model's own share (the chain with a render that
//                                               does nothing); the histogram alone; the markup-only
//                                               refresh. The folder comes from LENSMERE_BENCH_FOLDER
//                                               (its first file is used)
#include "support/BenchEditor.h"

#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Markup/AnnotationRenderer.h"
#include "LensmereCore/Services/Markup/StudioEffectsService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"
#include "LensmereCore/Services/Vision/VisionAIService.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::median;
using bench::pumpUntil;
using bench::statusKilobytes;
using bench::timeMs;
using Editor = bench::BenchEditor;

int openRun(const QString& folder, int runs) {
    FolderBrowserService browser;
    ImageMetadataService metadata;
    std::vector<double> listing, sorting, facts, preview, open;
    for (int i = 0; i < runs; ++i) {
        FolderBrowserService::SiblingImages found;
        listing.push_back(timeMs([&] { found = browser.siblingImages(folder, false); }));
        QStringList sorted;
        sorting.push_back(timeMs([&] { sorted = browser.sortImages(found.images, FolderSortOrder::nameAsc, {}); }));
        facts.push_back(timeMs([&] {
            benchmark::DoNotOptimize(browser.readDocumentInfo(sorted.first()));
            benchmark::DoNotOptimize(metadata.inspect(sorted.first()));
        }));
        preview.push_back(timeMs([&] { benchmark::DoNotOptimize(browser.loadOrientedImage(sorted.first(), 1800)); }));
        Editor editor;
        // The preview lands from its job: the open ends when the picture is on the stage.
        open.push_back(timeMs([&] {
            editor.vm->openURLs({folder});
            pumpUntil([&] { return editor.vm->hasImage(); }, 60000, 1);
        }));
        if (!editor.vm->hasImage()) {
            std::fprintf(stderr, "no preview was published\n");
            return 1;
        }
    }
    std::printf(
        "open files=%d listing_ms=%.1f sort_ms=%.1f facts_and_metadata_ms=%.1f preview_decode_ms=%.1f "
        "openURLs_to_preview_ms=%.1f\n",
        int(FolderBrowserService().siblingImages(folder, false).images.size()), median(listing), median(sorting),
        median(facts), median(preview), median(open));
    return 0;
}

int thumbnailsRun(const QString& folder) {
    Editor editor;
    const int count = int(FolderBrowserService().siblingImages(folder, false).images.size());
    QElapsedTimer t;
    t.start();
    editor.vm->openURLs({folder});
    pumpUntil([&] { return editor.vm->thumbnails().size() >= count; });
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("thumbnails files=%d all_present_ms=%.0f peak_rss_mb=%.0f workers=%d\n", count, ms,
                statusKilobytes("VmHWM:") / 1024.0, editor.scheduler->concurrency(TaskPriority::utility));
    return 0;
}

int navigateRun(const QString& folder, int steps) {
    Editor editor;
    editor.vm->openURLs({folder});
    editor.settle(2, 4);
    std::vector<double> warm, cold, fullReady;
    for (int i = 0; i < steps; ++i) {
        // Neighbours read ahead (the user looks at each picture for a moment).
        editor.settle(2, 4);
        warm.push_back(timeMs([&] { editor.vm->navigateNext(); }));
        fullReady.push_back(warm.back() + timeMs([&] { pumpUntil([&] { return !editor.vm->isFullImagePending(); }); }));
    }
    for (int i = 0; i < steps; ++i) {
        // Straight after the previous key: nothing read ahead for a jump of three.
        editor.settle(2, 4);
        editor.vm->selectImage((editor.vm->currentIndex() + 3) % int(editor.vm->folderImages().size()), false);
        cold.push_back(timeMs([&] {
            editor.vm->selectImage((editor.vm->currentIndex() + 3) % int(editor.vm->folderImages().size()), false);
        }));
    }
    std::printf(
        "navigate steps=%d next_shown_read_ahead_ms=%.1f next_full_size_ready_ms=%.1f "
        "jump_without_read_ahead_ms=%.1f\n",
        steps, median(warm), median(fullReady), median(cold));
    return 0;
}

// ----- Google Benchmark: the preview chain on one loaded image -----

Editor& loadedEditor() {
    static Editor* editor = [] {
        auto* e = new Editor;
        const QString photo = bench::benchFolderFirstPhoto();
        e->vm->openURLs({photo, photo});  // this one file only: no thumbnails to wait for
        e->settle(2, 4);
        return e;
    }();
    return *editor;
}

const ImageRenderEngine& engine() {
    static ImageRenderEngine e;
    return e;
}
const AnnotationRenderer& annotations() {
    static AnnotationRenderer r;
    return r;
}
const StudioEffectsService& effects() {
    static StudioEffectsService s;
    return s;
}
const VisionAIService& vision() {
    static VisionAIService v;
    return v;
}

EditAdjustments toneAndColour() {
    EditAdjustments a;
    a.exposure = 0.4;
    a.contrast = 1.15;
    a.saturation = 1.2;
    a.vibrance = 0.3;
    a.warmth = 0.2;
    a.tint = 0.05;
    a.highlights = 0.8;
    a.shadows = 0.3;
    a.gamma = 1.05;
    a.filterPreset = PhotoFilterPreset::vivid;
    return a;
}

EditAdjustments withDetail() {
    EditAdjustments a = toneAndColour();
    a.noiseReduction = 0.4;
    a.clarity = 0.5;
    a.sharpness = 0.6;
    return a;
}

void refresh(benchmark::State& state, const EditAdjustments& adjustments) {
    Editor& e = loadedEditor();
    e.vm->setAdjustments(adjustments);
    for (auto _ : state)
        e.vm->refreshPreview();
    state.counters["px"] = double(e.vm->previewBaseCG().width() * e.vm->previewBaseCG().height());
}

void engineAlone(benchmark::State& state, const EditAdjustments& adjustments) {
    Editor& e = loadedEditor();
    ImageRenderEngine engine;
    const QImage base = e.vm->previewBaseCG();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.render(base, adjustments, true));
}

// The engine alone, holding its last result while the next is made, as the view model must (the
// stage shows it meanwhile).
void engineHoldingLast(benchmark::State& state, const EditAdjustments& adjustments) {
    Editor& e = loadedEditor();
    ImageRenderEngine engine;
    const QImage base = e.vm->previewBaseCG();
    QImage last;
    for (auto _ : state)
        last = engine.render(base, adjustments, true);
    benchmark::DoNotOptimize(last);
}

void BM_RefreshPreviewTone(benchmark::State& state) {
    refresh(state, toneAndColour());
}
void BM_EngineAloneTone(benchmark::State& state) {
    engineAlone(state, toneAndColour());
}
void BM_RefreshPreviewDetail(benchmark::State& state) {
    refresh(state, withDetail());
}
void BM_EngineHoldingLastTone(benchmark::State& state) {
    engineHoldingLast(state, toneAndColour());
}
void BM_EngineHoldingLastDetail(benchmark::State& state) {
    engineHoldingLast(state, withDetail());
}
void BM_EngineAloneDetail(benchmark::State& state) {
    engineAlone(state, withDetail());
}

// The view model's own share of refreshPreview: the whole chain with a render step that does no
// work (the real effects, markup and histogram services stay), on the same loaded image.
class FreeRender final : public PreviewRendering {
public:
    FreeRender() : real_(engine(), annotations(), effects(), vision()) {}
    QImage compositeWithBackground(const QImage& s, const QImage& m, const BackgroundStudioSettings& b) const override {
        return real_.compositeWithBackground(s, m, b);
    }
    QImage generateSubjectMask(const QImage& s, const BackgroundStudioSettings& b) const override {
        return real_.generateSubjectMask(s, b);
    }
    ImageRenderResult render(const QImage& source, const EditAdjustments&, bool,
                             const KestCancelToken&) const override {
        return {source, ImageRenderOutcome::untouched};
    }
    ImageRenderResult renderWithOutcome(const QImage& source, const EditAdjustments&, bool) const override {
        return {source, ImageRenderOutcome::untouched};
    }
    QImage renderClippingOverlay(const QImage& onto, quint8 s, quint8 h) const override {
        return real_.renderClippingOverlay(onto, s, h);
    }
    QImage applyWatermark(const WatermarkSettings& w, const QImage& onto) const override {
        return real_.applyWatermark(w, onto);
    }
    QImage applyBeautifyFrame(const BeautifySettings& b, const QImage& onto) const override {
        return real_.applyBeautifyFrame(b, onto);
    }
    QImage renderAnnotations(const QList<AnnotationItem>& a, const QImage& onto,
                             const std::optional<QUuid>& id) const override {
        return real_.renderAnnotations(a, onto, id);
    }
    ImageHistogram computeHistogram(const QImage& image, int bins) const override {
        return real_.computeHistogram(image, bins);
    }
    QImage resize(const QImage& image, int w, int h) const override { return real_.resize(image, w, h); }
    QImage trimTransparentBorders(const QImage& image, int margin) const override {
        return real_.trimTransparentBorders(image, margin);
    }

private:
    ServicePreviewRendering real_;
};

// One slider tick as the view model handles it, from the new value until its preview job has landed
// on the main thread, with the engine's render replaced by a step that does nothing: the request, the
// hop to the pool and back, the histogram and the landing.
int tickRun(const QString& photo, int ticks) {
    EditorSeams seams;
    seams.previewRendering = std::make_shared<FreeRender>();
    Editor e(bench::Decodes::uncounted, seams);
    e.vm->openURLs({photo, photo});
    e.settle(2, 4);
    if (!e.vm->hasImage()) {
        std::fprintf(stderr, "no preview was published\n");
        return 1;
    }
    int landed = 0;
    QObject::connect(e.vm.get(), &EditorViewModel::histogramChanged, e.vm.get(), [&] { ++landed; });
    EditAdjustments a = toneAndColour();
    std::vector<double> ms;
    for (int i = 0; i < ticks + 5; ++i) {  // the first five warm the caches and are not counted
        a.exposure = (i % 2) ? 0.35 : 0.3;
        const int before = landed;
        const double t = timeMs([&] {
            e.vm->setAdjustments(a);
            e.vm->refreshPreview();
            pumpUntil([&] { return landed > before; }, 10000, 1);
        });
        if (landed == before) {
            std::fprintf(stderr, "tick %d never landed\n", i);
            return 1;
        }
        if (i >= 5) ms.push_back(t);
    }
    std::sort(ms.begin(), ms.end());
    const QImage base = e.vm->previewBaseCG();
    std::printf("tick base=%dx%d ticks=%d median_ms=%.3f p90_ms=%.3f\n", base.width(), base.height(), ticks, median(ms),
                ms[std::min(ms.size() - 1, ms.size() * 9 / 10)]);
    return 0;
}

void BM_RefreshPreviewOwnShare(benchmark::State& state) {
    static Editor* editor = [] {
        EditorSeams seams;
        seams.previewRendering = std::make_shared<FreeRender>();
        auto* e = new Editor(bench::Decodes::uncounted, seams);
        const QString photo = bench::benchFolderFirstPhoto();
        e->vm->openURLs({photo, photo});
        e->settle(2, 4);
        e->vm->setAdjustments(withDetail());
        return e;
    }();
    for (auto _ : state)
        editor->vm->refreshPreview();
}

// The histogram of the rendered preview, which refreshPreview adds to the render.
void BM_HistogramAlone(benchmark::State& state) {
    Editor& e = loadedEditor();
    ServicePreviewRendering rendering(engine(), annotations(), effects(), vision());
    const QImage base = e.vm->previewBaseCG();
    for (auto _ : state)
        benchmark::DoNotOptimize(rendering.computeHistogram(base, EditorViewModel::kHistogramBins));
}

void BM_MarkupOnlyRefresh(benchmark::State& state) {
    Editor& e = loadedEditor();
    e.vm->setAdjustments(toneAndColour());
    e.vm->refreshPreview();
    QList<AnnotationItem> items;
    for (int i = 0; i < 8; ++i) {
        AnnotationItem item;
        item.id = QUuid::createUuid();
        item.tool = i % 2 ? AnnotationTool::arrow : AnnotationTool::rectangle;
        item.start = NormalizedPoint{0.1 + 0.08 * i, 0.2};
        item.end = NormalizedPoint{0.2 + 0.08 * i, 0.5};
        item.color = RGBAColor::red;
        item.lineWidth = 5;
        items << item;
    }
    e.vm->setAnnotations(items);
    for (auto _ : state)
        e.vm->refreshAnnotationsOnly();
}

BENCHMARK(BM_RefreshPreviewTone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineAloneTone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshPreviewDetail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineAloneDetail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineHoldingLastTone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineHoldingLastDetail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshPreviewOwnShare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistogramAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkupOnlyRefresh)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::OffscreenApp app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "open") == 0)
        return openRun(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : 9);
    if (argc >= 3 && std::strcmp(argv[1], "thumbnails") == 0) return thumbnailsRun(QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && std::strcmp(argv[1], "tick") == 0)
        return tickRun(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : 200);
    if (argc >= 3 && std::strcmp(argv[1], "navigate") == 0)
        return navigateRun(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : 15);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
