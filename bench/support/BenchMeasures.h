#pragma once
// What every timing program under bench/ measures with: medians and percentiles of samples, elapsed
// milliseconds, the process's resident size from /proc, the main thread's own processor time, and an
// event loop run until a condition holds, a folder's JPEGs. Header only, over Qt Core, so any bench program can use it
// whatever libraries it links.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

// The middle sample (the upper one of an even count); 0 without samples.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double worst(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The sample at fraction `p` (0…1) of the sorted samples, rounded to the nearest rank; 0 without samples.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

inline double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

template <typename F>
double timeMs(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return msSince(t);
}

// A kilobyte field of /proc/self/status ("VmRSS:", "VmHWM:"); 0 where it cannot be read.
inline long statusKilobytes(const char* key) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

inline qint64 threadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Runs the event loop until `done` holds (the background hops land through it), waiting at most `waitMs`
// for each turn; gives up after `limitMs` when that is positive. False when it gave up.
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 0, int waitMs = 5) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (limitMs > 0 && t.elapsed() >= limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, waitMs);
    }
    return true;
}

// The folder's JPEGs by name as full paths, the first `limit` of them when that is not negative.
inline QStringList jpegsIn(const QString& folder, int limit = -1) {
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        if (limit >= 0 && files.size() >= limit) break;
        files << dir.filePath(name);
    }
    return files;
}

// Ticks a timer on the main thread while the loop runs: the longest gap between two turns is how long the
// window could not answer. Beside it, the main thread's own processor time within that gap and the most it
// used between any two ticks: a gap much longer than those was spent waiting for a core (other threads,
// other programs), not working.
class StallMeter {
public:
    // With FirstGap::counted the gap from start() to the first tick counts (work done right after start()
    // is seen); with FirstGap::skipped the meter only measures between its own ticks.
    enum class FirstGap { counted, skipped };
    explicit StallMeter(int intervalMs = 1, FirstGap first = FirstGap::counted) : first_(first) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
    }
    void start() {
        clock_.restart();
        last_ = first_ == FirstGap::counted ? 0 : -1;
        lastCpu_ = threadCpuNanoseconds();
        longest_ = longestEnd_ = longestCpu_ = busiest_ = 0;
        timer_.start();
    }
    // Stops ticking; with `countLastGap` the time since the last tick counts as one more gap.
    void stop(bool countLastGap = false) {
        if (countLastGap) tick();
        timer_.stop();
    }
    double longestMs() const { return double(longest_) / 1e6; }
    // When the longest gap ended, ms from start().
    double longestEndMs() const { return double(longestEnd_) / 1e6; }
    double busyInLongestMs() const { return double(longestCpu_) / 1e6; }
    double busiestMs() const { return double(busiest_) / 1e6; }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 cpu = threadCpuNanoseconds();
        if (last_ >= 0) {
            if (now - last_ > longest_) {
                longest_ = now - last_;
                longestEnd_ = now;
                longestCpu_ = cpu - lastCpu_;
            }
            busiest_ = std::max(busiest_, cpu - lastCpu_);
        }
        last_ = now;
        lastCpu_ = cpu;
    }
    FirstGap first_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 lastCpu_ = 0;
    qint64 longest_ = 0;
    qint64 longestEnd_ = 0;
    qint64 longestCpu_ = 0;
    qint64 busiest_ = 0;
};

// BENCH_RUNS repetitions of a paired measure, 5 when it is not set.
inline int runs() {
    return std::max(1, qEnvironmentVariableIntValue("BENCH_RUNS") ? qEnvironmentVariableIntValue("BENCH_RUNS") : 5);
}

// Ours and the floor, run in turn, so that a loaded machine weighs on both alike: the two medians in ms.
template <typename F, typename G>
std::pair<double, double> pairedMedianMs(F&& ours, G&& floor) {
    std::vector<double> a, b;
    for (int i = 0; i < runs(); ++i) {
        QElapsedTimer clock;
        clock.start();
        ours();
        a.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        floor();
        b.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return {median(a), median(b)};
}

}  // namespace bench
