// The telemetry bus on a private folder: publishing and reading back, the private modes, what a
// reader refuses (empty, oversized, FIFO, link, bad UTF-8, stale), tiles and their order, clearing,
// the dock-drop rule, and the two notifications on the session bus reaching this very process.
#include "KestKit/System/KestSuiteTelemetryBus.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "SuiteTestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <cmath>

namespace {

// The tests pass this fixed time to the reads, so freshness does not depend on the machine's
// clock.
const QDateTime now = SuiteTest::at("2025-03-01T09:30:00Z");
const qint32 self = qint32(::getpid());
constexpr KestSuiteApp memoryMember = KestSuiteApp::of(KestAppIdentity::kestMemory);
using Tone = KestLiveActivityTile::Tone;

// lstat reports on a link itself, not on its target. The mask keeps the permission bits together
// with setuid, setgid and sticky, so an unexpected special bit fails a comparison too. If lstat
// fails, the zeroed struct gives mode 0, which matches none of the expected modes.
unsigned modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders and replaces the old content, which lets a test plant bytes the bus
// itself would not write. ASSERT_TRUE needs a function returning void, and it leaves only this
// helper, not the calling test.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

KestSensorsLiveStatus sensors(double cpu = 12.5) {
    KestSensorsLiveStatus s;
    s.timestamp = now;
    s.senderPID = self;
    s.cpuTotalPercent = cpu;
    s.thermalState = QStringLiteral("nominal");
    return s;
}

KestFaderLiveStatus fader(double master = 0.5) {
    return KestFaderLiveStatus::make(now, self, master, "Speakers", {});
}

// secondsAgo dates the tile back from the fixed time: 4 gives one stamped 09:29:56. The member
// lookup is dereferenced unchecked, so the member must be one the suite knows.
KestLiveActivityTile tile(KestAppIdentity::Case member, qint64 priority, int secondsAgo) {
    return KestLiveActivityTile::make(*KestSuiteApp::member(member), now.addSecs(-secondsAgo), self, "T", "T", "1", {},
                                      {}, {}, Tone::active, priority);
}

// The order of the members matters: base is built from root, and bus from base and notifier. They
// are destroyed in reverse, so the bus goes before its notifier and the folder goes last. Each
// test gets a new fixture and with it a new folder.
struct KestSuiteTelemetryBusFiles : ::testing::Test {
    QTemporaryDir root;
    // Only root exists at the start. The two levels below it are left for the bus to create, so
    // the tests can check when that happens and with which modes.
    QString base = root.filePath(QStringLiteral("Kestrolyn/SuiteTelemetry"));
    KestSuiteNotifier notifier;
    KestSuiteTelemetryBus bus{base, notifier};
};

}  // namespace

// Reading and clearing must work without the folder and must not create it.
TEST_F(KestSuiteTelemetryBusFiles, ReadingBeforeAnyPublishFindsNothingAndCreatesNothing) {
    EXPECT_FALSE(bus.readMemoryStatus(now, 60));
    EXPECT_FALSE(bus.readSensorsStatus(now, 60));
    EXPECT_FALSE(bus.readTodoStatus(now, 60));
    EXPECT_TRUE(bus.readLiveTiles(now, 60).isEmpty());
    bus.clearStatus(memoryMember);
    bus.clearLiveTile(memoryMember);
    // Looking for the upper of the two levels shows that neither was made.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("Kestrolyn"))));
}

