// Times the Markup, Studio and background studio controls as the inspector drives them, on one 24-MP JPEG
// (bench/make_photos) loaded into the editor with its own scheduler and services; each figure runs from the
// control's call until the new picture is published for the stage (the renders are synchronous):
//   BM_WatermarkKeystroke      one more character in the watermark text field (watermark on)
//   BM_WatermarkKeystrokeInFrame  the same with the gradient frame on
//   BM_StudioSliderTick        one value of the padding slider during a drag (frame and watermark on)
//   BM_BokehTick55             one value of the bokeh slider near 55 px over a computed cut-out
//   BM_MarkupToolChange        a tool button (annotation layer only; counts the preview renders it caused)
//   BM_MarkupItemRemoval       "Remove Last" over eight items (the same)
// The folder comes from LENSMERE_BENCH_FOLDER (its first file is used).
#include "support/BenchEditor.h"

#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Inspector/BackgroundStudioController.h"
#include "LensmereApp/Views/Inspector/MarkupTabController.h"
#include "LensmereApp/Views/Inspector/StudioTabController.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The editor with the benchmark folder's first photo open (that one file only).
struct Editor : bench::BenchEditor {
    Editor() {
        const QString photo = bench::benchFolderFirstPhoto();
        vm->openURLs({photo, photo});
        settle();
    }
};

// A fresh editor per benchmark, so no earlier one's frame, watermark or mask is left on the picture.
std::unique_ptr<Editor> editorWithPhoto() {
    auto e = std::make_unique<Editor>();
    if (e->vm->previewBaseCG().width() == 0) {
        std::fprintf(stderr, "the photo did not load\n");
        std::exit(2);
    }
    return e;
}

void watermarkKeystrokes(benchmark::State& state, bool withFrame) {
    auto e = editorWithPhoto();
    StudioTabController studio;
    studio.setViewModel(e->vm.get());
    studio.setFrameEnabled(withFrame);
    studio.setWatermarkEnabled(true);
    QString text = QStringLiteral("© Kestrolyn ");
    for (auto _ : state) {
        text.append(QChar(char16_t(u'a' + text.size() % 26)));
        if (text.size() > 60) text.truncate(12);
        studio.setWatermarkText(text);
    }
    state.counters["px"] = double(e->vm->renderedDisplayImage().width() * e->vm->renderedDisplayImage().height());
}
void BM_WatermarkKeystroke(benchmark::State& state) {
    watermarkKeystrokes(state, false);
}
void BM_WatermarkKeystrokeInFrame(benchmark::State& state) {
    watermarkKeystrokes(state, true);
}

void BM_StudioSliderTick(benchmark::State& state) {
    auto e = editorWithPhoto();
    StudioTabController studio;
    studio.setViewModel(e->vm.get());
    studio.setFrameEnabled(true);
    studio.setWatermarkEnabled(true);
    studio.beginSliderDrag(QStringLiteral("padding"));
    int tick = 0;
    for (auto _ : state)
        studio.setSlider(QStringLiteral("padding"), 0.06 + 0.001 * (tick++ % 40));
}

void BM_BokehTick55(benchmark::State& state) {
    auto e = editorWithPhoto();
    BackgroundStudioController background;
    background.setViewModel(e->vm.get());
    background.compute();
    while (e->vm->isProcessingAI())
        e->settle();
    if (!e->vm->bgSettings().enabled) {
        state.SkipWithError("no cut-out was computed");
        return;
    }
    background.chooseFill(1);  // bokeh
    background.beginSliderDrag(QStringLiteral("blurRadius"));
    int tick = 0;
    for (auto _ : state)
        background.setSlider(QStringLiteral("blurRadius"), 55 - 0.1 * (tick++ % 2));
}

QList<AnnotationItem> eightItems() {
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
    return items;
}

void BM_MarkupToolChange(benchmark::State& state) {
    auto e = editorWithPhoto();
    e->vm->setAnnotations(eightItems());
    e->vm->refreshPreview();
    MarkupTabController markup;
    markup.setViewModel(e->vm.get());
    e->vm->resetCallCounts();
    int tick = 0;
    for (auto _ : state)
        markup.chooseTool(tick++ % 2 ? 1 : 0);  // arrow, select
    state.counters["previewRenders"] = e->vm->callCounts().previewRefreshes;
}

void BM_MarkupItemRemoval(benchmark::State& state) {
    auto e = editorWithPhoto();
    e->vm->refreshPreview();
    MarkupTabController markup;
    markup.setViewModel(e->vm.get());
    const QList<AnnotationItem> items = eightItems();
    e->vm->resetCallCounts();
    for (auto _ : state) {
        state.PauseTiming();
        e->vm->setAnnotations(items);
        state.ResumeTiming();
        markup.runItemAction(1);  // Remove Last
    }
    state.counters["previewRenders"] = e->vm->callCounts().previewRefreshes;
}

BENCHMARK(BM_WatermarkKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WatermarkKeystrokeInFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StudioSliderTick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BokehTick55)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkupToolChange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarkupItemRemoval)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::OffscreenApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
