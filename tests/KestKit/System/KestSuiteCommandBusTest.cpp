// The command bus: the envelope's file form, the command files and their age rule, the listener on
// the fake clock, and carrying commands out through a fake tool, a member owning its bus name and
// fake desktop entries.
#include "KestKit/System/KestSuiteCommandBus.h"

#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/System/KestSuiteCLIBridge.h"
#include "support/FakeScheduler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QtConcurrent>

namespace {

using Kind = KestSuiteCommandKind;
using A = KestAppIdentity;
constexpr KestSuiteApp memory = KestSuiteApp::of(A::kestMemory);
constexpr KestSuiteApp tunes = KestSuiteApp::of(A::kestTunes);
constexpr KestSuiteApp reaper = KestSuiteApp::of(A::kestReaper);

// The ASSERT here returns only from this helper, so a test that calls it goes on after a failed
// open. Opening with WriteOnly truncates, so a second write to the same path replaces the earlier
// content. The mode is set after closing, and a script written without it could not be started as
// a tool.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable) ::chmod(QFile::encodeName(path).constData(), 0755);
}

// A missing or unreadable file reads as empty bytes, so comparing with expected non-empty content
// then fails the test.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The envelope's timestamp has whole seconds in its file form, so an envelope built from the raw
// clock would not equal itself after a round trip. For example 09:15:00.250 becomes 09:15:00.000.
QDateTime wholeSecondsNow() {
    QDateTime now = QDateTime::currentDateTimeUtc();
    return now.addMSecs(-now.time().msec());
}

// The sender is fixed to memory and each call draws a new id, so two envelopes of the same kind
// and time still compare unequal. The default timestamp is taken anew at each call.
KestSuiteCommandEnvelope envelope(KestSuiteApp to, Kind kind, QDateTime timestamp = wholeSecondsNow()) {
    return {QUuid::createUuid(), timestamp, memory, to, kind, std::nullopt, std::nullopt, std::nullopt};
}

// A bus over private folders: nothing installed, nothing running unless the test says so.
struct Fixture {
    // Members are built in declaration order and destroyed in reverse. The bus comes last because
    // its initializer needs the folders, the notifier and the scheduler, and it goes away before
    // them.
    QTemporaryDir base, data, proc;
    KestSuiteNotifier notifier;
    FakeScheduler scheduler;
    // Desktop entries are looked up only in the private data folder and processes only in an empty
    // folder standing in for /proc, so programs on the host cannot change a result.
    KestSuiteDesktop desktop() const {
        KestSuiteDesktop d;
        d.dataFolders = {data.path()};
        d.procRoot = proc.path();
        return d;
    }
    KestSuiteCommandBus bus{base.path(), notifier, scheduler, desktop()};
};

// Leaves the other fields at their defaults. A test sets the process id, payload, launch
// permission or bring-to-front flag itself when it needs one.
KestSuiteCommandRequest request(Kind kind, KestSuiteApp to) {
    KestSuiteCommandRequest r;
    r.kind = kind;
    r.from = memory;
    r.to = to;
    return r;
}

// Runs `work` on another thread while this one serves the session bus (a member in this process).
template <typename F>
auto offThread(F work) {
    // Waiting with qWaitFor keeps this thread's event loop turning, so D-Bus calls to objects
    // registered here get answered while the work blocks elsewhere. After a timeout the
    // expectation fails, but result() still waits for the work to end.
    auto future = QtConcurrent::run(work);
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
    return future.result();
}

}  // namespace

