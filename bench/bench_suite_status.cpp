// The suite's live status beside its floors, in one run (median per call over interleaved rounds):
//   summary    the virtual-memory summary without the disk scan (no pool folders) beside reading
//              /proc/meminfo, /proc/swaps and /proc/pressure/memory raw            (bound 2×)
//   summary*   the same beside raw reads of every file it touches (informative)
//   tiles      reading 53 fresh live tiles beside listing and reading the same files raw  (bound 1.5×)
//   publish    publishing a memory status beside the atomic write of the same bytes        (bound 1.2×)
// and two counts: the signal-0 calls of one fresh status read (expected 1), and the files opened by
// 600 frames of the memory pill and the offload banner with unchanged inputs (expected 0), as models
// and as their QML views rendered offscreen.
// Usage: bench_suite_status [rounds]   (bench/run_suite_status.sh runs it)
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/Design/KestOffloadProgressBanner.h"
#include "KestKit/Design/KestVirtualMemoryHeaderPill.h"
#include "KestKit/System/KestSuiteTelemetryBus.h"
#include "KestKit/Utilities/KestAtomicFile.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "support/BenchMeasures.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

// Counted calls: the program's own definitions stand in front of the C library's for every caller,
// the kit's libraries and Qt's included, and pass each call on.
static std::atomic<long> killCalls{0};
static std::atomic<long> openCalls{0};

extern "C" int kill(pid_t pid, int sig) {
    using Kill = int (*)(pid_t, int);
    static const Kill real = reinterpret_cast<Kill>(dlsym(RTLD_NEXT, "kill"));
    if (sig == 0) ++killCalls;
    return real(pid, sig);
}

#define COUNTED_OPEN(name)                                                              \
    extern "C" int name(const char* path, int flags, ...) {                             \
        using Open = int (*)(const char*, int, ...);                                    \
        static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, #name));       \
        ++openCalls;                                                                    \
        va_list args;                                                                   \
        va_start(args, flags);                                                          \
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0; \
        va_end(args);                                                                   \
        return real(path, flags, mode);                                                 \
    }
COUNTED_OPEN(open)
COUNTED_OPEN(open64)
#define COUNTED_OPENAT(name)                                                            \
    extern "C" int name(int dir, const char* path, int flags, ...) {                    \
        using Open = int (*)(int, const char*, int, ...);                               \
        static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, #name));       \
        ++openCalls;                                                                    \
        va_list args;                                                                   \
        va_start(args, flags);                                                          \
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0; \
        va_end(args);                                                                   \
        return real(dir, path, flags, mode);                                            \
    }
COUNTED_OPENAT(openat)
COUNTED_OPENAT(openat64)

namespace {

std::atomic<size_t> sink{0};  // keeps the results alive

void readRaw(const char* path) {
    char buffer[16384];
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        sink += size_t(got);
    ::close(fd);
}

void readFolderRaw(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        readRaw((folder + '/' + entry->d_name).constData());
    }
    ::closedir(dir);
}

struct Pair {
    const char* name;
    double bound;
    std::function<void()> ours, floor;
};

