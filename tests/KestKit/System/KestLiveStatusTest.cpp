// The live-status records: freshness (ages, process states, another user's writer), the lenient
// focus-session and task readers, strict decoding of the others, constructor clamps, derived values
// and the file form.
#include "KestKit/System/KestLiveStatus.h"
#include "SuiteTestSupport.h"

#include <gtest/gtest.h>
#include <QJsonArray>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <limits>

using SuiteTest::at;
using SuiteTest::object;

namespace {

// A fixed moment is passed to isFresh and the constructors, so no result depends on the clock of
// the machine.
const QDateTime now = SuiteTest::at("2025-03-01T09:30:00Z");
// The test process is the one writer certain to be alive while the tests run.
const qint32 self = qint32(::getpid());

// Fields not set here keep their zero defaults, and the strict decoding test depends on that: it
// edits the JSON text by searching for "usedPercent":0, "swapFileCount":0 and "swapUsedBytes":0.
// Giving one of them another value here would leave its replacement without effect.
KestMemoryLiveStatus memoryStatus() {
    KestMemoryLiveStatus s;
    s.timestamp = now;
    s.senderPID = self;
    s.physicalTotalBytes = 16'000'000'000;
    s.pressureLevel = QStringLiteral("normal");
    s.diskPoolNames = {QStringLiteral("Pool A")};
    s.frozenPIDs = {41, 42};
    return s;
}

// The dereference relies on the sample having a valid date and finite numbers, since toJson
// returns an empty optional when a value cannot be encoded.
QJsonObject memoryJson() {
    return *memoryStatus().toJson();
}

}  // namespace

TEST(KestLiveStatus, FreshnessByAgeProcessAndLimit) {
    struct Row {
        double offsetSeconds;  // timestamp − now
        qint32 pid;
        double limit;
        bool fresh;
    };
    // This stands for a writer that has ended: isPIDAlive must be false for it, which makes even a
    // record of age 0 stale.
    const qint32 gone = SuiteTest::reapedPid();
    // The limit is inclusive: an age of 3 seconds passes a limit of 3 but not 2.9. Timestamps
    // ahead of now are judged by the same distance, so 5 seconds ahead passes a limit of 5 and 10
    // ahead does not. A negative or NaN limit makes even age 0 stale, and so does a process id of
    // 0 or below.
    const Row rows[] = {
        {-3, self, 3, true},    {-3, self, 2.9, false}, {-3.5, self, 3, false}, {2, self, 3, true},
        {10, self, 5, false},   {5, self, 5, true},     {0, self, -1, false},   {0, self, std::nan(""), false},
        {0, 0, 60, false},      {0, -1, 60, false},     {0, gone, 60, false},   {-18, self, 18, true},
        {-19, self, 18, false},
    };
    for (const Row& row : rows) {
        KestMemoryLiveStatus s = memoryStatus();
        // The multiplication comes before the cast, so -3.5 becomes -3500 milliseconds and the
        // half second survives.
        s.timestamp = now.addMSecs(qint64(row.offsetSeconds * 1000));
        s.senderPID = row.pid;
        EXPECT_EQ(s.isFresh(now, row.limit), row.fresh) << row.offsetSeconds << " " << row.pid << " " << row.limit;
    }
    // To kill(), 0 and negative ids mean process groups rather than one process, so they must be
    // turned away instead of being probed as writers.
    EXPECT_FALSE(KestLiveStatus::isPIDAlive(0));
    EXPECT_FALSE(KestLiveStatus::isPIDAlive(std::numeric_limits<qint32>::min()));
    EXPECT_FALSE(KestLiveStatus::isPIDAlive(gone));
    EXPECT_TRUE(KestLiveStatus::isPIDAlive(self));
}

// Runs as root here, so the other user is made: a child drops to nobody and probes its root parent.
TEST(KestLiveStatus, AWriterOfAnotherUserCountsAsAlive) {
    // Taken before the fork, because getpid() in the child would return the child's own id.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    // The child answers through its exit code alone, since a failed expectation would be recorded
    // only in its own copy of the test state. Leaving by _exit also skips the exit handlers and
    // buffered output inherited from the parent.
    if (child == 0) {
        // The group is dropped first: once the user id is no longer root, the process may not
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        errno = 0;
        // Signal 0 delivers nothing and only checks the target. EPERM means that the process
        // exists but belongs to someone else, which has to count as alive.
        const bool refused = ::kill(parent, 0) == -1 && errno == EPERM;  // the case under test
        ::_exit(!refused ? 3 : KestLiveStatus::isPIDAlive(qint32(parent)) ? 0 : 1);
    }
    int status = 0;
    // Waiting collects the exit code and keeps the child from staying behind as a zombie.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not drop to uid 65534, 3: no EPERM, 1: read as dead";
}

