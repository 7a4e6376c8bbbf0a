// The virtual-memory summary: its derived figures and texts, the kernel figures read from fixture
// procfs and sysfs roots, the sparse-disk scan under a fixture mount root, and the merge with the
// memory member's status.
#include "KestKit/System/KestSuiteTelemetryBus.h"
#include "SuiteTestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <unistd.h>
#include <clocale>
#include <limits>

namespace {

const QDateTime now = SuiteTest::at("2025-03-01T09:30:00Z");
// Decimal gigabytes, as in the texts under test. The kernel's kB are 1024 bytes, so the two units
// must not be mixed.
constexpr qint64 GB = 1'000'000'000;
constexpr qint64 maxI64 = std::numeric_limits<qint64>::max();

void writeRaw(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

TEST(KestVirtualMemorySummary, DerivedFiguresAndTexts) {
    struct Row {
        const char* what;
        KestVirtualMemorySummary s;
        QString usage, token, badge;
        double virtualPercent, swapPercent;
    };
    // Fills an empty summary in place, so each row names only the fields that matter to it and the
    // rest keep their defaults.
    auto make = [](auto&& fill) {
        KestVirtualMemorySummary s;
        fill(s);
        return s;
    };
    // Usage is used / capacity. For pool and swap that is 3 + 0.5 GB of 64 + 1 GB, about 5.4 %.
    // Swap used above its total raises the capacity to the used amount, and a RAM disk counts as
    // fully used. With nothing used the token shows the ready capacity instead: 12 + 1 gives
    // "13G". Small gigabyte tokens keep one decimal ("3.5G"), 13 and 150 have none. Sums stop at
    // the largest qint64, and a negative swap total gives 0 percent.
    const Row rows[] = {
        {"nothing", {}, "0 B", "0G", "", 0, 0},
        {"swap ready, none used", make([](auto& s) { s.swapTotalBytes = 2 * GB; }), "0 B / 2.00 GB", "2.0G",
         "Swap 0 B / 2.00 GB", 0, 0},
        {"pool and swap", make([](auto& s) {
             s.activeDiskPoolCount = 1;
             s.diskPoolVirtualBytes = 64 * GB;
             s.diskPoolActualDiskBytes = 3 * GB;
             s.swapUsedBytes = GB / 2;
             s.swapTotalBytes = GB;
         }),
         "3.50 GB / 65.00 GB", "3.5G", "Pool 64.00 GB + Swap 500.0 MB", 3.5 / 65 * 100, 50},
        {"250 MB used", make([](auto& s) { s.swapUsedBytes = s.swapTotalBytes = 250'000'000; }), "250.0 MB / 250.0 MB",
         "250M", "Swap 250.0 MB", 100, 100},
        {"150 GB used", make([](auto& s) { s.swapUsedBytes = s.swapTotalBytes = 150 * GB; }), "150.00 GB / 150.00 GB",
         "150G", "Swap 150.00 GB", 100, 100},
        {"swap used above its total", make([](auto& s) {
             s.swapUsedBytes = 4 * GB;
             s.swapTotalBytes = 2 * GB;
         }),
         "4.00 GB / 4.00 GB", "4.0G", "Swap 4.00 GB", 100, 100},
        {"RAM disk alone", make([](auto& s) {
             s.mountedRAMDiskCount = 1;
             s.ramDiskTotalBytes = 2 * GB;
         }),
         "2.00 GB / 2.00 GB", "2.0G", "RAMDisk 2.00 GB", 100, 0},
        {"ready capacity of 12 GB", make([](auto& s) {
             s.mountedSparseDiskCount = 1;
             s.sparseDiskVirtualBytes = 12 * GB;
             s.swapTotalBytes = GB;
         }),
         "0 B / 13.00 GB", "13G", "vDisk 12.00 GB", 0, 0},
        {"amounts that overflow saturate", make([](auto& s) {
             s.activeDiskPoolCount = 1;
             s.diskPoolVirtualBytes = maxI64;
             s.diskPoolActualDiskBytes = maxI64;
             s.swapUsedBytes = maxI64;
             s.swapTotalBytes = -5;
         }),
         "9223372.04 TB / 9223372.04 TB", "9223372037G", "Pool 9223372.04 TB + Swap 9223372.04 TB", 100, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.s.virtualSpaceUsageText(), row.usage) << row.what;
        EXPECT_EQ(row.s.compactVirtualUsedToken(), row.token) << row.what;
        EXPECT_EQ(row.s.compactBadgeText(), row.badge) << row.what;
        // A tolerance is needed because values such as 3.5 / 65 * 100 are not exact in a double.
        EXPECT_NEAR(row.s.virtualUsedPercent(), row.virtualPercent, 1e-9) << row.what;
        EXPECT_NEAR(row.s.swapUsedPercent(), row.swapPercent, 1e-9) << row.what;
    }

    const KestVirtualMemorySummary empty;
    EXPECT_FALSE(empty.isSwapActive() || empty.isAnyVirtualMemoryActive() ||
                 empty.isKestMemoryVirtualExpansionActive());
    EXPECT_EQ(empty.physicalUsedPercent(), 0);
    KestVirtualMemorySummary swapReady;
    swapReady.swapTotalBytes = 2 * GB;
    // Swap that is set up but unused makes swap active, yet does not count as virtual memory in
    // use.
    EXPECT_TRUE(swapReady.isSwapActive());
    EXPECT_FALSE(swapReady.isAnyVirtualMemoryActive());
    KestVirtualMemorySummary overfull;
    overfull.physicalTotalBytes = 8 * GB;
    overfull.physicalUsedBytes = 9 * GB;
    // The percentage is kept within 0 to 100: 9 of 8 GB would be 112.5, and the negative amount
    // below gives 0.
    EXPECT_EQ(overfull.physicalUsedPercent(), 100);
    overfull.physicalUsedBytes = -1;
    EXPECT_EQ(overfull.physicalUsedPercent(), 0);
    // The capacity rests on the totals, so the impossible used amount of -1 does not disturb it.
    // With no swap or disks it equals the physical size.
    EXPECT_EQ(overfull.totalEffectiveMemoryCapacityBytes(), 8 * GB);
}

TEST(KestVirtualMemorySummary, TextsIgnoreTheUsersLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name must be copied before the next setlocale call, which may overwrite the string the
    // pointer refers to.
    const std::string saved = previous ? previous : "C";
    // German writes a decimal comma, so a formatter that followed the C locale would give "3,5G".
    // If that locale is not installed the call changes nothing, and the checks below still hold.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    KestVirtualMemorySummary s;
    s.swapUsedBytes = s.swapTotalBytes = 3'500'000'000;
    EXPECT_EQ(s.compactVirtualUsedToken(), QStringLiteral("3.5G"));
    EXPECT_EQ(s.virtualSpaceUsageText(), QStringLiteral("3.50 GB / 3.50 GB"));
    // The locale belongs to the whole process, so it has to be put back for the tests that run
    // later.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(KestKernelMemory, ParsersTakeWhatTheyKnow) {
    // Unknown lines, a value that is no number and the cut-off last line are passed over without
    // spoiling the rest. Amounts are scaled by 1024: 16000000 kB become 16384000000 bytes.
    const auto info = KestKernelMemory::parseMeminfo(
        "MemTotal:       16000000 kB\nMemFree: 100 kB\nMemAvailable:   4000000 kB\n"
        "Zswap:  2048 kB\nFutureLine: x\nHugePages_Total: 0\nMemAvail");
    EXPECT_EQ(info.memTotalBytes, 16'384'000'000);
    EXPECT_EQ(info.memAvailableBytes, 4'096'000'000);
    EXPECT_EQ(info.zswapBytes, 2048 * 1024);
    EXPECT_FALSE(KestKernelMemory::parseMeminfo("MemTotal: 12").memTotalBytes);  // cut before its unit
    // Multiplying this by 1024 would overflow, so the result stops at the largest amount.
    EXPECT_EQ(KestKernelMemory::parseMeminfo("MemTotal: 9223372036854775807 kB").memTotalBytes, maxI64);

    // The kernel writes a space in a path as the octal escape \040, which has to be decoded. The
    // garbage line and the row whose size is "x" are skipped, leaving two devices of the four
    // lines.
    const auto swaps = KestKernelMemory::parseSwaps(
        "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n/dev/dm-1 partition 1000 10 -2\n/swap\\040file file 2000 0 "
        "-3\n"
        "garbage line\n/dev/zram0 partition x 1 100\n");
    ASSERT_TRUE(swaps);
    ASSERT_EQ(swaps->size(), 2);
    EXPECT_EQ(swaps->at(1).path, QStringLiteral("/swap file"));
    EXPECT_EQ(swaps->at(0).sizeBytes, 1000 * 1024);
    // Without the header line the text is not taken for the table, and the result is empty. That
    // is different from a table that lists no devices.
    EXPECT_FALSE(KestKernelMemory::parseSwaps("not the table\n"));

    EXPECT_EQ(
        KestKernelMemory::parsePressureSomeAvg10("some avg10=12.50 avg60=1.00 avg300=0.00 total=9\nfull avg10=99.00"),
        12.5);
    // Only the "some" line counts; a "full" line alone gives no figure.
    EXPECT_FALSE(KestKernelMemory::parsePressureSomeAvg10("full avg10=3.00"));
    struct Level {
        std::optional<double> avg10;
        int level;
        const char* word;
    };
    // Each threshold belongs to the higher level: 9.99 is still 1, exactly 10 is 2 and exactly 40
    // is 4. A missing figure counts as normal.
    for (const Level& row : {Level{std::nullopt, 1, "normal"},
                             {0, 1, "normal"},
                             {9.99, 1, "normal"},
                             {10, 2, "warning"},
                             {39.9, 2, "warning"},
                             {40, 4, "critical"}}) {
        EXPECT_EQ(KestKernelMemory::pressureLevelFromAvg10(row.avg10), row.level);
        EXPECT_EQ(KestKernelMemory::pressureWord(row.level), QLatin1String(row.word));
    }
    // The levels computed above are 1, 2 and 4, but numbers between and below them get a word as
    // well.
    EXPECT_EQ(KestKernelMemory::pressureWord(0), QStringLiteral("normal"));
    EXPECT_EQ(KestKernelMemory::pressureWord(3), QStringLiteral("warning"));

    // Used is the total minus what is available, held between 0 and the total: 100 - 130 gives 0.
    // If the available amount is unknown, used is reported as 0.
    EXPECT_EQ(KestKernelMemory::physicalUsed(100, 30), 70);
    EXPECT_EQ(KestKernelMemory::physicalUsed(100, 130), 0);
    EXPECT_EQ(KestKernelMemory::physicalUsed(100, -5), 100);  // used never above the total
    EXPECT_EQ(KestKernelMemory::physicalUsed(100, std::nullopt), 0);
}

namespace {

// Stands in for the machine's own folders. dir has to be declared first, because proc and sys are
// built from it, and it deletes the tree when the struct goes away, so it must outlive the reads.
struct Roots {
    QTemporaryDir dir;
    QString proc = dir.filePath(QStringLiteral("proc"));
    QString sys = dir.filePath(QStringLiteral("sys"));
    // The paths are only named here, not created; a test writes the files it needs, and what it
    // leaves out is a missing file to the reader.
    KestMemorySources sources() const {
        KestMemorySources s;
        s.procRoot = proc;
        s.sysRoot = sys;
        s.mountRoot = dir.filePath(QStringLiteral("media"));
        s.cacheFolder = dir.filePath(QStringLiteral("cache"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        // No volume has a capacity by default, so a test that wants mounted disks must supply its
        // own function.
        s.volumeCapacity = [](const QString&) { return std::optional<KestVolumeCapacity>(); };
        return s;
    }
};

}  // namespace

TEST(KestKernelMemory, FiguresFromFixtureRoots) {
    Roots roots;
    writeRaw(roots.proc + "/meminfo", "MemTotal: 8000000 kB\nMemAvailable: 2000000 kB\nZswap: 1000 kB\n");
    // The two swap devices take different ways to their encryption state: dm-0 leads straight to
    // its folder in sysfs, while cryptswap has to be found by the name stored under dm-3.
    writeRaw(roots.proc + "/swaps",
             "Filename Type Size Used Priority\n/dev/dm-0 partition 4000 1000 -2\n"
             "/dev/mapper/cryptswap partition 1000 0 -3\n");
    writeRaw(roots.proc + "/pressure/memory", "some avg10=45.00 avg60=0 avg300=0 total=0\n");
    writeRaw(roots.sys + "/block/zram0/mm_stat", "4096 1024 8192 0 8192 0 0 0 0\n");
    // A line too short to hold the figure adds nothing and does not spoil zram0's share.
    writeRaw(roots.sys + "/block/zram1/mm_stat", "truncated\n");
    // Swap counts as encrypted through the CRYPT- prefix of the device's uuid, whether LUKS or
    // plain.
    writeRaw(roots.sys + "/block/dm-0/dm/uuid", "CRYPT-LUKS2-abc-swap\n");
    writeRaw(roots.sys + "/block/dm-3/dm/name", "cryptswap\n");
    writeRaw(roots.sys + "/block/dm-3/dm/uuid", "CRYPT-PLAIN-cryptswap\n");

    KestKernelMemory::Figures figures = KestKernelMemory::read(roots.sources());
    EXPECT_EQ(figures.physicalTotalBytes, 8'192'000'000);
    EXPECT_EQ(figures.physicalUsedBytes, 8'192'000'000 - 2'048'000'000);
    // Zswap and zram are added up: 1024000 + 8192 bytes. Of zram0's line the 8192 counts, not the
    // 4096 or the 1024 before it.
    EXPECT_EQ(figures.compressedBytes, 1000 * 1024 + 8192);
    // The sizes of both devices, 4000 and 1000 kB, are added.
    EXPECT_EQ(figures.swapTotalBytes, 5000 * 1024);
    EXPECT_EQ(figures.swapUsedBytes, 1000 * 1024);
    EXPECT_TRUE(figures.swapEncrypted);
    // An avg10 of 45 lies above the critical threshold of 40.
    EXPECT_EQ(figures.pressureLevel, QStringLiteral("critical"));

    // One plain device makes swap unencrypted; no PSI is normal; no zram, no Zswap, no compression.
    writeRaw(roots.proc + "/swaps",
             "Filename Type Size Used Priority\n/dev/dm-0 partition 4000 1000 -2\n/dev/sda3 partition 10 0 -4\n");
    QFile::remove(roots.proc + "/pressure/memory");
    // The folder of zram1 stays behind with its truncated line, so the zero expected below also
    // shows that this line adds nothing.
    QDir(roots.sys + "/block/zram0").removeRecursively();
    writeRaw(roots.proc + "/meminfo", "MemTotal: 8000000 kB\nMemAvailable: 2000000 kB\n");
    figures = KestKernelMemory::read(roots.sources());
    // dm-0 is still encrypted, but the plain partition next to it is enough to turn the flag off,
    // though nothing on it is used.
    EXPECT_FALSE(figures.swapEncrypted);
    EXPECT_EQ(figures.pressureLevel, QStringLiteral("normal"));
    EXPECT_EQ(figures.compressedBytes, 0);

    // No swap devices at all; then no swaps file: no swap either way.
    writeRaw(roots.proc + "/swaps", "Filename Type Size Used Priority\n");
    figures = KestKernelMemory::read(roots.sources());
    EXPECT_EQ(figures.swapTotalBytes, 0);
    QFile::remove(roots.proc + "/swaps");
    writeRaw(roots.proc + "/meminfo", "MemTotal: 8000000 kB\n");  // no MemAvailable: used unknown
    figures = KestKernelMemory::read(roots.sources());
    EXPECT_EQ(figures.swapTotalBytes, 0);
    // With no swap device there is none that is unencrypted, so the flag stays true.
    EXPECT_TRUE(figures.swapEncrypted);
    EXPECT_EQ(figures.physicalUsedBytes, 0);
    EXPECT_EQ(figures.physicalTotalBytes, 8'192'000'000);

    QFile::remove(roots.proc + "/meminfo");  // the machine's own size stands in
    // The fallback depends on the machine that runs the test, so only a positive size can be
    // expected.
    EXPECT_GT(KestKernelMemory::read(roots.sources()).physicalTotalBytes, 0);
}

TEST(KestKernelMemory, SparseDisksMountedUnderTheMountRoot) {
    Roots roots;
    KestMemorySources sources = roots.sources();
    const QString pools = sources.cacheFolder + "/KestMemory/Pools";
    const QString custom = roots.dir.filePath(QStringLiteral("custom pools"));
    // The extension is matched in either case. The hidden bundle also gets a volume and a capacity
    // below, so only its leading dot keeps it out.
    for (const char* bundle : {"Ten.sparsebundle", "Twenty.SPARSEBUNDLE", "Unmounted.sparsebundle", "Zero.sparsebundle",
                               "notes.txt", ".Hidden.sparsebundle"})
        QDir().mkpath(pools + "/" + bundle);
    QDir().mkpath(custom + "/Ten.sparsebundle");  // seen already under the default folder
    QDir().mkpath(custom + "/Extra.sparsebundle");
    // The configured path is padded with spaces and a newline, which must be trimmed, while the
    // space inside the folder's name must survive.
    writeRaw(sources.dataFolder + "/KestMemory/config.json",
             "{\"customPoolDirectory\": \"  " + QFile::encodeName(custom) + "\\n\"}");
    // A bundle counts as mounted when a volume of its name, without the extension, is found here.
    // "Unmounted" gets no folder.
    for (const char* volume : {"Ten", "Twenty", "Zero", "Extra", "Hidden"})
        QDir().mkpath(sources.mountRoot + "/" + volume);

    // Each pair is total and available bytes, so Ten has 10 - 4 = 6 GB used.
    const QMap<QString, KestVolumeCapacity> capacities{{"Ten", {10 * GB, 4 * GB}},
                                                       {"Twenty", {20 * GB, 25 * GB}},
                                                       {"Zero", {0, 0}},
                                                       {"Extra", {maxI64, 0}},
                                                       {"Hidden", {GB, 0}}};
    // Stands in for asking the file system, since folders made by the test are not real mounts. A
    // name that is not in the table answers as no mounted volume.
    sources.volumeCapacity = [&](const QString& path) -> std::optional<KestVolumeCapacity> {
        const QString name = QFileInfo(path).fileName();
        if (!capacities.contains(name)) return std::nullopt;
        return capacities.value(name);
    };
    const KestKernelMemory::SparseDisks disks = KestKernelMemory::scanSparseDisks(sources);
    // Ten, Twenty and Extra. Ten lies in both pool folders but is counted once, and Zero drops out
    // because its volume has no size.
    EXPECT_EQ(disks.count, 3);
    EXPECT_EQ(disks.totalBytes, maxI64);  // 30 GB + the largest amount: saturated
    EXPECT_EQ(disks.usedBytes, maxI64);
    QStringList names = disks.names;
    // Sorted in a copy, so the test does not rely on the order in which the scan finds the
    // bundles.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Extra", "Ten", "Twenty"}));

    // A custom folder of spaces only, or a config that is no object, adds nothing.
    writeRaw(sources.dataFolder + "/KestMemory/config.json", "{\"customPoolDirectory\": \"   \"}");
    EXPECT_EQ(KestKernelMemory::scanSparseDisks(sources).count, 2);
    // The array holds the right path, so the only reason to ignore it is that the top level is no
    // object.
    writeRaw(sources.dataFolder + "/KestMemory/config.json", "[\"" + QFile::encodeName(custom) + "\"]");
    const KestKernelMemory::SparseDisks defaults = KestKernelMemory::scanSparseDisks(sources);
    EXPECT_EQ(defaults.count, 2);
    EXPECT_EQ(defaults.totalBytes, 30 * GB);
    EXPECT_EQ(defaults.usedBytes, 6 * GB);  // Twenty has more available than its size: 0 used
}

// An ordinary folder would report the capacity of the file system around it, so it has to be
// refused; otherwise an unmounted disk would show the host's size.
TEST(KestKernelMemory, AFolderThatIsNoMountPointHasNoCapacity) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("Volume")));
    EXPECT_FALSE(KestMemorySources::mountedVolumeCapacity(dir.filePath(QStringLiteral("Volume"))));
    EXPECT_FALSE(KestMemorySources::mountedVolumeCapacity(dir.filePath(QStringLiteral("missing"))));
    // The root folder is a mount point on any machine, though its size varies, so only a positive
    // total is expected.
    const auto root = KestMemorySources::mountedVolumeCapacity(QStringLiteral("/"));
    ASSERT_TRUE(root);
    EXPECT_GT(root->totalBytes, 0);
}

TEST(KestSuiteTelemetryBus, SummaryMergesALiveMemoryMember) {
    Roots roots;
    writeRaw(roots.proc + "/meminfo", "MemTotal: 8000000 kB\nMemAvailable: 2000000 kB\n");
    // 4000000 kB are 4096000000 bytes, chosen to be larger than the 1 GB the member reports
    // further down; the 1000 kB used are smaller than its 2 GB.
    writeRaw(roots.proc + "/swaps", "Filename Type Size Used Priority\n/dev/sda3 partition 4000000 1000 -2\n");
    writeRaw(roots.proc + "/pressure/memory", "some avg10=0.00 avg60=0 avg300=0 total=0\n");
    KestMemorySources sources = roots.sources();
    const QString pools = sources.cacheFolder + "/KestMemory/Pools";
    QDir().mkpath(pools + "/Scratch.sparsebundle");
    QDir().mkpath(sources.mountRoot + "/Scratch");
    // Gives the same capacity for any path, so the number of disks depends only on the bundles
    // found.
    sources.volumeCapacity = [](const QString&) { return std::optional<KestVolumeCapacity>({10 * GB, 4 * GB}); };

    // The status travels through the file, so this test needs no session bus.
    KestSuiteNotifier offline(QDBusConnection(QStringLiteral("not-connected")));
    const KestSuiteTelemetryBus bus(roots.dir.filePath(QStringLiteral("telemetry")), offline, sources);

    // Not live: kernel figures, no swap files, the scan's sparse disk, nothing of the member's.
    KestVirtualMemorySummary summary = bus.readVirtualMemorySummary(now);
    EXPECT_FALSE(summary.isKestMemoryRunning);
    EXPECT_EQ(summary.physicalTotalBytes, 8'192'000'000);
    EXPECT_EQ(summary.swapTotalBytes, 4'096'000'000);
    // The count of swap files comes only from the member; the partition in the table does not add
    // to it.
    EXPECT_EQ(summary.swapFileCount, 0);
    EXPECT_EQ(summary.mountedSparseDiskCount, 1);
    // Derived from the volume as 10 GB total minus 4 GB available.
    EXPECT_EQ(summary.sparseDiskActualBytes, 6 * GB);
    EXPECT_EQ(summary.sparseDiskNames, QStringList{"Scratch"});

    KestMemoryLiveStatus live;
    // 18 seconds is still live. The same record read one second later is not, so the two reads
    // together fix the limit.
    live.timestamp = now.addSecs(-18);
    live.senderPID = qint32(::getpid());
    live.physicalUsedBytes = 0;         // the kernel's figure stands
    live.physicalTotalBytes = 16 * GB;  // the member's figure wins
    live.swapTotalBytes = GB;           // smaller than the kernel's: the kernel's stands
    live.swapUsedBytes = 2 * GB;        // larger: the member's
    live.swapFileCount = 3;
    live.pressureLevel = QStringLiteral("warning");
    live.activeDiskPoolCount = 1;
    live.diskPoolVirtualBytes = 64 * GB;
    live.diskPoolNames = {QStringLiteral("Pool A")};
    live.frozenAppCount = 2;
    live.frozenPIDs = {7, 8};
    bus.publishMemoryStatus(live, false);
    summary = bus.readVirtualMemorySummary(now);
    EXPECT_TRUE(summary.isKestMemoryRunning);
    EXPECT_EQ(summary.physicalTotalBytes, 16 * GB);
    // A reported 0 means the member has no figure, so total minus available from the kernel
    // stands, even though the total beside it is now the member's.
    EXPECT_EQ(summary.physicalUsedBytes, 8'192'000'000 - 2'048'000'000);
    // For swap, total and used are merged separately and the larger amount wins each time, so the
    // two can come from different sources.
    EXPECT_EQ(summary.swapTotalBytes, 4'096'000'000);
    EXPECT_EQ(summary.swapUsedBytes, 2 * GB);
    EXPECT_EQ(summary.swapFileCount, 3);
    // A live member's pressure word replaces the kernel's, which would be normal at an avg10 of 0.
    EXPECT_EQ(summary.pressureLevel, QStringLiteral("warning"));
    EXPECT_EQ(summary.diskPoolNames, QStringList{"Pool A"});
    EXPECT_EQ(summary.mountedSparseDiskCount, 0);  // the member's word, no scan
    EXPECT_EQ(summary.frozenPIDs, (QList<qint32>{7, 8}));

    // 19 s old: not live any more.
    summary = bus.readVirtualMemorySummary(now.addSecs(1));
    EXPECT_FALSE(summary.isKestMemoryRunning);
    // The file is still there, but once the record is too old nothing of it may linger in the
    // summary, and the pressure below is the kernel's again.
    EXPECT_EQ(summary.activeDiskPoolCount, 0);
    EXPECT_EQ(summary.frozenAppCount, 0);
    EXPECT_EQ(summary.pressureLevel, QStringLiteral("normal"));

    // Off the GUI thread, the same answer.
    EXPECT_EQ(bus.readVirtualMemorySummaryInBackground(now).result(), bus.readVirtualMemorySummary(now));
}