TEST_F(KestSuiteTelemetryBusFiles, PublishedStatusReadsBackFromAPrivateFile) {
    bus.publishSensorsStatus(sensors());
    const QString file = base + QStringLiteral("/kestsensors-live.json");
    // The upper folder is checked as well: the bus must make both levels private, not just the one
    // that holds the files.
    EXPECT_EQ(modeOf(root.filePath(QStringLiteral("Kestrolyn"))), 0700u);
    EXPECT_EQ(modeOf(base), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    const QByteArray bytes = contents(file);
    // The text is compact. This check works only because no value in the sensors record contains a
    // space.
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(' '));
    EXPECT_TRUE(bytes.contains("\"timestamp\":\"2025-03-01T09:30:00Z\""));
    EXPECT_EQ(bus.readSensorsStatus(now, 5), sensors());
    // The record is 6 seconds old against a limit of 5. Staleness is judged by the record's
    // timestamp and the time passed in, and reading does not delete the file.
    EXPECT_FALSE(bus.readSensorsStatus(now.addSecs(6), 5));  // stale: the file stays
    EXPECT_TRUE(QFile::exists(file));
    bus.clearStatus(KestSuiteApp::of(KestAppIdentity::kestSensors));
    EXPECT_FALSE(QFile::exists(file));

    // The status of each member lands in its own file.
    bus.publishFaderStatus(fader(), false);
    // The last argument of these publish calls says whether to post a notification; false writes
    // the file only.
    bus.publishPomodoroStatus(KestPomodoroLiveStatus::make(now, self, true, false, "pomodoro25", 300, 1500, "", {}, {},
                                                           {}, false, 0, 0, false, false, 80, 1, 2, 60, false),
                              false);
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/kestfader-live.json")));
    EXPECT_DOUBLE_EQ(bus.readPomodoroStatus(now, 5)->progress(), 0.8);
    // A member without a status file clears nothing.
    bus.clearStatus(KestSuiteApp::of(KestAppIdentity::kestGrid));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/kestpomodoro-live.json")));
}

TEST_F(KestSuiteTelemetryBusFiles, ANonFiniteRecordLeavesTheOldFileByteForByte) {
    // The old volume of 0.25 differs from the 0.5 that fader() gives by default, so a rewrite of
    // the file would show up in the comparison.
    bus.publishFaderStatus(fader(0.25), false);
    const QString file = base + QStringLiteral("/kestfader-live.json");
    const QByteArray before = contents(file);
    KestFaderLiveStatus broken = fader();
    // JSON has no way to write NaN, so the record has to be dropped before the existing file is
    // touched.
    broken.masterVolume = std::nan("");
    bus.publishFaderStatus(broken, false);
    EXPECT_EQ(contents(file), before);
}

TEST_F(KestSuiteTelemetryBusFiles, UnreadableFilesReadAsNoStatus) {
    const QString file = base + QStringLiteral("/kestsensors-live.json");
    bus.publishSensorsStatus(sensors());
    const QByteArray good = contents(file);
    // Shows that the unchanged file is readable, so that a refusal below comes from the one thing
    // that was altered.
    ASSERT_TRUE(bus.readSensorsStatus(now, 5));

    struct Row {
        const char* what;
        QByteArray bytes;
    };
    QByteArray padded = good;
    // The spaces go right after the opening brace, where JSON allows them, so size is the only
    // reason left to refuse.
    padded.insert(1, QByteArray(2 * 1024 * 1024, ' '));  // valid JSON, but 2 MiB
    QByteArray badUtf8 = good;
    // The bytes FF and FE occur nowhere in UTF-8, while the JSON around them stays intact.
    badUtf8.replace("nominal", "nomi\xff\xfe");
    QByteArray numericDate = good;
    // 1740821400 is the same instant in seconds since 1970, so the reader refuses the form of the
    // date and not its value.
    numericDate.replace("\"2025-03-01T09:30:00Z\"", "1740821400");
    const Row rows[] = {{"empty", ""},
                        {"2 MiB", padded},
                        {"bad UTF-8", badUtf8},
                        {"numeric date", numericDate},
                        {"truncated", good.left(good.size() / 2)},
                        {"array", "[1]"}};
    for (const Row& row : rows) {
        writeRaw(file, row.bytes);
        EXPECT_FALSE(bus.readSensorsStatus(now, 5)) << row.what;
    }

    QFile::remove(file);
    // Opening a FIFO without a writer in blocking mode waits until one appears, so a reader that
    // opened it plainly would hang the test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_FALSE(bus.readSensorsStatus(now, 5)) << "FIFO";  // and it does not block
    QFile::remove(file);
    // /dev/zero never ends, so a reader that followed the link and read to the end would not
    // return.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), file));
    EXPECT_FALSE(bus.readSensorsStatus(now, 5)) << "link to /dev/zero";
    QFile::remove(file);
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere.json"));
    writeRaw(elsewhere, good);
    // The target holds the good bytes, so only the fact that the file is a link can cause the
    // refusal.
    ASSERT_TRUE(QFile::link(elsewhere, file));
    EXPECT_FALSE(bus.readSensorsStatus(now, 5)) << "link to a good file";
}

