// Emblem drawing and the emblem cache:
//   bench_emblems [Google Benchmark flags]   the timings
//   bench_emblems report                     all 91 emblems cold at 104 px, one thread: the total,
//                                            the median per emblem and the slowest five (medians
//                                            of 31 rounds); then 8 threads asking for the same
//                                            16 keys at once, and how many bitmaps that drew
#include "support/BenchMeasures.h"

#include "KestKit/Design/Emblems/KestEmblemRenderer.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using KestEmblemRenderer::image;

// Drawing without the cache: what a cache miss costs.
void BM_AllEmblemsCold104(benchmark::State& state) {
    // One iteration is a pass over the whole set, so the reported time is for all emblems
    // together, not for one.
    for (auto _ : state)
        for (const KestAppIdentity member : KestAppIdentity::allCases()) {
            QImage bitmap = image(member, KestEmblemTone::whiteGlass(), 104);
            benchmark::DoNotOptimize(bitmap);
        }
}
BENCHMARK(BM_AllEmblemsCold104)->Unit(benchmark::kMillisecond);

void BM_OneEmblemCold(benchmark::State& state) {
    // The benchmark's argument is used directly as a position in allCases(), so the enumerators
    // passed to Arg() have to match that order.
    const KestAppIdentity member = KestAppIdentity::allCases()[state.range(0)];
    for (auto _ : state) {
        QImage bitmap = image(member, KestEmblemTone::whiteGlass(), 104);
        benchmark::DoNotOptimize(bitmap);
    }
    // The label puts the emblem's name on the row, which would otherwise be told apart only by the
    // numeric argument.
    state.SetLabel(member.rawValue().toStdString());
}
BENCHMARK(BM_OneEmblemCold)
    ->Arg(KestAppIdentity::lensmere)
    ->Arg(KestAppIdentity::pilotSurfer)
    ->Unit(benchmark::kMicrosecond);

void BM_CachedRequest(benchmark::State& state) {
    // This untimed request fills the cache, so the loop measures hits. Its arguments must stay
    // identical to those in the loop, or the first iteration would include a draw.
    image(KestAppIdentity::lensmere, 52, 2, false);
    for (auto _ : state) {
        KestEmblemImage emblem = image(KestAppIdentity::lensmere, 52, 2, false);
        benchmark::DoNotOptimize(emblem);
    }
}
BENCHMARK(BM_CachedRequest);

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The calling thread's processor time: on a shared, loaded machine the wall clock also counts the
// time other programs held the core.
double threadMicroseconds() {
    return double(bench::threadCpuNanoseconds()) / 1e3;
}

int report() {
    // An odd number of rounds gives one middle sample, the 16th of 31 in sorted order.
    constexpr int rounds = 31;
    struct Timing {
        KestAppIdentity member;
        double median;
    };
    std::vector<Timing> timings;
    std::vector<double> totals, cpuTotals;
    // Both tables are indexed by member.index(), which must stay below caseCount. After the rounds
    // each row holds 31 samples.
    std::vector<std::vector<double>> perMember(KestAppIdentity::caseCount), perMemberCpu(KestAppIdentity::caseCount);
    for (int round = 0; round < rounds; ++round) {
        // The wall clock is read first here and last at the end of the round, so the wall interval
        // encloses the processor-time interval. The totals also include the small cost of the
        // per-emblem clock reads.
        const auto start = Clock::now();
        const double cpuStart = threadMicroseconds();
        for (const KestAppIdentity member : KestAppIdentity::allCases()) {
            const auto t0 = Clock::now();
            const double cpu0 = threadMicroseconds();
            QImage bitmap = image(member, KestEmblemTone::whiteGlass(), 104);
            benchmark::DoNotOptimize(bitmap);
            perMemberCpu[member.index()].push_back(threadMicroseconds() - cpu0);
            perMember[member.index()].push_back(microseconds(Clock::now() - t0));
        }
        cpuTotals.push_back(threadMicroseconds() - cpuStart);
        totals.push_back(microseconds(Clock::now() - start));
    }
    using bench::median;
    // The first pass prints wall time and the second thread time. The list is cleared between
    // them, so the second ranking holds no wall figures.
    for (const bool cpu : {false, true}) {
        timings.clear();
        for (const KestAppIdentity member : KestAppIdentity::allCases())
            timings.push_back({member, median((cpu ? perMemberCpu : perMember)[member.index()])});
        std::vector<double> medians;
        for (const Timing& t : timings)
            medians.push_back(t.median);
        // Descending order puts the slowest five at the front, where the print loop reads indexes
        // 0 to 4.
        std::sort(timings.begin(), timings.end(), [](const Timing& a, const Timing& b) { return a.median > b.median; });
        std::printf("%s: all 91 cold at 104 px, one thread: %.2f ms (median of %d rounds)\n",
                    cpu ? "thread time" : "wall time", median(cpu ? cpuTotals : totals) / 1000, rounds);
        std::printf("  median per emblem: %.1f us; slowest five:", median(medians));
        for (int i = 0; i < 5; ++i)
            std::printf(" %s %.1f us%s", timings[i].member.rawValue().toLatin1().constData(), timings[i].median,
                        i < 4 ? "," : "\n");
    }

    // Same 16 keys from 8 threads released together; a side no other request used.
    const quint64 before = KestEmblemRenderer::bitmapDrawCount();
    // This counter is a starting gate: each thread adds one, then spins until it reads 8, so late
    // starters still overlap with the others.
    std::atomic<int> ready{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(QThread::create([&] {
            ready.fetch_add(1);
            while (ready.load() < 8) {
            }
            // The threads make 8 × 16 = 128 requests in total. One draw per key would show as 16
            // bitmaps, while a draw for every request would show as 128.
            for (int k = 0; k < 16; ++k)
                image(KestAppIdentity::allCases()[k], 61, 1, false);
        }));
    // The clock starts before the threads do, so the printed time includes their start-up and the
    // wait at the gate.
    const auto start = Clock::now();
    for (auto& thread : threads)
        thread->start();
    // Every thread must finish before the draw counter is read, and before the gate they hold by
    // reference goes out of scope.
    for (auto& thread : threads)
        thread->wait();
    std::printf("8 threads x the same 16 keys: %llu bitmaps drawn, %.2f ms\n",
                static_cast<unsigned long long>(KestEmblemRenderer::bitmapDrawCount() - before),
                microseconds(Clock::now() - start) / 1000);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform has to be set before QGuiApplication is constructed, because the constructor
    // picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The report mode is taken before Google Benchmark parses the arguments, since it would reject
    // this word as unrecognized.
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) return report();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