TEST(KestSuiteCommandEnvelope, FileFormRoundTripsAndRefusesEveryOtherForm) {
    KestSuiteCommandEnvelope e =
        envelope(reaper, Kind::reaperProcessTree, QDateTime(QDate(2025, 1, 31), QTime(9, 15, 0), Qt::UTC));
    // The optional members are set here so that the equality check below covers them too.
    e.targetPID = 4242;
    e.targetName = "node";
    e.payload = "{\"a\":1}";
    const QByteArray json = *e.toJson();
    EXPECT_TRUE(json.contains("\"timestamp\":\"2025-01-31T09:15:00Z\"")) << json.constData();
    // The id is written in upper case without braces. The braced form is among the refused inputs
    // further down.
    EXPECT_TRUE(json.contains("\"id\":\"" + e.id.toString(QUuid::WithoutBraces).toUpper().toLatin1() + "\""));
    EXPECT_EQ(KestSuiteCommandEnvelope::fromJson(json), e);
    // Optional members are left out when absent.
    const QByteArray bare = *envelope(reaper, Kind::reaperAllFrozen).toJson();
    EXPECT_FALSE(bare.contains("targetPID") || bare.contains("targetName") || bare.contains("payload"));

    // The closing brace is left off so that a further member can be appended. With just a brace
    // added it is a valid envelope, which shows that the refusals below come from what each case
    // adds or changes.
    const QByteArray good = R"({"id":"6F1C5B9E-2F7A-4B7E-9C1D-0A2B3C4D5E6F","timestamp":"2025-01-31T09:15:00Z",)"
                            R"("sourceApp":"KestMemory","targetApp":"KestReaper","kind":"reaperAllFrozen")";
    EXPECT_TRUE(KestSuiteCommandEnvelope::fromJson(good + "}").has_value());
    // 2147483648 is one past the largest signed 32-bit value. The last entry passes its length, 8,
    // because the constructor would otherwise stop at the NUL byte and test a shorter text.
    const QByteArray bad[] = {
        "",
        "{",
        "[]",
        "null",
        good + R"(,"targetPID":5.5})",
        good + R"(,"targetPID":2147483648})",
        good + R"(,"targetPID":"5"})",
        good + R"(,"targetName":5})",
        good + R"(,"payload":null})",
        R"({"id":"6F1C5B9E-2F7A-4B7E-9C1D-0A2B3C4D5E6F","timestamp":"2025-01-31T09:15:00.5Z","sourceApp":"KestMemory","targetApp":"KestReaper","kind":"reaperAllFrozen"})",
        R"({"id":"6F1C5B9E-2F7A-4B7E-9C1D-0A2B3C4D5E6F","timestamp":"2025-01-31T09:15:00Z","sourceApp":"KestMemory","targetApp":"KestNobody","kind":"reaperAllFrozen"})",
        R"({"id":"6F1C5B9E-2F7A-4B7E-9C1D-0A2B3C4D5E6F","timestamp":"2025-01-31T09:15:00Z","sourceApp":"KestMemory","targetApp":"KestReaper","kind":"reaperNothing"})",
        R"({"id":"{6F1C5B9E-2F7A-4B7E-9C1D-0A2B3C4D5E6F}","timestamp":"2025-01-31T09:15:00Z","sourceApp":"KestMemory","targetApp":"KestReaper","kind":"reaperAllFrozen"})",
        R"({"timestamp":"2025-01-31T09:15:00Z","sourceApp":"KestMemory","targetApp":"KestReaper","kind":"reaperAllFrozen"})",
        QByteArray("{\"id\":\0}", 8),
    };
    for (const QByteArray& bytes : bad)
        EXPECT_EQ(KestSuiteCommandEnvelope::fromJson(bytes), std::nullopt) << bytes.constData();
}

