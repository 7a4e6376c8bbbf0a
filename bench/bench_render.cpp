// Times the render chain on generated photo-like images, beside an equivalent libvips pipeline in
// the same process on the same pixels:
//   bench_render [Google Benchmark flags]   the timings (medians with --benchmark_repetitions)
//   bench_render memory                     peak memory of a whole-chain 24-megapixel render
//   bench_render write <path.v> <w> <h>     the generated image as a vips file (for the vips CLI peer)
// Chains:
//   Tone      exposure, colour controls, vibrance, temperature/tint, highlights/shadows, a look,
//             a 33³ table, gamma
//   Whole     Tone plus noise reduction, clarity, sharpening, vignette, grain, straighten, crop
//   Double    the 2× enlargement alone (Lanczos and its unsharp mask)
//   VipsPeer  a linear step, a saturation matrix, a radius-12 unsharp mask, a vignette multiply
//             (gaussblur precise or approximate), evaluated to memory
// The last argument of each benchmark is the thread count (libvips concurrency alike); BENCH_THREADS
// sets the count of the many-thread cases.
#include "support/BenchMeasures.h"

#include "KestImageCore/Core/KestVipsBridge.h"
#include "LensmereCore/Services/Render/ImageRenderEngine.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QThreadPool>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vips/vips8>

