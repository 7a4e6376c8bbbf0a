// Times renders of part of a 24-megapixel edit against the whole frame, on a generated image:
//   bench_region [Google Benchmark flags]
// Benchmarks (the last argument is the width of the foreground pool, the caller included):
//   Region     the 1600×1000 pixels a 1:1 view shows, from the middle of the edited 6000×4000 frame
//   Whole      the whole edited 6000×4000 frame
//   FitView    the whole edited frame at the scale that fits it into 1600 pixels
//   Preview    the whole edited 1800×1200 preview (the editor's chain on every slider move)
// The record has every spatial step the view must respect: noise reduction, clarity, sharpening,
// vignette, grain, straightening and a crop, after a tone and colour chain.
#include "KestKit/Utilities/KestParallel.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QThreadPool>
#include <cmath>
#include <thread>

namespace {

// Smooth gradients under seeded fine noise, so that no kernel meets flat areas.
QImage makeFrame(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    quint32 state = 2027;
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int n = int(state >> 28) - 8;
            const double u = double(x) / width, v = double(y) / height;
            row[4 * x] = uchar(std::clamp(int(50 + 160 * u) + n, 0, 255));
            row[4 * x + 1] = uchar(std::clamp(int(70 + 110 * v + 30 * std::sin(9 * u)) + n, 0, 255));
            row[4 * x + 2] = uchar(std::clamp(int(160 - 80 * u * v) + n, 0, 255));
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

const QImage& frame(int width, int height) {
    static const QImage large = makeFrame(6000, 4000);
    static const QImage preview = makeFrame(1800, 1200);
    return width == 6000 && height == 4000 ? large : preview;
}

EditAdjustments spatialRecord() {
    EditAdjustments a;
    a.exposure = 0.3;
    a.contrast = 1.15;
    a.saturation = 1.1;
    a.vibrance = 0.3;
    a.warmth = 0.25;
    a.highlights = 0.7;
    a.shadows = 0.35;
    a.filterPreset = PhotoFilterPreset::cinematic;
    a.gamma = 1.1;
    a.noiseReduction = 0.5;
    a.clarity = 0.6;
    a.sharpness = 0.5;
    a.vignette = 0.5;
    a.grain = 0.4;
    a.straightenDegrees = 3.5;
    a.cropRect = NormalizedCropRect(0.05, 0.05, 0.9, 0.9);
    return a;
}

void setWorkers(int workers) {
    // The caller works too: a pool of n − 1 threads gives n workers.
    KestParallel::threadPool(KestParallel::Pool::foreground).setMaxThreadCount(std::max(1, workers - 1));
}

void viewBenchmark(benchmark::State& state, const ImageRenderView& view) {
    const QImage& source = frame(int(state.range(0)), int(state.range(1)));
    setWorkers(int(state.range(2)));
    const ImageRenderEngine engine;
    const EditAdjustments record = spatialRecord();
    qint64 pixels = 0;
    for (auto _ : state) {
        const ImageRenderResult result = engine.render(source, record, true, view);
        if (result.outcome != ImageRenderOutcome::rendered) state.SkipWithError("render failed");
        pixels += qint64(result.image.width()) * result.image.height();
        benchmark::DoNotOptimize(result.image.constBits());
    }
    state.counters["out_px"] = benchmark::Counter(double(pixels) / double(std::max<qint64>(1, state.iterations())));
}

QRect middleOf(QSize size, QSize window) {
    return QRect((size.width() - window.width()) / 2, (size.height() - window.height()) / 2, window.width(),
                 window.height());
}

void BM_Region(benchmark::State& state) {
    const QImage& source = frame(int(state.range(0)), int(state.range(1)));
    const QSize full = ImageRenderEngine().renderedSize(source, spatialRecord(), true);
    viewBenchmark(state, ImageRenderView{1, middleOf(full, QSize(1600, 1000))});
}

void BM_Whole(benchmark::State& state) {
    viewBenchmark(state, ImageRenderView());
}

void BM_FitView(benchmark::State& state) {
    const QImage& source = frame(int(state.range(0)), int(state.range(1)));
    const QSize full = ImageRenderEngine().renderedSize(source, spatialRecord(), true);
    viewBenchmark(state, ImageRenderView{1600.0 / full.width(), {}});
}

void BM_Preview(benchmark::State& state) {
    viewBenchmark(state, ImageRenderView());
}

const int kCores = int(std::thread::hardware_concurrency());

BENCHMARK(BM_Region)->Args({6000, 4000, kCores})->Args({6000, 4000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Whole)->Args({6000, 4000, kCores})->Args({6000, 4000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitView)->Args({6000, 4000, kCores})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Preview)->Args({1800, 1200, kCores})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