TEST(KestSuiteCommandBus, CommandFilesFollowTheAgeRuleAndAreTakenOnce) {
    Fixture f;
    // The reads below get this fixed time as their present, so ages are exact and a slow run
    // cannot make a fresh command stale.
    const QDateTime now = wholeSecondsNow();
    EXPECT_EQ(f.bus.commandsDirectory(), f.base.path() + "/Commands");
    EXPECT_EQ(f.bus.commandFilePath(tunes), f.base.path() + "/Commands/kesttunes-cmd.json");
    EXPECT_EQ(KestSuiteCommandBus::notificationName(tunes), "com.kestrolyn.suite.command.kesttunes");

    // A newer command to the same member replaces the one not yet taken.
    const auto first = envelope(tunes, Kind::tunesNextTrack, now);
    // Both carry the same timestamp, so it is the order of writing, not the time inside, that
    // decides which one remains.
    const auto second = envelope(tunes, Kind::tunesPreviousTrack, now);
    ASSERT_TRUE(f.bus.enqueue(first));
    ASSERT_TRUE(f.bus.enqueue(second));
    // Qt keeps permissions as hex digits, with the owner's in 0x7000 and the current user's in
    // 0x0700. The mask drops the owner digit, leaving full access for the user and none for group
    // or others.
    EXPECT_EQ(QFileInfo(f.bus.commandsDirectory()).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
    EXPECT_EQ(QFileInfo(f.bus.commandFilePath(tunes)).permissions() & 0x0777, QFileDevice::Permissions(0x0600));
    // Peeking twice gives the same command, since a peek leaves the file in place. The consuming
    // read after it hands the command out and deletes the file.
    EXPECT_EQ(f.bus.peekPendingCommand(tunes, now, 25), second);
    EXPECT_EQ(f.bus.peekPendingCommand(tunes, now, 25), second);
    EXPECT_EQ(f.bus.consumePendingCommand(tunes, now, 25), second);
    EXPECT_FALSE(QFile::exists(f.bus.commandFilePath(tunes)));
    EXPECT_EQ(f.bus.consumePendingCommand(tunes, now, 25), std::nullopt);

    // Too old, or in the future past the limit: never handed out, removed by the consuming read.
    ASSERT_TRUE(f.bus.enqueue(envelope(tunes, Kind::tunesNextTrack, now.addSecs(-30))));
    // At 30 seconds old against a limit of 25 the command is refused, yet the peek still leaves
    // the file. Removing it is left to the consuming read.
    EXPECT_EQ(f.bus.peekPendingCommand(tunes, now, 25), std::nullopt);
    EXPECT_TRUE(QFile::exists(f.bus.commandFilePath(tunes)));
    EXPECT_EQ(f.bus.consumePendingCommand(tunes, now, 25), std::nullopt);
    EXPECT_FALSE(QFile::exists(f.bus.commandFilePath(tunes)));
    // A timestamp 20 seconds ahead lies within the 25 second limit, so some clock difference is
    // tolerated.
    ASSERT_TRUE(f.bus.enqueue(envelope(tunes, Kind::tunesNextTrack, now.addSecs(20))));
    EXPECT_TRUE(f.bus.peekPendingCommand(tunes, now, 25).has_value());
    // The file just accepted is still there, so only the limit can cause the refusal. NaN needs
    // its own case because comparisons with it are false, and a test of the form "age > limit"
    // would let everything through.
    for (double limit : {-1.0, std::nan("")})
        EXPECT_EQ(f.bus.peekPendingCommand(tunes, now, limit), std::nullopt);

    // A file addressed to another member, or one that cannot be read as an envelope, is taken and dropped.
    auto misaddressed = envelope(reaper, Kind::reaperAllFrozen, now);
    // Written directly because enqueue picks the file by the envelope's target and would have put
    // this one in reaper's file.
    writeFile(f.bus.commandFilePath(tunes), *misaddressed.toJson());
    EXPECT_EQ(f.bus.consumePendingCommand(tunes, now, 25), std::nullopt);
    EXPECT_FALSE(QFile::exists(f.bus.commandFilePath(tunes)));
    // Turns an ending such as 09:15:00Z into 09:15:00.250Z. The rest stays valid, so the fraction
    // alone causes the refusal.
    QByteArray fractional = *envelope(tunes, Kind::tunesNextTrack, now).toJson();
    fractional.replace("Z\"", ".250Z\"");
    for (const QByteArray& bytes : {fractional, QByteArray(), QByteArray(10 * 1024 * 1024, ' ')}) {
        writeFile(f.bus.commandFilePath(tunes), bytes);
        EXPECT_EQ(f.bus.consumePendingCommand(tunes, now, 25), std::nullopt);
    }
}

TEST(KestSuiteCommandBus, OnlyRegularFilesAreReadAndAnUnwritableFolderFails) {
    Fixture f;
    const QDateTime now = wholeSecondsNow();
    QDir().mkpath(f.bus.commandsDirectory());
    // A link to a valid command, and a FIFO: neither is read (nor does the FIFO block).
    QTemporaryDir elsewhere;
    // The linked file holds a fresh, correctly addressed command, so only its being reached
    // through a link explains why it is not handed out. It must also survive, as it lies outside
    // the commands folder.
    writeFile(elsewhere.filePath("real.json"), *envelope(tunes, Kind::tunesNextTrack, now).toJson());
    ASSERT_TRUE(QFile::link(elsewhere.filePath("real.json"), f.bus.commandFilePath(tunes)));
    EXPECT_EQ(f.bus.consumePendingCommand(tunes, now, 25), std::nullopt);
    EXPECT_TRUE(QFile::exists(elsewhere.filePath("real.json")));
    // A plain open of a FIFO for reading waits until a writer appears. None does here, so a read
    // that did not guard against this would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(f.bus.commandFilePath(memory)).constData(), 0600), 0);
    EXPECT_EQ(f.bus.consumePendingCommand(memory, now, 25), std::nullopt);

    // A commands folder that is a file: nothing can be written.
    QTemporaryDir other;
    writeFile(other.filePath("Commands"), "not a folder");
    // Shares the fixture's notifier and scheduler but has its own base folder, where the name
    // Commands is already taken by a regular file.
    KestSuiteCommandBus blocked(other.path(), f.notifier, f.scheduler, f.desktop());
    EXPECT_FALSE(blocked.enqueue(envelope(tunes, Kind::tunesNextTrack, now)));
}

TEST(KestSuiteCommandBus, ListenerTakesAnEarlierCommandAfterItsFirstCheckAndLaterOnesOnNotification) {
    Fixture f;
    ASSERT_TRUE(f.notifier.isConnected()) << "these tests run inside dbus-run-session";
    const auto early = envelope(tunes, Kind::tunesNextTrack);
    ASSERT_TRUE(f.bus.enqueue(early));
    QList<KestSuiteCommandEnvelope> handled;
    // The callback appends to a list declared before the listener, so the list outlives it. The
    // returned handle keeps the listening alive until it is reset.
    auto listener = f.bus.startListening(tunes, [&](const KestSuiteCommandEnvelope& e) { handled << e; });
    // Stops one step short of the first check: nothing may be taken at 349, and the command is
    // handled at 350.
    f.scheduler.advance(349);
    EXPECT_TRUE(handled.isEmpty());
    f.scheduler.advance(1);
    ASSERT_EQ(handled.size(), 1);
    EXPECT_EQ(handled[0], early);

    // A notification wakes the listener, which takes the file on the main thread.
    const auto later = envelope(tunes, Kind::tunesPreviousTrack);
    // The file is written before the notification is posted, so the woken listener finds it. The
    // notification itself carries no command.
    ASSERT_TRUE(f.bus.enqueue(later));
    f.notifier.post(KestSuiteCommandBus::notificationName(tunes));
    // The notification arrives over the real session bus while the main-thread work waits in the
    // fake scheduler. Each poll runs whatever has been posted, and the wait ends once a task has
    // run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.scheduler.runPosted() > 0; }, 20000));
    ASSERT_EQ(handled.size(), 2);
    EXPECT_EQ(handled[1], later);

    // A stale command is removed without a call; a notification that finds no file does nothing.
    ASSERT_TRUE(f.bus.enqueue(envelope(tunes, Kind::tunesNextTrack, wholeSecondsNow().addSecs(-30))));
    f.notifier.post(KestSuiteCommandBus::notificationName(tunes));
    // Waiting for a posted task proves that the listener woke up. Without it the unchanged count
    // could merely mean that the notification had not yet arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.scheduler.runPosted() > 0; }, 20000));
    EXPECT_EQ(handled.size(), 2);
    EXPECT_FALSE(QFile::exists(f.bus.commandFilePath(tunes)));

    // After the listener is gone, nothing is taken.
    listener.reset();
    // The earlier envelope is queued again. A listener still alive would remove the file whether
    // or not it judged the command fresh, so the remaining file shows that none ran.
    ASSERT_TRUE(f.bus.enqueue(later));
    f.notifier.post(KestSuiteCommandBus::notificationName(tunes));
    // There is no event to wait for when nothing should happen, so a short real delay gives a
    // stray notification time to arrive before the posted tasks are run.
    QTest::qWait(100);
    f.scheduler.runPosted();
    EXPECT_TRUE(QFile::exists(f.bus.commandFilePath(tunes)));
}

TEST(KestSuiteCommandBus, DataChangedObserversRunOnTheMainThread) {
    Fixture f;
    int calls = 0;
    // The counter can be a plain int because the callback runs inside runPosted, on this thread.
    auto observation = f.bus.observeDataChanged(tunes, [&] { ++calls; });
    KestSuiteCLIBridge::postDataChanged(tunes, f.notifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.scheduler.runPosted() > 0; }, 20000));
    EXPECT_EQ(calls, 1);
}