namespace {

// Gradients, soft shapes and fine noise: enough structure that no kernel can take a shortcut.
QImage makePhoto(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    QRandomGenerator random(2026);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const double blob = std::exp(-((u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4)) * 12);
            const int n = int(random.bounded(17)) - 8;
            row[4 * x] = uchar(std::clamp(int(40 + 170 * u + 40 * blob) + n, 0, 255));
            row[4 * x + 1] = uchar(std::clamp(int(60 + 120 * v + 30 * blob) + n, 0, 255));
            row[4 * x + 2] = uchar(std::clamp(int(150 - 90 * u * v + 60 * blob) + n, 0, 255));
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

const QImage& photo(int width, [[maybe_unused]] int height) {
    static QImage small = makePhoto(1800, 1200);
    static QImage large;
    if (width == 1800) return small;
    if (large.isNull()) large = makePhoto(6000, 4000);
    return large;
}

// A 33³ table: a gentle S-curve with warm highlights, written once to the temporary folder.
QString cubePath() {
    static const QString path = [] {
        const QString file = QDir::temp().filePath(QStringLiteral("bench_render_33.cube"));
        std::ofstream out(QFile::encodeName(file).toStdString());
        out << "TITLE \"bench\"\nLUT_3D_SIZE 33\n";
        for (int b = 0; b < 33; ++b)
            for (int g = 0; g < 33; ++g)
                for (int r = 0; r < 33; ++r) {
                    const auto curve = [](double x) { return x - 0.05 * std::sin(2 * std::numbers::pi * x); };
                    out << std::clamp(curve(r / 32.0) * 1.02, 0.0, 1.0) << ' ' << std::clamp(curve(g / 32.0), 0.0, 1.0)
                        << ' ' << std::clamp(curve(b / 32.0) * 0.97, 0.0, 1.0) << '\n';
                }
        return file;
    }();
    return path;
}

EditAdjustments toneRecord() {
    EditAdjustments a;
    a.exposure = 0.3;
    a.brightness = 0.03;
    a.contrast = 1.15;
    a.saturation = 1.1;
    a.vibrance = 0.3;
    a.warmth = 0.25;
    a.tint = 0.1;
    a.highlights = 0.7;
    a.shadows = 0.35;
    a.filterPreset = PhotoFilterPreset::cinematic;
    a.customLUTPath = cubePath();
    a.customLUTIntensity = 0.8;
    a.gamma = 1.1;
    return a;
}

EditAdjustments wholeRecord() {
    EditAdjustments a = toneRecord();
    a.noiseReduction = 0.5;
    a.clarity = 0.6;
    a.sharpness = 0.5;
    a.vignette = 0.5;
    a.grain = 0.4;
    a.straightenDegrees = 3.5;
    a.cropRect = NormalizedCropRect(0.05, 0.05, 0.9, 0.9);
    return a;
}

void setThreads(int threads) {
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    vips_concurrency_set(threads);
}

void renderBenchmark(benchmark::State& state, const EditAdjustments& record) {
    const QImage& source = photo(int(state.range(0)), int(state.range(1)));
    setThreads(int(state.range(2)));
    const ImageRenderEngine engine;
    for (auto _ : state) {
        QImage result = engine.render(source, record, true);
        if (result.cacheKey() == source.cacheKey()) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(result.constBits());
    }
    state.SetItemsProcessed(state.iterations() * qint64(source.width()) * source.height());
}

void BM_Tone(benchmark::State& state) {
    renderBenchmark(state, toneRecord());
}
void BM_Whole(benchmark::State& state) {
    renderBenchmark(state, wholeRecord());
}
// The editor's doubling alone: Lanczos to twice the size and its unsharp mask.
void BM_Double(benchmark::State& state) {
    EditAdjustments a;
    a.upscale2x = true;
    renderBenchmark(state, a);
}

// The libvips peer: the same kind of chain as one lazily evaluated pipeline.
void vipsPeer(benchmark::State& state, bool approximate) {
    KestVipsBridge::ensureStarted();
    const QImage& source = photo(int(state.range(0)), int(state.range(1)));
    setThreads(int(state.range(2)));
    const int w = source.width(), h = source.height();
    const vips::VImage input = vips::VImage::new_from_memory(const_cast<uchar*>(source.constBits()),
                                                             size_t(source.sizeInBytes()), w, h, 4, VIPS_FORMAT_UCHAR);
    // The vignette mask, made once (as a prepared table would be).
    const vips::VImage xy = vips::VImage::xyz(w, h);
    const vips::VImage d =
        ((xy[0] - w / 2.0).pow(2) + (xy[1] - h / 2.0).pow(2)).pow(0.5) / std::hypot(w / 2.0, h / 2.0);
    const vips::VImage mask = (1.0 - (d * d) * 0.5).copy_memory();
    const std::vector<double> saturation{0.9, 0.08, 0.02, 0.05, 0.92, 0.03, 0.04, 0.06, 0.9};
    for (auto _ : state) {
        vips::VImage x = input.extract_band(0, vips::VImage::option()->set("n", 3)).cast(VIPS_FORMAT_FLOAT);
        x = x.linear({1.25, 1.25, 1.25}, {5, 5, 5});
        x = x.recomb(vips::VImage::new_from_memory(const_cast<double*>(saturation.data()), 9 * sizeof(double), 3, 3, 1,
                                                   VIPS_FORMAT_DOUBLE));
        const vips::VImage blur = x.gaussblur(
            12,
            vips::VImage::option()->set("precision", approximate ? VIPS_PRECISION_APPROXIMATE : VIPS_PRECISION_FLOAT));
        x = x + (x - blur) * 0.45;
        x = x * mask;
        x = x.cast(VIPS_FORMAT_UCHAR).bandjoin_const({255});
        size_t size = 0;
        void* pixels = x.write_to_memory(&size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
    }
    state.SetItemsProcessed(state.iterations() * qint64(w) * h);
}

void BM_VipsPeer(benchmark::State& state) {
    vipsPeer(state, false);
}
void BM_VipsPeerApproximateBlur(benchmark::State& state) {
    vipsPeer(state, true);
}

// All cores unless BENCH_THREADS says otherwise (the machine may be shared).
const int kCores = qEnvironmentVariableIntValue("BENCH_THREADS") > 0 ? qEnvironmentVariableIntValue("BENCH_THREADS")
                                                                     : int(std::thread::hardware_concurrency());

BENCHMARK(BM_Tone)->Args({1800, 1200, kCores})->Args({1800, 1200, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Whole)
    ->Args({1800, 1200, kCores})
    ->Args({1800, 1200, 1})
    ->Args({6000, 4000, kCores})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Double)->Args({1800, 1200, kCores})->Args({1800, 1200, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsPeer)
    ->Args({1800, 1200, kCores})
    ->Args({1800, 1200, 1})
    ->Args({6000, 4000, kCores})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VipsPeerApproximateBlur)->Args({1800, 1200, kCores})->Unit(benchmark::kMillisecond)->UseRealTime();

using bench::statusKilobytes;

int memoryRun() {
    const long before = statusKilobytes("VmRSS:");
    const QImage& source = photo(6000, 4000);
    const ImageRenderEngine engine;
    const EditAdjustments record = wholeRecord();
    engine.lutService().loadCubeLUT(cubePath());  // the table is cached before the measured render
    const long withSource = statusKilobytes("VmRSS:");
    // Reset the high-water mark to the current resident size, then render once.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const QImage result = engine.render(source, record, true);
    const long peak = statusKilobytes("VmHWM:");
    const double imageMB = double(source.sizeInBytes()) / 1048576.0;
    std::printf("memory image=%dx%d image_mb=%.1f process_before_source_mb=%.1f with_source_mb=%.1f peak_mb=%.1f\n",
                source.width(), source.height(), imageMB, before / 1024.0, withSource / 1024.0, peak / 1024.0);
    std::printf("memory peak_over_baseline_mb=%.1f ratio_to_image=%.2f (source, result and working memory)\n",
                (peak - before) / 1024.0, (peak - before) / 1024.0 / imageMB);
    return result.isNull() ? 1 : 0;
}

int writeVips(const char* path, int width, int height) {
    KestVipsBridge::ensureStarted();
    const QImage image = makePhoto(width, height);
    vips::VImage v = vips::VImage::new_from_memory(const_cast<uchar*>(image.constBits()), size_t(image.sizeInBytes()),
                                                   width, height, 4, VIPS_FORMAT_UCHAR)
                         .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    v.write_to_file(path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "memory") == 0) return memoryRun();
    if (argc >= 5 && std::strcmp(argv[1], "write") == 0)
        return writeVips(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
