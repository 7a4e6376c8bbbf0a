// The suite's sibling tools and commands beside their floors, in one run (median over interleaved rounds):
//   spawn    running /bin/true through the process runner beside a bare posix_spawn + waitpid    (bound 1.3×)
//   stream   1 GB from `head -c 1G /dev/zero` with tail capture beside `… | cat >/dev/null`     (bound 1.2×)
//            and the peak RSS growth across it (expected flat)
//   locate   a tool search over a 30-folder PATH beside the same access() calls                  (bound 1.5×)
//   command  enqueue then consumePendingCommand beside one atomic write and read of the bytes    (bound 1.2×)
//   signal   a posted suite notification to its handler on the session bus                      (bound 5 ms)
//   widgets  the main thread's CPU time of a window idling with the strip and the gauge card
//            beside the same window without them                                                (bound 1.1×)
// Usage: bench_suite_commands [rounds]   (bench/run_suite_commands.sh runs it under dbus-run-session)
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/Design/KestSuiteQuickActionsStrip.h"
#include "KestKit/Design/KestVirtualMemoryGaugeCard.h"
#include "KestKit/Scheduling/QtScheduler.h"
#include "KestKit/System/KestProcessRunner.h"
#include "KestKit/System/KestSuiteCommandBus.h"
#include "KestKit/Utilities/KestAtomicFile.h"
#include "support/BenchMeasures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

extern char** environ;

namespace {

size_t sink = 0;

struct Pair {
    const char* name;
    double bound;
    std::function<void()> ours, floor;
};

void measure(const Pair& pair, int rounds, int inner) {
    std::vector<double> ours, floors;
    for (int r = 0; r < rounds; ++r) {
        auto floorSample = [&] {
            floors.push_back(bench::timeMs([&] {
                                 for (int i = 0; i < inner; ++i)
                                     pair.floor();
                             }) /
                             inner);
        };
        auto ourSample = [&] {
            ours.push_back(bench::timeMs([&] {
                               for (int i = 0; i < inner; ++i)
                                   pair.ours();
                           }) /
                           inner);
        };
        if (r % 2) {
            ourSample();
            floorSample();
        } else {
            floorSample();
            ourSample();
        }
    }
    const double o = bench::median(ours), f = bench::median(floors);
    std::printf("%-8s ours %10.3f ms   floor %10.3f ms   ratio %.2f (bound %.1f) %s\n", pair.name, o, f, o / f,
                pair.bound, o / f <= pair.bound ? "ok" : "OVER");
}

void spawnAndWait(const char* program, char* const* argv) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return;
    int status = 0;
    waitpid(pid, &status, 0);
}