TEST_F(KestSuiteTelemetryBusFiles, TilesFreshAndInOrder) {
    // Two of the tiles share priority 5 so that age has to settle their order: one is 4 seconds
    // old, the other 1.
    bus.publishLiveTile(tile(KestAppIdentity::kestTodo, 2, 0), false);
    bus.publishLiveTile(tile(KestAppIdentity::kestMemory, 5, 4), false);
    bus.publishLiveTile(tile(KestAppIdentity::kestReaper, 5, 1), false);
    const QString tiles = base + QStringLiteral("/LiveTiles");
    EXPECT_EQ(modeOf(tiles), 0700u);
    EXPECT_EQ(modeOf(tiles + QStringLiteral("/kestmemory.json")), 0600u);

    // A capital extension is read, a hidden file is not, a tile under another member's name still counts.
    QFile::rename(tiles + QStringLiteral("/kesttodo.json"), tiles + QStringLiteral("/KESTTODO.JSON"));
    // The hidden tile is fresh and has priority 9, so it would come first in the list if it were
    // read.
    writeRaw(tiles + QStringLiteral("/.kestsensors.json"),
             KestJSONWriter::compact(*tile(KestAppIdentity::kestSensors, 9, 0).toJson()));
    // The member is taken from the content and not from the file name, so this counts as
    // KestFader's tile.
    writeRaw(tiles + QStringLiteral("/kestpurge.json"),
             KestJSONWriter::compact(*tile(KestAppIdentity::kestFader, 1, 0).toJson()));
    writeRaw(tiles + QStringLiteral("/broken.json"), "{\"app\":\"kestmemory\"}");
    // A valid, fresh tile of priority 9: only the extension keeps it out.
    writeRaw(tiles + QStringLiteral("/notes.txt"),
             KestJSONWriter::compact(*tile(KestAppIdentity::kestSafe, 9, 0).toJson()));
    // Here the name and content are fine, but 120 seconds is past the limit of 60.
    writeRaw(tiles + QStringLiteral("/stale.json"),
             KestJSONWriter::compact(*tile(KestAppIdentity::kestSafe, 9, 120).toJson()));

    QStringList order;
    for (const KestLiveActivityTile& t : bus.readLiveTiles(now, 60))
        order << t.app.rawValue();
    // Higher priority comes first, and the newer tile wins a tie: KestReaper (5, 1 s) before
    // KestMemory (5, 4 s), then KestTodo (2) and KestFader (1).
    EXPECT_EQ(order, (QStringList{"KestReaper", "KestMemory", "KestTodo", "KestFader"}));

    // Clearing goes by the member's own file name. Of the four tiles listed above three are left.
    bus.clearLiveTile(KestSuiteApp::of(KestAppIdentity::kestReaper));
    EXPECT_FALSE(QFile::exists(tiles + QStringLiteral("/kestreaper.json")));
    EXPECT_EQ(bus.readLiveTiles(now, 60).size(), 3);
}

