// Times the design core's pieces that run on demand:
//   GrainTile       the 128×128 grain tile from its fixed generator (built once per process in
//                   use; this measures a fresh build)
//   SuiteMarkLockup a 24-point brand mark lockup at 2× with a flat stand-in emblem
//   ToastShadow     the toast's soft shadow baked for a 260×36 capsule at 2×
#include "KestKit/Design/KestAtmosphericBackground.h"
#include "KestKit/Design/KestGlassComponents.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>

static void GrainTile(benchmark::State& state) {
    for (auto _ : state) {
        QImage tile = KestMicroGrainCache::makeTile();
        benchmark::DoNotOptimize(tile.constBits());
    }
}
BENCHMARK(GrainTile)->Unit(benchmark::kMicrosecond);

static void SuiteMarkLockup(benchmark::State& state) {
    const KestBrandMark mark(24, KestBrandMarkStyle::app([](int side, bool) {
                                 QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
                                 image.fill(Qt::white);
                                 return image;
                             }),
                             std::nullopt);
    for (auto _ : state) {
        QImage image = mark.render(2);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(SuiteMarkLockup)->Unit(benchmark::kMicrosecond);

static void ToastShadow(benchmark::State& state) {
    for (auto _ : state) {
        KestBakedShadow shadow = kestBakeShadow(QSizeF(260, 36), 18, 12, KestToastBanner::shadowColor(), 2);
        benchmark::DoNotOptimize(shadow.image.constBits());
    }
}
BENCHMARK(ToastShadow)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