TEST(KestLiveStatus, DatesOnlyInTheOneForm) {
    EXPECT_EQ(KestLiveStatus::dateFromText(QStringLiteral("2025-01-31T09:15:00Z")), at("2025-01-31T09:15:00Z"));
    // Each text departs from the form in its own way: a fraction, a space for the T, no zone, an
    // offset for the Z, a day that does not exist, hour 24, Arabic-Indic digits, bare epoch
    // seconds and nothing at all. The Arabic-Indic digits would slip past a check that accepts any
    // Unicode digit.
    for (const char* bad :
         {"2025-01-31T09:15:00.5Z", "2025-01-31 09:15:00Z", "2025-01-31T09:15:00", "2025-01-31T09:15:00+00:00",
          "2025-02-30T09:15:00Z", "2025-01-31T24:00:00Z", "١٢٣٤-01-31T09:15:00Z", "1738314900", ""})
        EXPECT_FALSE(KestLiveStatus::dateFromText(QString::fromUtf8(bad))) << bad;
    // The fraction is cut, not rounded: 900 milliseconds past the second still prints :00. A
    // record with milliseconds therefore does not come back equal after a round trip.
    EXPECT_EQ(KestLiveStatus::dateText(at("2025-01-31T09:15:00Z").addMSecs(900)),
              QStringLiteral("2025-01-31T09:15:00Z"));
    EXPECT_FALSE(KestLiveStatus::dateText(QDateTime()));
}

TEST(KestLiveStatus, StrictRecordsFailWholeOnABadField) {
    // The untouched sample has to decode first; otherwise the failures below would prove nothing
    // about the field that was changed.
    ASSERT_TRUE(KestMemoryLiveStatus::fromJson(memoryJson()));
    EXPECT_EQ(*KestMemoryLiveStatus::fromJson(memoryJson()), memoryStatus());
    struct Row {
        const char* key;
        QJsonValue value;  // Undefined: the key removed
    };
    // Numbers must be whole and in range: 2147483648 is one above the largest qint32, and 1e30 is
    // far beyond qint64. Nothing is converted between kinds, so 1 is not a boolean and "3" is not
    // a count. One bad list element, or a nested record lacking its other keys, fails the whole
    // outer record.
    const Row rows[] = {
        {"swapFileCount", QJsonValue(QJsonValue::Undefined)},
        {"swapFileCount", QJsonValue(QJsonValue::Null)},
        {"swapFileCount", QJsonValue(2.5)},
        {"swapFileCount", QJsonValue(1e30)},
        {"swapFileCount", QJsonValue(QStringLiteral("3"))},
        {"senderPID", QJsonValue(qint64(2147483648LL))},
        {"senderPID", QJsonValue(1.5)},
        {"swapEncrypted", QJsonValue(1)},
        {"usedPercent", QJsonValue(QStringLiteral("NaN"))},
        {"timestamp", QJsonValue(1740821400)},
        {"timestamp", QJsonValue(QStringLiteral("2025-03-01T09:30:00.000Z"))},
        {"frozenPIDs", QJsonArray{1, 2.5}},
        {"diskPoolNames", QJsonArray{QStringLiteral("a"), 1}},
        {"offloadProgress", QJsonObject{{QStringLiteral("isRunning"), true}}},
    };
    for (const Row& row : rows) {
        // Every row starts from a new copy, so exactly one field is wrong at a time.
        QJsonObject json = memoryJson();
        if (row.value.isUndefined())
            json.remove(QLatin1String(row.key));
        else
            json.insert(QLatin1String(row.key), row.value);
        EXPECT_FALSE(KestMemoryLiveStatus::fromJson(json)) << row.key;
    }
    // Out-of-range literals straight from the text, as another program may write them.
    QByteArray text = QJsonDocument(memoryJson()).toJson(QJsonDocument::Compact);
    // replace() edits in place, so it works on a copy and leaves the text whole for the next case.
    // 1e400 is larger than a double can hold.
    EXPECT_FALSE(
        KestMemoryLiveStatus::fromJson(object(QByteArray(text).replace("\"usedPercent\":0", "\"usedPercent\":1e400"))));
    // −0 is an integer 0; INT64_MAX amounts are kept exactly.
    QJsonObject edge = object(QByteArray(text)
                                  .replace("\"swapFileCount\":0", "\"swapFileCount\":-0")
                                  .replace("\"swapUsedBytes\":0", "\"swapUsedBytes\":9223372036854775807"));
    const auto decoded = KestMemoryLiveStatus::fromJson(edge);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->swapFileCount, 0);
    // A double has 53 bits of precision and would round this amount up to 2^63, so equality shows
    // that the value did not pass through one.
    EXPECT_EQ(decoded->swapUsedBytes, std::numeric_limits<qint64>::max());
    // Unknown keys are ignored; an optional nested record may be null.
    edge.insert(QStringLiteral("futureKey"), 1);
    edge.insert(QStringLiteral("offloadProgress"), QJsonValue::Null);
    EXPECT_TRUE(KestMemoryLiveStatus::fromJson(edge));
}