TEST(KestSuiteCommandBus, ExecuteHeadlessRunsTheToolElseTheRunningMemberElseNothing) {
    // Summaries are translated, so the language is fixed before comparing their text.
    KestLanguage::setCurrent(KestLanguage::en);
    Fixture f;
    // Bad process ids end it at once, writing nothing.
    for (qint32 pid : {0, 1, -1}) {
        auto r = request(Kind::tunesNextTrack, tunes);
        r.targetPID = pid;
        const auto result = f.bus.carryOut(r);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.stderrText, "Invalid target PID.");
        EXPECT_EQ(result.summary, "Invalid target process ID.");
        EXPECT_EQ(result.transport, KestSuiteCommandTransport::unavailable());
    }
    // The base folder starts empty, so a missing commands folder shows that the refusals came
    // before anything was written.
    EXPECT_FALSE(QFile::exists(f.bus.commandsDirectory()));

    // The tool's result is returned as it stands, failure included.
    QTemporaryDir tools;
    // The script prints its error as JSON and exits with 4. The code is passed on unchanged, and
    // the summary is the text of the "error" member rather than the raw output.
    writeFile(tools.filePath("kestmemory-cli"), "#!/bin/sh\necho '{\"error\":\"nothing frozen\"}'\nexit 4\n", true);
    auto thaw = request(Kind::memoryThawAll, memory);
    thaw.extraCLISearchDirectories = {tools.path()};
    const auto viaTool = f.bus.carryOut(thaw);
    EXPECT_EQ(viaTool.exitCode, 4);
    EXPECT_EQ(viaTool.transport, KestSuiteCommandTransport::cli("kestmemory-cli"));
    EXPECT_EQ(viaTool.summary, "nothing frozen");

    // No tool, member not running: 127, and it is not started.
    const auto absent = f.bus.carryOut(request(Kind::tunesNextTrack, tunes));
    EXPECT_EQ(absent,
              (KestSuiteCommandResult{false, 127, "", "KestTunes CLI is unavailable and KestTunes is not running.",
                                      KestSuiteCommandTransport::unavailable(),
                                      "KestTunes CLI not found and app is not running in background."}));
    EXPECT_FALSE(QFile::exists(f.bus.commandFilePath(tunes)));

    // The member runs (owns its bus name): the command file and its notification.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Owning the name makes this process count as the running member. The process folder is empty,
    // so the name is the only sign of it.
    ASSERT_TRUE(bus.registerService("com.kestrolyn.kesttunes"));
    int notified = 0;
    auto observation =
        f.notifier.observe(KestSuiteCommandBus::notificationName(tunes), [&](const auto&) { ++notified; });
    const auto silent = f.bus.carryOut(request(Kind::tunesNextTrack, tunes));
    EXPECT_TRUE(silent.succeeded);
    EXPECT_EQ(silent.transport, KestSuiteCommandTransport::liveDaemonSilentIPC());
    EXPECT_EQ(silent.summary, "Sent tunesNextTrack silently to running KestTunes.");
    EXPECT_EQ(f.bus.peekPendingCommand(tunes, wholeSecondsNow(), 25)->kind, Kind::tunesNextTrack);
    // Delivery is asynchronous: carryOut can return before the observer is called, so the count is
    // waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notified == 1; }, 20000));

    // The file cannot be written: the failure says so (never "not installed").
    QTemporaryDir other;
    writeFile(other.filePath("Commands"), "file");
    // The name is still owned here, so carryOut gets as far as writing the file, and that step is
    // the one that fails.
    KestSuiteCommandBus blocked(other.path(), f.notifier, f.scheduler, f.desktop());
    const auto failed = blocked.carryOut(request(Kind::tunesNextTrack, tunes));
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.summary, "Failed to send command to KestTunes.");
    // Repeats the failed and the successful delivery in Turkish. The language is shared by the
    // whole process, so it is set back afterwards.
    KestLanguage::setCurrent(KestLanguage::tr);
    EXPECT_EQ(blocked.carryOut(request(Kind::tunesNextTrack, tunes)).summary,
              "KestTunes uygulamasına komut gönderilemedi.");
    EXPECT_EQ(f.bus.carryOut(request(Kind::tunesNextTrack, tunes)).summary,
              "KestTunes arka plan işlemine sessizce iletildi.");
    KestLanguage::setCurrent(KestLanguage::en);
    // Later tests in this process would otherwise find the member running.
    bus.unregisterService("com.kestrolyn.kesttunes");
}

