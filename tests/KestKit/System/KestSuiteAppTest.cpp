// The roster: the table's facts, strict raw values, and where a member is installed, running and
// launched on this desktop (fixture data folders, a private session bus, a process named like it).
#include "KestKit/System/KestSuiteApp.h"

#include <gtest/gtest.h>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

// The sample member for most tests here. As a constexpr it also requires the lookup to work at
// compile time.
constexpr KestSuiteApp reaper = KestSuiteApp::of(KestAppIdentity::kestReaper);

// A failed ASSERT leaves only this helper, not the calling test, which then goes on without the
// file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(KestSuiteApp, TableOverTheDesignRoster) {
    const auto& all = KestSuiteApp::allCases();
    // Fatal on a mismatch, because front() and back() on an empty table would be undefined.
    ASSERT_EQ(all.size(), 53u);
    EXPECT_EQ(all.front().rawValue(), QStringLiteral("KestReaper"));
    EXPECT_EQ(all.back().rawValue(), QStringLiteral("KestInspector"));
    EXPECT_EQ(KestSuiteApp::of(KestAppIdentity::kestDriveHealth).rawValue(), QStringLiteral("KestDriveHealth"));
    EXPECT_EQ(reaper.bundleIdentifier(), QStringLiteral("com.kestrolyn.kestreaper"));
    EXPECT_EQ(KestSuiteApp::of(KestAppIdentity::kestMemory).symbolName(), QStringLiteral("memorychip.fill"));
    // Two members share one symbol, so a symbol name cannot be used to identify a member.
    EXPECT_EQ(KestSuiteApp::of(KestAppIdentity::kestTunnel).symbolName(),
              KestSuiteApp::of(KestAppIdentity::kestInspector).symbolName());
    EXPECT_EQ(KestSuiteApp::of(KestAppIdentity::kestInspector).symbolName(), QStringLiteral("checkmark.shield.fill"));

    QSet<QString> raws;
    // Each member must be found again by its identity and by its raw value. The set catches
    // duplicates: two equal raw values would leave fewer than 53.
    for (const KestSuiteApp member : all) {
        raws.insert(member.rawValue());
        EXPECT_EQ(KestSuiteApp::member(member.identity()), member);
        EXPECT_EQ(KestSuiteApp::fromRawValue(member.rawValue()), member);
        EXPECT_EQ(member.bundleIdentifier(), QStringLiteral("com.kestrolyn.") + member.rawValue().toLower());
    }
    EXPECT_EQ(raws.size(), 53);
    // Roster identities outside the suite's buses are no members.
    EXPECT_FALSE(KestSuiteApp::member(KestAppIdentity::lensmere));
}

// Raw values match with no folding or trimming: other letter case, a trailing blank and a JSON
// number each give no member.
TEST(KestSuiteApp, RawValuesAreExact) {
    EXPECT_FALSE(KestSuiteApp::fromRawValue(u"kestreaper"));
    EXPECT_FALSE(KestSuiteApp::fromRawValue(u"KestReaper "));
    EXPECT_FALSE(KestSuiteApp::fromJson(QJsonValue(QStringLiteral("kestreaper"))));
    EXPECT_FALSE(KestSuiteApp::fromJson(QJsonValue(1)));
    EXPECT_EQ(KestSuiteApp::fromJson(reaper.toJson()), reaper);
}

TEST(KestSuiteApp, InstalledFromTheFirstDataFolderThatHoldsTheEntry) {
    QTemporaryDir home, system;
    KestSuiteDesktop desktop;
    // With the bus off, a service running in the session cannot influence the result.
    desktop.useSessionBus = false;
    desktop.dataFolders = {home.path(), QStringLiteral("relative/ignored"), system.path()};
    EXPECT_FALSE(reaper.installedURL(desktop));
    EXPECT_FALSE(reaper.launch(desktop));  // neither running nor installed: nothing opens

    // Only the later folder has the entry at first, so the search must go past the home folder.
    // The home copy written next then takes precedence over it.
    writeFile(system.filePath(QStringLiteral("applications/com.kestrolyn.kestreaper.desktop")), "[Desktop Entry]\n");
    EXPECT_EQ(reaper.installedURL(desktop),
              system.filePath(QStringLiteral("applications/com.kestrolyn.kestreaper.desktop")));
    writeFile(home.filePath(QStringLiteral("applications/com.kestrolyn.kestreaper.desktop")), "[Desktop Entry]\n");
    EXPECT_EQ(reaper.installedURL(desktop),
              home.filePath(QStringLiteral("applications/com.kestrolyn.kestreaper.desktop")));
    // An entry named in other letter case is another file.
    EXPECT_FALSE(KestSuiteApp::of(KestAppIdentity::kestMemory).isInstalled(desktop));
}