TEST(KestLiveStatus, OptionalFieldsAreLeftOutAndReadAsAbsent) {
    KestSensorsLiveStatus sensors;
    sensors.timestamp = now;
    sensors.senderPID = self;
    sensors.thermalState = QStringLiteral("nominal");
    const QJsonObject json = *sensors.toJson();
    for (const char* key :
         {"cpuTempCelsius", "gpuTempCelsius", "socTempCelsius", "fanMaxRPM", "systemWatts", "nvmeHealthPercent"})
        EXPECT_FALSE(json.contains(QLatin1String(key))) << key;
    // Comparing the optional with the record also fails if decoding returned nothing, so no
    // separate check is needed.
    EXPECT_EQ(KestSensorsLiveStatus::fromJson(json), sensors);

    QJsonObject tunes = *KestTunesLiveStatus::make(now, self, "t", "a", "b", "Hi-Res", true, 1, 2, 0.5).toJson();
    // Not every field may be absent: without the badge text the record is refused, unlike the
    // sensor readings above.
    tunes.remove(QStringLiteral("qualityBadge"));
    EXPECT_FALSE(KestTunesLiveStatus::fromJson(tunes));
}

TEST(KestLiveStatus, FocusSessionAndTaskReadersFillDefaultsAndBounds) {
    // These two keys are all that the lenient readers insist on.
    const QJsonObject minimal{{QStringLiteral("timestamp"), QStringLiteral("2025-03-01T09:30:00Z")},
                              {QStringLiteral("senderPID"), self}};
    const auto pomodoro = KestPomodoroLiveStatus::fromJson(minimal);
    ASSERT_TRUE(pomodoro);
    KestPomodoroLiveStatus expected;
    expected.timestamp = now;
    expected.senderPID = self;
    // The expected record is default-constructed, so the defaults of the struct and those of the
    // reader have to stay in step.
    EXPECT_EQ(*pomodoro, expected);  // the table's defaults: pomodoro25, 1500 of 1500, all off and 0
    EXPECT_EQ(pomodoro->sessionModeRaw, QStringLiteral("pomodoro25"));
    EXPECT_DOUBLE_EQ(pomodoro->progress(), 0);

    const auto todo = KestTodoLiveStatus::fromJson(minimal);
    ASSERT_TRUE(todo);
    EXPECT_EQ(todo->dailyCapacityMinutes, 360);
    EXPECT_EQ(todo->nextBestTaskMinutes, 25);
    EXPECT_FALSE(todo->miniPanelFrame);
    EXPECT_FALSE(todo->isPomodoroDockedInside);

    // Out-of-range numbers are pulled to the nearest bound instead of failing: -5 becomes 0, a
    // total of 0 becomes 1 and a score of 150 becomes 100. A null is treated like a missing key.
    QJsonObject bounded = minimal;
    bounded.insert(QStringLiteral("remainingSeconds"), -5);
    bounded.insert(QStringLiteral("totalSeconds"), 0);
    bounded.insert(QStringLiteral("focusScorePercent"), 150);
    bounded.insert(QStringLiteral("todayProductiveSeconds"), -1);
    bounded.insert(QStringLiteral("isRunning"), QJsonValue::Null);
    const auto clamped = KestPomodoroLiveStatus::fromJson(bounded);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->remainingSeconds, 0);
    EXPECT_EQ(clamped->totalSeconds, 1);
    EXPECT_EQ(clamped->focusScorePercent, 100);
    EXPECT_EQ(clamped->todayProductiveSeconds, 0);
    bounded.insert(QStringLiteral("focusScorePercent"), -3);
    EXPECT_EQ(KestPomodoroLiveStatus::fromJson(bounded)->focusScorePercent, 0);

    QJsonObject task = minimal;
    // The planner has floors of its own: a capacity of 10 minutes rises to 30, a next task of 3
    // minutes to 5, and a negative count to 0.
    task.insert(QStringLiteral("dailyCapacityMinutes"), 10);
    task.insert(QStringLiteral("nextBestTaskMinutes"), 3);
    task.insert(QStringLiteral("overdueCount"), -4);
    task.insert(QStringLiteral("studioWindowFrame"), QJsonObject{{QStringLiteral("x"), 1},
                                                                 {QStringLiteral("y"), 2},
                                                                 {QStringLiteral("width"), -20},
                                                                 {QStringLiteral("height"), 4}});
    const auto planner = KestTodoLiveStatus::fromJson(task);
    ASSERT_TRUE(planner);
    EXPECT_EQ(planner->dailyCapacityMinutes, 30);
    EXPECT_EQ(planner->nextBestTaskMinutes, 5);
    EXPECT_EQ(planner->overdueCount, 0);
    EXPECT_EQ(planner->studioWindowFrame->width, -20);  // a nested strict record keeps its values

    // Still strict where it must be: the two keys, and the kind of a present value.
    for (const char* key : {"senderPID", "timestamp"}) {
        QJsonObject missing = minimal;
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(KestPomodoroLiveStatus::fromJson(missing)) << key;
        EXPECT_FALSE(KestTodoLiveStatus::fromJson(missing)) << key;
    }
    QJsonObject wrongType = minimal;
    // Leniency covers absent, null and out-of-range values, not the wrong kind: a number for a
    // boolean or a fraction for a count still fails the record.
    wrongType.insert(QStringLiteral("isRunning"), 1);
    EXPECT_FALSE(KestPomodoroLiveStatus::fromJson(wrongType));
    wrongType = minimal;
    wrongType.insert(QStringLiteral("openTodayCount"), 2.5);
    EXPECT_FALSE(KestTodoLiveStatus::fromJson(wrongType));
}