TEST(KestSuiteTelemetryBus, DefaultFolderIsUnderTheDataFolder) {
    EXPECT_TRUE(KestSuiteTelemetryBus::defaultBaseDirectory().endsWith(QStringLiteral("/Kestrolyn/SuiteTelemetry")));
    EXPECT_EQ(KestSuiteTelemetryBus::statusFileName(KestSuiteApp::of(KestAppIdentity::kestTodo)),
              QStringLiteral("kesttodo-live.json"));
    // A member without a status file gets no name at all.
    EXPECT_FALSE(KestSuiteTelemetryBus::statusFileName(KestSuiteApp::of(KestAppIdentity::kestPurge)));
}

// The mini area is tried first: it wins if it covers at least 0.22 of the dragged area or contains
// the dragged centre. Otherwise studio wins if it contains the centre. A rectangle 1 point wide or
// tall takes no part.
TEST(KestSuiteTelemetryBus, DockDropRule) {
    using R = KestDockRect;
    struct Row {
        const char* what;
        R dragged;
        std::optional<R> mini, studio;
        std::optional<QString> target;
    };
    const R studio{0, 0, 1000, 800};
    // The numbers are x, y, width and height. In the 30 % row mini starts at 170 and the dragged
    // tile ends at 200, so 30 * 100 of 10000 is 0.3. A start at 78 leaves 22 * 100, just enough;
    // 78.01 leaves 0.2199. In the maximum-edge row 50 * 50 are covered, 0.25, so mini wins by
    // area. In the minimum-edge row only 0.01 is covered and the centre at 0, 0 decides.
    const Row rows[] = {
        {"centre in studio", {100, 100, 100, 100}, std::nullopt, studio, QStringLiteral("studio")},
        {"1 point wide never drops", {100, 100, 1, 100}, R{0, 0, 500, 500}, studio, std::nullopt},
        {"mini by 30 % wins over studio's centre",
         {100, 100, 100, 100},
         R{170, 100, 100, 100},
         studio,
         QStringLiteral("mini")},
        {"exactly 0.22 of the dragged area",
         {0, 0, 100, 100},
         R{78, 0, 100, 100},
         std::nullopt,
         QStringLiteral("mini")},
        {"0.2199 does not", {0, 0, 100, 100}, R{78.01, 0, 100, 100}, std::nullopt, std::nullopt},
        {"centre on the maximum edge is outside",
         {-50, -50, 100, 100},
         R{-100, -100, 100, 100},
         std::nullopt,
         QStringLiteral("mini")},
        {"centre on the minimum edge is inside",
         {-50, -50, 100, 100},
         R{0, 0, 10, 10},
         std::nullopt,
         QStringLiteral("mini")},
        {"mini 1 point tall is skipped", {100, 100, 100, 100}, R{100, 100, 100, 1}, studio, QStringLiteral("studio")},
        {"no overlap", {2000, 2000, 50, 50}, R{0, 0, 10, 10}, studio, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KestSuiteTelemetryBus::detectDockDropTarget(row.dragged, row.mini, row.studio), row.target)
            << row.what;
}

TEST_F(KestSuiteTelemetryBusFiles, NotificationsReachAnObserverInThisProcess) {
    // Without a session bus no signal can arrive, so the test stops here instead of waiting for
    // its timeouts.
    ASSERT_TRUE(notifier.isConnected()) << "these tests run inside dbus-run-session";
    int updates = 0;
    // The returned observation must be kept: destroying it ends the callbacks.
    const auto updated = bus.observeTelemetryUpdates([&] { ++updates; });
    QList<std::optional<QString>> hovers;
    const auto hover = bus.observePomodoroDockHover([&](const std::optional<QString>& target) { hovers << target; });

    bus.publishSensorsStatus(sensors());  // never posts
    bus.publishReaperStatus({});          // never posts (and its record is not even written: no date)
    bus.publishFaderStatus(fader(), false);
    KestFaderLiveStatus broken = fader();
    broken.masterVolume = INFINITY;
    // A status whose write fails is still announced, so this is the first update that gets
    // counted.
    bus.publishFaderStatus(broken, true);  // not written, still posted
    // The signal travels over the bus and is delivered by the event loop, which qWaitFor keeps
    // running until the count is reached or 20 seconds pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates >= 1; }, 20000));

    KestLiveActivityTile badTile = tile(KestAppIdentity::kestMemory, 1, 0);
    badTile.progress = std::nan("");
    // Tiles differ from statuses here: if the tile cannot be written, its notification is dropped
    // too.
    bus.publishLiveTile(badTile, true);  // not written, not posted
    bus.publishLiveTile(tile(KestAppIdentity::kestMemory, 1, 0), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates >= 2; }, 20000));

    bus.postPomodoroDockHoverTarget(std::nullopt);
    // Only the exact lower-case names count as targets. "Mini" arrives as no target, which is why
    // the expected list begins with two empty entries.
    bus.postPomodoroDockHoverTarget(QStringLiteral("Mini"));
    bus.postPomodoroDockHoverTarget(QStringLiteral("mini"));
    bus.postPomodoroDockHoverTarget(QStringLiteral("studio"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hovers.size() >= 4; }, 20000));
    EXPECT_EQ(hovers, (QList<std::optional<QString>>{std::nullopt, std::nullopt, QStringLiteral("mini"),
                                                     QStringLiteral("studio")}));
    // Signals arrive in order: the sensors and reaper publishes, the bad tile and the hovers added no update.
    EXPECT_EQ(updates, 2);
    // The good tile was written even though the bad one before it, for the same member, was not.
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/LiveTiles/kestmemory.json")));
}