TEST(KestSuiteApp, LaunchStartsTheDesktopEntrysCommand) {
    QTemporaryDir data;
    const QString marker = data.filePath(QStringLiteral("started"));
    // The action group stands first and has its own Exec, so taking the first Exec line in the
    // file would run "false". The marker appears only if the [Desktop Entry] command runs, with
    // its quotes removed.
    writeFile(data.filePath(QStringLiteral("applications/com.kestrolyn.kestreaper.desktop")),
              "[Desktop Action New]\nExec=false\n\n[Desktop Entry]\nName=KestReaper\nExec=touch \"" +
                  QFile::encodeName(marker) + "\" %U\n");
    KestSuiteDesktop desktop;
    desktop.useSessionBus = false;
    desktop.dataFolders = {data.path()};
    // result() blocks until the launch has been reported, which may be before touch has done its
    // work; hence the wait for the marker.
    EXPECT_TRUE(reaper.launchInBackground(desktop).result());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 20000));

    // A command that cannot start is a failed launch.
    writeFile(data.filePath(QStringLiteral("applications/com.kestrolyn.kestmemory.desktop")),
              "[Desktop Entry]\nExec=/nonexistent/kestmemory\n");
    EXPECT_FALSE(KestSuiteApp::of(KestAppIdentity::kestMemory).launch(desktop));
}

TEST(KestDesktopEntry, ExecArgumentsFollowTheQuotingRules) {
    struct Row {
        const char* exec;
        QStringList arguments;
    };
    // Field codes vanish even inside a word, so "--open=%f" leaves "--open=", while "%%" becomes
    // one percent sign. Inside quotes an escaped $HOME stays as literal text and is not expanded;
    // "\s" is a blank. An unclosed quote, or a shell character such as ; or $( outside quotes,
    // rejects the whole line: the list is empty instead of holding the readable part.
    const Row rows[] = {
        {"kestreaper %U", {QStringLiteral("kestreaper")}},
        {"\"/opt/Kest Reaper/bin\" --open=%f -x",
         {QStringLiteral("/opt/Kest Reaper/bin"), QStringLiteral("--open="), QStringLiteral("-x")}},
        {"app --rate 50%%", {QStringLiteral("app"), QStringLiteral("--rate"), QStringLiteral("50%")}},
        {"sh -c \"echo \\\"hi\\\" \\$HOME\"",
         {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo \"hi\" $HOME")}},
        {"\"app\\sname\" x", {QStringLiteral("app name"), QStringLiteral("x")}},
        {"app \"unclosed", {}},
        {"app; rm -rf ~", {}},
        {"app $(id)", {}},
        {"", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KestDesktopEntry::execArguments(QString::fromUtf8(row.exec)), row.arguments) << row.exec;
}

TEST(KestSuiteApp, RunningByAProcessOfThisUserNamedLikeIt) {
    KestSuiteDesktop desktop;
    desktop.useSessionBus = false;
    EXPECT_FALSE(reaper.isRunning(desktop));
    // The child sends one byte once it has renamed itself. Without that wait the parent could look
    // while the child still has the test program's name.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_NAME, "kestreaper", 0, 0, 0);
        // After the fork the child keeps to plain system calls and leaves by _exit, so it runs
        // none of the parent's exit handlers or remaining tests.
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_TRUE(reaper.isRunning(desktop));  // "kestreaper" against "KestReaper": case ignored
    EXPECT_FALSE(KestSuiteApp::of(KestAppIdentity::kestMemory).isRunning(desktop));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // waitpid has collected the child by now; as a zombie it would still be listed under its name.
    EXPECT_FALSE(reaper.isRunning(desktop));
}

namespace {

// Plays the part of a running member by answering the desktop's Activate call and counting it.
// Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    int activations = 0;
public Q_SLOTS:
    void Activate(const QVariantMap&) { ++activations; }
};

}  // namespace

TEST(KestSuiteApp, RunningOnTheSessionBusIsActivatedWithoutLookingForAnEntry) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "these tests run inside dbus-run-session";
    QObject application;
    // Owned by its parent, so it is destroyed along with application and needs no delete.
    auto* adaptor = new ApplicationAdaptor(&application);
    // The object path is the bundle identifier with slashes for dots. It is registered before the
    // name, so a caller that sees the name also finds the object.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/com/kestrolyn/kestreaper"), &application));
    ASSERT_TRUE(bus.registerService(QStringLiteral("com.kestrolyn.kestreaper")));

    KestSuiteDesktop desktop;
    // With no folder to search, a successful launch can only have come through the bus.
    desktop.dataFolders = {};  // nothing installed
    // The member answers on this thread, so wait with the event loop running.
    const QFuture<bool> launched = reaper.launchInBackground(desktop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.isFinished(); }, 20000));
    EXPECT_TRUE(launched.result());
    EXPECT_EQ(adaptor->activations, 1);
    EXPECT_TRUE(reaper.isRunning(desktop));

    bus.unregisterService(QStringLiteral("com.kestrolyn.kestreaper"));
    bus.unregisterObject(QStringLiteral("/com/kestrolyn/kestreaper"));
    // Once the name is released there is neither a running member nor an entry to start.
    EXPECT_FALSE(reaper.launch(desktop));
}

#include "KestSuiteAppTest.moc"