TEST(KestLiveStatus, ConstructorsClamp) {
    const double nan = std::nan("");
    // App volume is held between 0 and 2. NaN ends at the upper bound here, while a NaN level ends
    // at 0. Comparisons with NaN are false, so reordering the arguments of a min or max in these
    // clamps can change the outcome.
    EXPECT_EQ(KestFaderAudioAppItem::make("i", "b", "n", true, false, 3, -0.5f).volume, 2);
    EXPECT_EQ(KestFaderAudioAppItem::make("i", "b", "n", true, false, -1, 0.2f).volume, 0);
    EXPECT_EQ(KestFaderAudioAppItem::make("i", "b", "n", true, false, nan, nan).volume, 2);
    EXPECT_EQ(KestFaderAudioAppItem::make("i", "b", "n", true, false, 1, -0.5f).rmsLevel, 0);
    EXPECT_EQ(KestFaderAudioAppItem::make("i", "b", "n", true, false, 1, float(nan)).rmsLevel, 0);
    // The master volume stops at 1, not at 2 as for a single app, and NaN again gives the upper
    // bound.
    EXPECT_EQ(KestFaderLiveStatus::make(now, self, nan, "out", {}).masterVolume, 1);
    EXPECT_EQ(KestFaderLiveStatus::make(now, self, 1.5, "out", {}).masterVolume, 1);
    // In this record NaN gives 0 in both the duration and the volume.
    const auto tunes = KestTunesLiveStatus::make(now, self, "", "", "", "", false, -4, nan, nan);
    EXPECT_EQ(tunes.elapsedSeconds, 0);
    EXPECT_EQ(tunes.durationSeconds, 0);
    EXPECT_EQ(tunes.volume, 0);
    const auto progress =
        KestMemoryOffloadLiveProgress::make(now, true, false, 2, 0, nan, "", "", "", "", 0, 0, {}, "");
    EXPECT_EQ(progress.totalSteps, 1);
    EXPECT_EQ(progress.fractionCompleted, 0);
    EXPECT_EQ(
        KestMemoryOffloadLiveProgress::make(now, true, false, 2, 4, 7, "", "", "", "", 0, 0, {}, "").fractionCompleted,
        1);
    // The origin is kept, while a negative or NaN size becomes 0. Decoding behaves differently:
    // the planner's frame above keeps its width of -20.
    EXPECT_EQ(KestScreenRect::fromRect({5, 6, -20, nan}), (KestScreenRect{5, 6, 0, 0}));
    const KestScreenRect rect{1, 2, 3, 4};
    EXPECT_EQ(rect.nsRect().height, 4);
    EXPECT_EQ(KestPomodoroLiveStatus::make(now, self, false, false, "m", 300, 0, "", {}, {}, {}, false, -1, -1, false,
                                           false, 140, -1, -1, nan, false)
                  .totalSeconds,
              1);
    EXPECT_EQ(KestTodoLiveStatus::make(now, self, -1, 0, 0, 0, 0, 10, {}, {}, 2, {}, {}, false).dailyCapacityMinutes,
              30);

    constexpr KestSuiteApp memory = KestSuiteApp::of(KestAppIdentity::kestMemory);
    using Tone = KestLiveActivityTile::Tone;
    // Progress is held between 0 and 1 and NaN becomes 0, but an absent progress stays absent, so
    // a tile without progress differs from one at zero.
    EXPECT_EQ(KestLiveActivityTile::make(memory, now, self, "", "", "", {}, 1.7, {}, Tone::neutral, 0).progress, 1.0);
    EXPECT_EQ(KestLiveActivityTile::make(memory, now, self, "", "", "", {}, -0.2, {}, Tone::neutral, 0).progress, 0.0);
    EXPECT_EQ(KestLiveActivityTile::make(memory, now, self, "", "", "", {}, nan, {}, Tone::neutral, 0).progress, 0.0);
    EXPECT_FALSE(KestLiveActivityTile::make(memory, now, self, "", "", "", {}, {}, {}, Tone::neutral, 0).progress);
    const auto tile = KestLiveActivityTile::make(memory, now, self, "", "", "", {}, {}, {}, Tone::neutral, 0);
    // With no symbol passed in, the tile takes the one belonging to its app.
    EXPECT_EQ(tile.symbolName, QStringLiteral("memorychip.fill"));
    EXPECT_EQ(tile.id(), QStringLiteral("KestMemory"));
    // Decoding keeps what the file holds.
    QJsonObject json = *tile.toJson();
    // The clamp belongs to make alone, so code that draws a decoded tile can meet 1.7.
    json.insert(QStringLiteral("progress"), 1.7);
    EXPECT_EQ(KestLiveActivityTile::fromJson(json)->progress, 1.7);
}