TEST(KestSuiteNotifier, ObserversWakeOnlyForTheirNameAndStopWhenDestroyed) {
    KestSuiteNotifier notifier;
    ASSERT_TRUE(notifier.isConnected()) << "these tests run inside dbus-run-session";
    // Each observer keeps its own list: the bus keeps the order of one name's posts, not across names.
    QStringList seenA;
    QStringList seenB;
    // The dash stands for a post without an object, so it can be told apart from one that carried
    // a string.
    auto a = notifier.observe(QStringLiteral("com.kestrolyn.test.a"),
                              [&](const std::optional<QString>& o) { seenA << o.value_or("-"); });
    auto b = notifier.observe(QStringLiteral("com.kestrolyn.test.b"),
                              [&](const std::optional<QString>& o) { seenB << o.value_or("-"); });
    notifier.post(QStringLiteral("com.kestrolyn.test.a"), QStringLiteral("x"));
    // Nobody observes this name; a callback woken by it would add an extra entry to one of the
    // lists.
    notifier.post(QStringLiteral("com.kestrolyn.test.c"));
    notifier.post(QStringLiteral("com.kestrolyn.test.b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seenA.isEmpty() && !seenB.isEmpty(); }, 20000));
    // Destroying the observation is the way to unsubscribe; the "late" post below must no longer
    // reach the list.
    a.reset();
    notifier.post(QStringLiteral("com.kestrolyn.test.a"), QStringLiteral("late"));
    notifier.post(QStringLiteral("com.kestrolyn.test.b"), QStringLiteral("end"));
    // The wait is on the second observer, since the first one has nothing more to report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seenB.size() >= 2; }, 20000));
    EXPECT_EQ(seenA, QStringList{"x"});
    EXPECT_EQ(seenB, (QStringList{"-", "end"}));
}

TEST(KestSuiteNotifier, WithoutABusPostingDoesNothing) {
    // Naming a connection that was never opened gives a QDBusConnection that is not connected,
    // which stands for a session without a bus.
    KestSuiteNotifier offline(QDBusConnection(QStringLiteral("not-connected")));
    EXPECT_FALSE(offline.isConnected());
    bool called = false;
    // Observing still returns something to hold, so callers need no special case for a missing
    // bus.
    const auto observation =
        offline.observe(QStringLiteral("x"), [&](const std::optional<QString>&) { called = true; });
    offline.post(QStringLiteral("x"));
    // Gives a delivery that might have been queued the chance to run before the flag is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