TEST(KestSuiteCommandBus, ExecuteWindowKindsDeliverLaunchOrSayWhy) {
    KestLanguage::setCurrent(KestLanguage::en);
    Fixture f;
    const auto openLab = request(Kind::memoryOpenDiskLab, memory);

    // Not running, not installed (or no launch allowed): exit 1 and no file.
    EXPECT_EQ(f.bus.carryOut(openLab),
              (KestSuiteCommandResult{false, 1, "", "KestMemory is not installed or unavailable.",
                                      KestSuiteCommandTransport::unavailable(), "KestMemory is not installed."}));
    const QString marker = f.data.filePath("started");
    // The entry's command creates the marker file, which makes a launch visible. The path is
    // quoted in case it holds spaces, and %U stands for URLs.
    writeFile(f.data.filePath("applications/com.kestrolyn.kestmemory.desktop"),
              "[Desktop Entry]\nExec=touch \"" + QFile::encodeName(marker) + "\" %U\n");
    // The member is now installed, but the request does not allow a launch, so the result is still
    // a failure and no command is left behind.
    EXPECT_EQ(f.bus.carryOut(openLab).exitCode, 1);
    EXPECT_FALSE(QFile::exists(f.bus.commandFilePath(memory)));

    // Installed and allowed: the file is left for the started member, which is launched.
    auto launch = openLab;
    launch.launchIfNeeded = true;
    const auto started = f.bus.carryOut(launch);
    EXPECT_TRUE(started.succeeded);
    EXPECT_EQ(started.transport, KestSuiteCommandTransport::guiLaunch());
    EXPECT_EQ(started.summary, "Dispatched memoryOpenDiskLab to KestMemory.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 20000));
    // The started command is only touch, which takes no command file, so the envelope meant for
    // the member is still waiting.
    EXPECT_TRUE(f.bus.peekPendingCommand(memory, wholeSecondsNow(), 25).has_value());

    // A broken Exec: the start fails, the command file is taken back and the failure says so.
    writeFile(f.data.filePath("applications/com.kestrolyn.kestmemory.desktop"), "[Desktop Entry]\nExec=\"unclosed\n");
    // The file from the successful launch was still pending. Its absence afterwards shows that a
    // failed start leaves neither the old command nor the new one.
    const auto broken = f.bus.carryOut(launch);
    EXPECT_FALSE(broken.succeeded);
    EXPECT_EQ(broken.summary, "KestMemory could not be started.");
    EXPECT_FALSE(QFile::exists(f.bus.commandFilePath(memory)));
}

namespace {
// Stands in for a desktop application on the session bus and counts Activate calls. The class info
// gives the D-Bus interface name, and Q_OBJECT in a source file is why the generated moc file is
// included at the end.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    std::atomic<int> activations = 0;
public Q_SLOTS:
    void Activate(const QVariantMap&) { ++activations; }
};
}  // namespace