// Interleaved rounds, so a busy machine slows both sides alike; `inner` calls per sample.
void measure(const Pair& pair, int rounds, int inner) {
    std::vector<double> ours, floors;
    // The order alternates too: a write's flush may wait on the journal commit of the write before it.
    for (int r = 0; r < rounds; ++r) {
        auto floorSample = [&] {
            floors.push_back(bench::timeMs([&] {
                                 for (int i = 0; i < inner; ++i)
                                     pair.floor();
                             }) *
                             1000 / inner);
        };
        auto ourSample = [&] {
            ours.push_back(bench::timeMs([&] {
                               for (int i = 0; i < inner; ++i)
                                   pair.ours();
                           }) *
                           1000 / inner);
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
    if (pair.bound <= 0)
        std::printf("%-8s ours %8.1f us   floor %8.1f us   ratio %.2f (informative)\n", pair.name, o, f, o / f);
    else
        std::printf("%-8s ours %8.1f us   floor %8.1f us   ratio %.2f (bound %.1f) %s\n", pair.name, o, f, o / f,
                    pair.bound, o / f <= pair.bound ? "ok" : "OVER");
}

KestMemoryLiveStatus memoryStatus() {
    KestMemoryLiveStatus s;
    s.timestamp = QDateTime::currentDateTimeUtc();
    s.senderPID = qint32(::getpid());
    s.physicalTotalBytes = 17'179'869'184;
    s.physicalUsedBytes = 9'000'000'000;
    s.pressureLevel = QStringLiteral("normal");
    s.diskPoolNames = {QStringLiteral("Pool A"), QStringLiteral("Pool B")};
    s.activeDiskPoolCount = 2;
    s.diskPoolVirtualBytes = 64'000'000'000;
    s.frozenPIDs = {4101, 4102, 4103};
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 31;
    QTemporaryDir scratch;

    KestMemorySources sources = KestMemorySources::system();
    sources.cacheFolder = scratch.filePath(QStringLiteral("cache"));  // no pool folders: no disk scan
    sources.dataFolder = scratch.filePath(QStringLiteral("data"));
    KestSuiteNotifier offline(QDBusConnection(QStringLiteral("none")));
    const KestSuiteTelemetryBus bus(scratch.filePath(QStringLiteral("telemetry")), offline, sources);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const KestSuiteApp member : KestSuiteApp::allCases())
        bus.publishLiveTile(KestLiveActivityTile::make(member, now, qint32(::getpid()), "Title", "Başlık", "42 %",
                                                       QStringLiteral("of 100"), 0.42, {},
                                                       KestLiveActivityTile::Tone::active, member.index() % 5),
                            false);
    const QByteArray tileFolder = QFile::encodeName(bus.tilesDirectory());
    const KestMemoryLiveStatus status = memoryStatus();
    const QByteArray statusBytes = KestJSONWriter::compact(*status.toJson());
    const QString floorFile = scratch.filePath(QStringLiteral("floor/kestmemory-live.json"));
    QDir().mkpath(scratch.filePath(QStringLiteral("floor")));
    KestAtomicFile::Options private0600;
    private0600.creationMode = 0600;

    std::printf("suite status, median of %d rounds\n", rounds);
    measure({"summary", 2.0, [&] { sink += size_t(bus.readVirtualMemorySummary(now).physicalTotalBytes); },
             [] {
                 readRaw("/proc/meminfo");
                 readRaw("/proc/swaps");
                 readRaw("/proc/pressure/memory");
             }},
            rounds, 50);
    // The same, beside every file the summary touches read raw: the zram devices D58 adds, the
    // member's status file and the pool folders (absent here), so the bound above can be read apart
    // into what the kernel files cost and what the reader adds.
    const QByteArray memberFile = QFile::encodeName(bus.baseDirectory() + QStringLiteral("/kestmemory-live.json"));
    const QByteArray poolFolder = QFile::encodeName(sources.cacheFolder + QStringLiteral("/KestMemory/Pools"));
    const QByteArray configFile = QFile::encodeName(sources.dataFolder + QStringLiteral("/KestMemory/config.json"));
    measure({"summary*", 0, [&] { sink += size_t(bus.readVirtualMemorySummary(now).physicalTotalBytes); },
             [&] {
                 readRaw("/proc/meminfo");
                 readRaw("/proc/swaps");
                 readRaw("/proc/pressure/memory");
                 if (DIR* block = ::opendir("/sys/block")) {
                     while (const dirent* entry = ::readdir(block))
                         if (std::strncmp(entry->d_name, "zram", 4) == 0)
                             readRaw((QByteArray("/sys/block/") + entry->d_name + "/mm_stat").constData());
                     ::closedir(block);
                 }
                 readRaw(memberFile.constData());
                 readRaw(configFile.constData());
                 struct stat info {};
                 sink += size_t(::stat(poolFolder.constData(), &info));
             }},
            rounds, 50);
    measure(
        {"tiles", 1.5, [&] { sink += size_t(bus.readLiveTiles(now, 60).size()); }, [&] { readFolderRaw(tileFolder); }},
        rounds, 20);
    measure({"publish", 1.2, [&] { bus.publishMemoryStatus(status, false); },
             [&] { KestAtomicFile::write(floorFile, statusBytes, private0600); }},
            rounds, 20);

    // One fresh read: its age passes, so exactly one liveness probe.
    bus.publishMemoryStatus(memoryStatus(), false);
    killCalls = 0;
    const bool fresh = bus.readMemoryStatus(QDateTime::currentDateTimeUtc(), 60).has_value();
    std::printf("signal-0 calls for one fresh status read: %ld (fresh: %s)\n", killCalls.load(), fresh ? "yes" : "no");

    // 600 frames with unchanged inputs: the host hands the same values again and the view reads everything.
    KestVirtualMemoryHeaderPill pill(nullptr, [] { return QFuture<bool>(); });
    KestOffloadProgressBanner banner;
    const KestVirtualMemorySummary summary = bus.readVirtualMemorySummary(now);
    const KestMemoryOffloadLiveProgress progress =
        KestMemoryOffloadLiveProgress::make(now, true, false, 2, 4, 0.42, "Freezing idle apps", "Pasifler donduruluyor",
                                            "3 apps", "", 1'200'000'000, 4'000'000'000, {}, "warning");
    pill.setSummary(summary);
    banner.setProgress(progress);
    openCalls = 0;
    for (int frame = 0; frame < 600; ++frame) {
        pill.setSummary(summary);
        banner.setProgress(progress);
        sink += size_t(pill.title().size() + pill.symbolGlyph().size() + banner.steps().size() +
                       banner.percentText().size());
    }
    std::printf("files opened by 600 model frames: %ld\n", openCalls.load());

    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    kestRegisterDesignQmlModule();
    QQuickView view;
    view.engine()->addImportPath(kestQmlImportPath());
    view.setInitialProperties({{QStringLiteral("pillModel"), QVariant::fromValue(&pill)},
                               {QStringLiteral("bannerModel"), QVariant::fromValue(&banner)}});
    const QByteArray qml = R"(
import QtQuick
import KestKit.Design
Rectangle {
    required property VirtualMemoryHeaderPillModel pillModel
    required property OffloadProgressBannerModel bannerModel
    width: 480; height: 260; color: "#14182a"
    VirtualMemoryHeaderPill { x: 12; y: 12; model: pillModel }
    OffloadProgressBanner { x: 12; y: 60; width: 456; model: bannerModel }
}
)";
    const QString scene = scratch.filePath(QStringLiteral("Scene.qml"));
    QFile sceneFile(scene);
    if (sceneFile.open(QIODevice::WriteOnly)) sceneFile.write(qml);
    sceneFile.close();
    view.setSource(QUrl::fromLocalFile(scene));
    view.show();
    bench::pumpUntil([&] { return view.isExposed(); }, 5000);
    for (int warm = 0; warm < 5; ++warm)
        sink += size_t(view.grabWindow().width());  // fonts and glyphs load here
    openCalls = 0;
    for (int frame = 0; frame < 600; ++frame) {
        pill.setSummary(summary);
        banner.setProgress(progress);
        sink += size_t(view.grabWindow().width());
    }
    std::printf("files opened by 600 rendered frames: %ld%s\n", openCalls.load(),
                view.status() == QQuickView::Ready ? "" : " (scene did not load)");
    return 0;
}