TEST(KestLiveStatus, TileMemberAndToneAreExact) {
    const auto tile = KestLiveActivityTile::make(KestSuiteApp::of(KestAppIdentity::kestTodo), now, self, "Today",
                                                 "Bugün", "3", QStringLiteral("of 5"), 0.6, QStringLiteral("checklist"),
                                                 KestLiveActivityTile::Tone::success, 2);
    EXPECT_EQ(KestLiveActivityTile::fromJson(*tile.toJson()), tile);
    // App and tone names are matched exactly, including case. The first pair names its type so
    // that the braced pairs after it can be deduced.
    for (const auto& [key, value] :
         {std::pair{"app", "kestmemory"}, {"app", "Lensmere"}, {"tone", "Success"}, {"tone", "info"}}) {
        QJsonObject json = *tile.toJson();
        json.insert(QLatin1String(key), QLatin1String(value));
        EXPECT_FALSE(KestLiveActivityTile::fromJson(json)) << key << "=" << value;
    }
}

TEST(KestLiveStatus, DerivedValues) {
    KestMemoryLiveStatus memory = memoryStatus();
    EXPECT_FALSE(memory.hasVirtualDiskExpansion());
    memory.mountedRAMDiskCount = 1;
    EXPECT_TRUE(memory.hasVirtualDiskExpansion());
    memory.diskPoolVirtualBytes = std::numeric_limits<qint64>::max();
    memory.sparseDiskVirtualBytes = 5;
    // The sum saturates: adding 5 to the largest qint64 would overflow, so the result stays at the
    // maximum.
    EXPECT_EQ(memory.totalVirtualPoolCapacityBytes(), std::numeric_limits<qint64>::max());
    memory.diskPoolActualDiskBytes = 3;
    memory.sparseDiskActualBytes = 4;
    EXPECT_EQ(memory.totalVirtualDiskActualBytes(), 7);

    // The readings are added from least to most preferred: GPU, then SoC, then CPU. It is a
    // ranking and not a maximum, since SoC at 55 replaces GPU at 61.
    KestSensorsLiveStatus sensors;
    EXPECT_FALSE(sensors.headlineTempCelsius());
    sensors.gpuTempCelsius = 61;
    EXPECT_EQ(sensors.headlineTempCelsius(), 61);
    sensors.socTempCelsius = 55;
    EXPECT_EQ(sensors.headlineTempCelsius(), 55);
    sensors.cpuTempCelsius = 70;
    EXPECT_EQ(sensors.headlineTempCelsius(), 70);

    // The second channel is both playing and muted and counts only as muted, which gives one
    // active and two muted.
    const auto fader = KestFaderLiveStatus::make(now, self, 1, "out",
                                                 {KestFaderAudioAppItem::make("1", "", "", true, false, 1, 0),
                                                  KestFaderAudioAppItem::make("2", "", "", true, true, 1, 0),
                                                  KestFaderAudioAppItem::make("3", "", "", false, true, 1, 0)});
    EXPECT_EQ(fader.activePlayingCount(), 1);
    EXPECT_EQ(fader.mutedCount(), 2);

    struct TunesRow {
        double elapsed, duration, progress;
    };
    // Progress is elapsed over duration, capped at 1: 15 of 60 gives 0.25 and 90 of 60 gives 1. A
    // duration of 0 gives 0 instead of a division by zero.
    for (const TunesRow& row : {TunesRow{10, 0, 0}, {90, 60, 1}, {300, 200, 1}, {15, 60, 0.25}}) {
        KestTunesLiveStatus tunes;
        tunes.elapsedSeconds = row.elapsed;
        tunes.durationSeconds = row.duration;
        EXPECT_DOUBLE_EQ(tunes.progress(), row.progress) << row.elapsed << "/" << row.duration;
    }
    KestTunesLiveStatus decodedNegative;  // a decoded record keeps a negative duration: still 0
    decodedNegative.durationSeconds = -5;
    EXPECT_EQ(decodedNegative.progress(), 0);

    struct PomodoroRow {
        qint64 remaining, total;
        double progress;
    };
    // Progress is the share already used: with 375 of 1500 left, 1125 / 1500 = 0.75. More
    // remaining than the total gives 0, and 0 of 0 counts as finished, the opposite of the track
    // progress above.
    for (const PomodoroRow& row :
         {PomodoroRow{1500, 1500, 0}, {0, 1500, 1}, {375, 1500, 0.75}, {300, 1500, 0.8}, {2000, 1500, 0}, {0, 0, 1}}) {
        KestPomodoroLiveStatus pomodoro;
        pomodoro.remainingSeconds = row.remaining;
        pomodoro.totalSeconds = row.total;
        EXPECT_DOUBLE_EQ(pomodoro.progress(), row.progress) << row.remaining << "/" << row.total;
    }
}

TEST(KestLiveStatus, NonFiniteRealsCannotBeEncoded) {
    KestMemoryLiveStatus memory = memoryStatus();
    // JSON has no infinity or NaN, so the record yields no object at all rather than one with a
    // null in it.
    memory.usedPercent = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(memory.toJson());
    memory = memoryStatus();
    memory.offloadProgress =
        KestMemoryOffloadLiveProgress::make(now, true, false, 1, 4, 0.5, "", "", "", "", 0, 0, {}, "");
    // The nested record encodes while its numbers are finite, which shows that the NaN set next is
    // what fails the outer record.
    EXPECT_TRUE(memory.toJson());
    memory.offloadProgress->fractionCompleted = std::nan("");  // set past the constructor
    EXPECT_FALSE(memory.toJson());
    KestSensorsLiveStatus sensors;
    sensors.timestamp = now;
    sensors.cpuTempCelsius = std::nan("");
    EXPECT_FALSE(sensors.toJson());
    KestFaderLiveStatus fader =
        KestFaderLiveStatus::make(now, self, 1, "", {KestFaderAudioAppItem::make("", "", "", false, false, 1, 0)});
    // One bad level in one channel is enough to stop the whole record.
    fader.channels[0].rmsLevel = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(fader.toJson());
}