TEST(KestSuiteCommandBus, RunningMemberIsBroughtToTheFrontOnlyForWindowKinds) {
    Fixture f;
    QDBusConnection bus = QDBusConnection::sessionBus();
    QObject application;
    // An adaptor is exported through its parent, so it must be attached before the object is
    // registered. The parent also owns and deletes it.
    auto* adaptor = new ApplicationAdaptor(&application);
    // The path is the bus name with dots turned into slashes. The object is registered before the
    // name is claimed, so whoever sees the name can already reach it.
    ASSERT_TRUE(bus.registerObject("/com/kestrolyn/kestmemory", &application));
    ASSERT_TRUE(bus.registerService("com.kestrolyn.kestmemory"));

    auto overlay = request(Kind::memoryToggleHUD, memory);
    overlay.bringToFront = true;
    // Run on another thread because this one has to stay free to serve an Activate call.
    const auto hud = offThread([&] { return f.bus.carryOut(overlay); });
    EXPECT_EQ(hud.transport, KestSuiteCommandTransport::liveDaemonSilentIPC());
    // The request asked for the front, but this kind toggles an overlay, so no activation follows.
    EXPECT_EQ(adaptor->activations, 0);

    auto window = request(Kind::memoryOpenDiskLab, memory);
    window.bringToFront = true;
    const auto lab = offThread([&] { return f.bus.carryOut(window); });
    EXPECT_TRUE(lab.succeeded);
    // The counter covers both requests, so 1 means that only the window kind activated the
    // application.
    EXPECT_EQ(adaptor->activations, 1);
    // Activation does not replace the command: it still travels as a file, which has overwritten
    // the overlay's unread one.
    EXPECT_EQ(f.bus.peekPendingCommand(memory, wholeSecondsNow(), 25)->kind, Kind::memoryOpenDiskLab);
    bus.unregisterService("com.kestrolyn.kestmemory");
    bus.unregisterObject("/com/kestrolyn/kestmemory");
}