// The main thread's CPU time while a window with `qml` idles for `ms`, after it has settled.
double idleCpuMs(const QByteArray& qml, const QVariantMap& properties, int ms) {
    QQuickView view;
    view.engine()->addImportPath(kestQmlImportPath());
    view.setInitialProperties(properties);
    QTemporaryDir dir;
    QFile file(dir.filePath("scene.qml"));
    file.open(QIODevice::WriteOnly);
    file.write(qml);
    file.close();
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    view.resize(1000, 500);
    view.show();
    const auto idle = [](int forMs) {
        QEventLoop loop;
        QTimer::singleShot(forMs, &loop, &QEventLoop::quit);
        loop.exec();
    };
    idle(300);
    const qint64 start = bench::threadCpuNanoseconds();
    idle(ms);
    return double(bench::threadCpuNanoseconds() - start) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
    QTemporaryDir scratch;
    std::printf("suite commands, median of %d rounds\n", rounds);

    // spawn: 1,000 runs per sample side.
    char trueName[] = "/bin/true";
    char* trueArgv[] = {trueName, nullptr};
    KestProcessRunner::Options none;
    measure({"spawn", 1.3, [&] { sink += size_t(KestProcessRunner::run("/bin/true", none).exitCode); },
             [&] { spawnAndWait("/bin/true", trueArgv); }},
            rounds, 1000);

    // stream: 1 GB through the runner's tail capture beside the shell's pipe into cat.
    char shName[] = "/bin/sh", dashC[] = "-c", pipeLine[] = "head -c 1G /dev/zero | cat >/dev/null";
    char* shArgv[] = {shName, dashC, pipeLine, nullptr};
    KestProcessRunner::Options head;
    head.arguments = {"-c", "1G", "/dev/zero"};
    const long rssBefore = bench::statusKilobytes("VmHWM:");
    measure({"stream", 1.2, [&] { sink += size_t(KestProcessRunner::run("/usr/bin/head", head).stdoutBytes.size()); },
             [&] { spawnAndWait("/bin/sh", shArgv); }},
            std::min(rounds, 5), 1);
    std::printf("stream   peak RSS growth %ld KB\n", bench::statusKilobytes("VmHWM:") - rssBefore);

    // locate: 30 absolute folders on PATH, the tool in none of them.
    QStringList folders;
    for (int i = 0; i < 30; ++i) {
        folders << scratch.filePath(QStringLiteral("path%1").arg(i));
        QDir().mkpath(folders.last());
    }
    const QString path = folders.join(u':');
    QList<QByteArray> candidates;
    for (const QString& folder : QStringList{"/usr/local/bin", "/usr/bin", "/bin"} + folders)
        candidates << QFile::encodeName(folder + "/kestnothing-cli");
    measure(
        {"locate", 1.5, [&] { sink += KestBinaryLocator::locate("kestnothing-cli", {}, QString(), path).has_value(); },
         [&] {
             for (const QByteArray& c : candidates)
                 sink += size_t(::access(c.constData(), X_OK) == 0);
         }},
        rounds, 2000);

    // command: one envelope through the bus's file beside an atomic write and read of its bytes.
    KestSuiteNotifier notifier;
    QtScheduler scheduler;
    KestSuiteCommandBus bus(scratch.filePath("bus"), notifier, scheduler);
    const KestSuiteApp memory = KestSuiteApp::of(KestAppIdentity::kestMemory);
    const KestSuiteCommandEnvelope envelope =
        KestSuiteStatusContext::envelope(KestSuiteCommandKind::memoryThawAll, memory, memory);
    const QByteArray bytes = *envelope.toJson();
    const QDateTime now = envelope.timestamp;
    QDir().mkpath(scratch.filePath("floor"));
    const QString floorFile = scratch.filePath("floor/kestmemory-cmd.json");
    KestAtomicFile::Options private0600;
    private0600.creationMode = 0600;
    measure({"command", 1.2,
             [&] {
                 bus.enqueue(envelope);
                 sink += bus.consumePendingCommand(memory, now, 25).has_value();
             },
             [&] {
                 KestAtomicFile::write(floorFile, bytes, private0600);
                 QFile file(floorFile);
                 file.open(QIODevice::ReadOnly);
                 sink += size_t(file.readAll().size());
                 QFile::remove(floorFile);
             }},
            rounds, 200);

    // signal: post to handler on the session bus.
    if (notifier.isConnected()) {
        std::vector<double> latencies;
        QElapsedTimer clock;
        bool arrived = false;
        auto observation =
            notifier.observe("com.kestrolyn.suite.command.kestmemory", [&](const auto&) { arrived = true; });
        bench::pumpUntil([] { return false; }, 200);
        for (int i = 0; i < 50; ++i) {
            arrived = false;
            clock.start();
            notifier.post("com.kestrolyn.suite.command.kestmemory");
            bench::pumpUntil([&] { return arrived; }, 5000, 1);
            latencies.push_back(bench::msSince(clock));
        }
        const double m = bench::median(latencies);
        std::printf("signal   median %.3f ms, worst %.3f ms (bound 5 ms) %s\n", m, bench::worst(latencies),
                    m <= 5 ? "ok" : "OVER");
    } else {
        std::printf("signal   no session bus: run under dbus-run-session\n");
    }

    // widgets: idle CPU of a window with both widgets beside the same window without them.
    KestSuiteStatusContext context{&scheduler, &bus, KestSuiteDesktop::system(), {}};
    KestSuiteQuickActionsStrip strip(nullptr, context);
    strip.setReachable(
        {memory, KestSuiteApp::of(KestAppIdentity::kestReaper), KestSuiteApp::of(KestAppIdentity::kestSensors)});
    KestVirtualMemoryGaugeCard card(nullptr, context);
    card.setMemberPresence(true, true);
    const QVariantMap models{{"stripModel", QVariant::fromValue<QObject*>(&strip)},
                             {"cardModel", QVariant::fromValue<QObject*>(&card)}};
    const QByteArray with =
        "import QtQuick\nimport KestKit.Design\nRectangle { color: '#14182a'\n"
        " required property SuiteQuickActionsStripModel stripModel\n"
        " required property VirtualMemoryGaugeCardModel cardModel\n"
        " SuiteQuickActionsStrip { width: 1000; model: stripModel }\n"
        " VirtualMemoryGaugeCard { y: 60; width: 900; model: cardModel } }\n";
    const QByteArray without =
        "import QtQuick\nRectangle { color: '#14182a'\n required property var stripModel\n"
        " required property var cardModel }\n";
    std::vector<double> withCpu, withoutCpu;
    for (int r = 0; r < 3; ++r) {
        withoutCpu.push_back(idleCpuMs(without, models, 1000));
        withCpu.push_back(idleCpuMs(with, models, 1000));
    }
    const double w = bench::median(withCpu), wo = bench::median(withoutCpu);
    std::printf("widgets  idle CPU %.2f ms / s beside %.2f ms / s without them, ratio %.2f (bound 1.1) %s\n", w, wo,
                wo > 0 ? w / wo : 0.0, w <= wo * 1.1 ? "ok" : "OVER");
    std::printf("(sink %zu)\n", sink);
    scheduler.waitForDetached();
    return 0;
}