TEST(KestSuiteCommandBus, ExecuteHandsItsResultToTheMainThreadAndSendDoesNotWaitForTheTool) {
    Fixture f;
    QObject owner;
    std::optional<KestSuiteCommandResult> got;
    f.bus.execute(request(Kind::tunesNextTrack, tunes), &owner, [&](const KestSuiteCommandResult& r) { got = r; });
    // The work is queued on the fake scheduler, so no callback can have run before runUntilIdle.
    EXPECT_FALSE(got.has_value());
    f.scheduler.runUntilIdle();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->exitCode, 127);

    // A tool in ~/.local/bin: send returns true while the tool still waits to run.
    QTemporaryDir home;
    // The environment belongs to the whole process, so the old value is kept and put back at the
    // end of the test.
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    const QString ran = home.filePath("ran");
    // The script writes its arguments to a file, which shows both that it ran and with which
    // command line.
    writeFile(home.filePath(".local/bin/kestmemory-cli"),
              "#!/bin/sh\necho \"$*\" > \"" + QFile::encodeName(ran) + "\"\n", true);
    EXPECT_TRUE(f.bus.send(request(Kind::memoryThawAll, memory)));
    // One waiting task is the tool run that send left behind. The script's file is still missing
    // until the scheduler is run.
    EXPECT_EQ(f.scheduler.detachedOfPriority(TaskPriority::userInitiated), 1);
    EXPECT_FALSE(QFile::exists(ran));
    f.scheduler.runUntilIdle();
    EXPECT_EQ(readFile(ran), "thaw --all --json\n");

    // No tool and not running: not handed on. Bad process ids: false at once.
    EXPECT_FALSE(f.bus.send(request(Kind::tunesNextTrack, tunes)));
    auto pid = request(Kind::memoryFreezePID, memory);
    pid.targetPID = 0;
    EXPECT_FALSE(f.bus.send(pid));
    // A value that would pass for an option: no command line, so it travels as a file (not running: false).
    auto smuggled = request(Kind::sageAskPrompt, KestSuiteApp::of(A::kestSage));
    smuggled.payload = "--all";
    // The tool exists and would succeed, so the false result below comes from the payload "--all"
    // being kept off the command line, not from a missing tool.
    writeFile(home.filePath(".local/bin/kestsage-cli"), "#!/bin/sh\nexit 0\n", true);
    EXPECT_FALSE(f.bus.send(smuggled));
    // No tool run was queued by any of the three refused requests.
    EXPECT_EQ(f.scheduler.detachedWaiting(), 0u);
    qputenv("HOME", previousHome);
}

#include "KestSuiteCommandBusTest.moc"
