/*
 * Checks how a suite command becomes a command-line call and how the tool's output becomes a
 * result. The first tests cover the steps that start no process: the command catalogue, the tool
 * names, the arguments built from an envelope and the one-line summary. Later ones write shell
 * scripts named like the tools into a temporary folder and run them with that folder passed as an
 * extra place to look. Two things reach beyond a single test: the language setting, which stays as
 * last set, and the session bus, which the last test needs.
 */
#include "KestKit/System/KestSuiteCLIBridge.h"

#include "KestKit/Localization/KestLanguage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Kind = KestSuiteCommandKind;
using A = KestAppIdentity;

// The script is closed before anything runs it, as Linux refuses to execute a file still open for
// writing. The name matters here, because the bridge finds a tool by its file name.
QString script(const QString& folder, const QString& name, const QByteArray& body) {
    const QString path = folder + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0755);
    return path;
}

// Builds an envelope with a new id and the current time, so two calls never give equal envelopes.
// The two members are the same whatever the kind; only the kind and the three optional values vary
// between tests.
KestSuiteCommandEnvelope envelope(Kind kind, std::optional<qint32> pid = std::nullopt,
                                  std::optional<QString> name = std::nullopt,
                                  std::optional<QString> payload = std::nullopt) {
    return {QUuid::createUuid(),
            QDateTime::currentDateTimeUtc(),
            KestSuiteApp::of(A::kestMemory),
            KestSuiteApp::of(A::kestReaper),
            kind,
            pid,
            std::move(name),
            std::move(payload)};
}

// The kit language is a setting (the tests' private XDG_CONFIG_HOME).
void useLanguage(KestLanguage language) {
    // The choice outlives the test that makes it, so a test that switches to Turkish has to set
    // English again at its end.
    KestLanguage::setCurrent(language);
}

}  // namespace

TEST(KestSuiteCommandTest, CatalogueHoldsEachStyleAndOwnerOnce) {
    int headless = 0, overlay = 0, window = 0;
    QSet<int> owners;
    for (Kind kind : KestSuiteCommand::allCases()) {
        const QString raw = KestSuiteCommand::rawValue(kind);
        EXPECT_EQ(KestSuiteCommand::fromRawValue(raw), kind) << raw.toStdString();
        owners.insert(KestSuiteCommand::owner(kind).index());
        // Each case name begins with the owner's word ("memory…" for KestMemory).
        const QString word = KestSuiteCommand::owner(kind).rawValue().mid(4).toLower();
        // mid(4) has cut off "Kest", so KestMemory gives "memory", and memorySmartOffload begins
        // with it.
        EXPECT_TRUE(raw.toLower().startsWith(word)) << raw.toStdString();
        // There is no default branch, so a compiler that warns about unhandled enum values points
        // here when a style is added.
        switch (KestSuiteCommand::executionStyle(kind)) {
            case KestSuiteCommandExecutionStyle::headlessFeature:
                ++headless;
                break;
            case KestSuiteCommandExecutionStyle::overlayOrMiniUI:
                ++overlay;
                break;
            case KestSuiteCommandExecutionStyle::openUI:
                ++window;
                break;
        }
        EXPECT_EQ(KestSuiteCommand::isHeadlessFeature(kind),
                  KestSuiteCommand::executionStyle(kind) == KestSuiteCommandExecutionStyle::headlessFeature);
    }
    // Together 157 kinds. Adding, removing or restyling a command changes these totals, and the
    // owner count below changes when a member gets its first command or loses its last.
    EXPECT_EQ(headless, 85);
    EXPECT_EQ(overlay, 16);
    EXPECT_EQ(window, 56);
    EXPECT_EQ(owners.size(), 42);
    EXPECT_EQ(KestSuiteCommand::allCases().front(), Kind::memorySmartOffload);
    EXPECT_EQ(KestSuiteCommand::allCases().back(), Kind::inspectorOpenStudio);
    // Neither letter case nor a trailing blank is forgiven.
    for (const char* bad : {"", "MemorySmartOffload", "memorySmartOffload ", "unknown"})
        EXPECT_EQ(KestSuiteCommand::fromRawValue(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(KestSuiteCommand::styleFromRawValue(u"openUI"), KestSuiteCommandExecutionStyle::openUI);
    EXPECT_EQ(KestSuiteCommand::styleFromRawValue(u"OpenUI"), std::nullopt);
}

// The order of the names is the order in which they are tried, so it is part of what is checked.
// KestMemory prefers the "-cli" name, KestHypervisor the plain one, and KestFetcher has a shorter
// name of its own in front.
TEST(KestSuiteCLIBridgeTest, ToolNamesPerMember) {
    EXPECT_EQ(KestSuiteCLIBridge::cliBinaryNames(KestSuiteApp::of(A::kestMemory)),
              QStringList({"kestmemory-cli", "kestmemory"}));
    EXPECT_EQ(KestSuiteCLIBridge::cliBinaryNames(KestSuiteApp::of(A::kestHypervisor)),
              QStringList({"kesthypervisor", "kesthypervisor-cli"}));
    EXPECT_EQ(KestSuiteCLIBridge::cliBinaryNames(KestSuiteApp::of(A::kestFetcher)),
              QStringList({"kestfetch", "kestfetcher-cli", "kestfetcher"}));
}

// One row per kind with a command line (and the edge cases of the free values): the arguments, or
// none.
TEST(KestSuiteCLIBridgeTest, InvocationTable) {
    struct Row {
        Kind kind;
        // Pids 1 and -1 are not used. Freezing pid 1 gives no command line even with a name, while
        // reaperProcessTree with pid 1 falls back to the name "node". A usable pid wins over the
        // name: 77 with "node" gives "kill-tree 77".
        std::optional<qint32> pid;
        // Outer white space is trimmed, and blank text counts as missing. Which value wins depends
        // on the kind: given "n" and "p", resolverSwitchProfile uses "p" and automateRunWorkflow
        // uses "n", while tunnelSwitchTopology has no command line from a name alone. For
        // laterSaveURL the payload is the address and the name its title; with no payload the
        // clipboard is used and the title is dropped.
        std::optional<QString> name, payload;
        std::optional<QStringList> arguments;  // none: no command line
        // Rows that expect no command line never reach the check of this value, so the default
        // standing there says nothing about their owner.
        A::Case member = A::kestMemory;
    };
    // Not the same as an empty list, which would mean a tool called with no arguments.
    const auto none = std::optional<QStringList>();
    const std::optional<QString> no;
    // A query needs both a database and a statement. They come from JSON, where path wins over
    // file and sql over query, from text split at "::", or from the name and the payload. A lone
    // "{" is not valid JSON, so with the name "/n.db" it is taken as the statement itself. The
    // check for a leading dash comes after trimming and splitting, so " --all" and the right side
    // of "/a.db :: --drop" are both refused. The explicit length of 10 keeps the NUL and the text
    // behind it in the value.
    const Row rows[] = {
        {Kind::memorySmartOffload, {}, no, no, QStringList{"offload", "--mode", "gentle", "--json"}},
        {Kind::memoryBalancedOffload, {}, no, no, QStringList{"offload", "--mode", "balanced", "--json"}},
        {Kind::memoryThawAll, {}, no, "--all", QStringList{"thaw", "--all", "--json"}},
        {Kind::memoryFreezePID, 1, "Safari", no, none},
        {Kind::memoryFreezePID, 4242, " Web Browser ", no,
         QStringList{"freeze", "4242", "--json", "--name", "Web Browser"}},
        {Kind::memoryFreezePID, 4242, no, no, QStringList{"freeze", "4242", "--json"}},
        {Kind::reaperAllFrozen, {}, no, no, QStringList{"kill-frozen", "--json"}, A::kestReaper},
        {Kind::reaperProcessTree, 1, "node", no, QStringList{"kill-tree", "node", "--json"}, A::kestReaper},
        {Kind::reaperProcessTree, 77, "node", no, QStringList{"kill-tree", "77", "--json"}, A::kestReaper},
        {Kind::reaperProcessTree, {}, no, "p", QStringList{"kill-tree", "p", "--json"}, A::kestReaper},
        {Kind::reaperProcessTree, -1, no, no, none},
        {Kind::batteryToggleTopUp, {}, no, "  Enabled \n", QStringList{"topup", "on", "--json"}, A::kestBattery},
        {Kind::batteryToggleTopUp, {}, no, "0", QStringList{"topup", "off", "--json"}, A::kestBattery},
        {Kind::batteryToggleTopUp, {}, no, "maybe", QStringList{"topup", "toggle", "--json"}, A::kestBattery},
        {Kind::batteryToggleTopUp, {}, no, no, QStringList{"topup", "toggle", "--json"}, A::kestBattery},
        {Kind::onionNewIdentity, {}, no, no, QStringList{"newnym", "--json"}, A::kestOnion},
        {Kind::resolverToggleShield, {}, no, "DISABLE", QStringList{"shield", "off", "--json"}, A::kestResolver},
        {Kind::resolverSwitchProfile, {}, "n", "p", QStringList{"profile", "p", "--json"}, A::kestResolver},
        {Kind::resolverSwitchProfile, {}, no, no, none},
        {Kind::automateRunWorkflow, {}, no, no, QStringList{"run", "--json"}, A::kestAutomate},
        {Kind::automateRunWorkflow, {}, "n", "p", QStringList{"run", "n", "--json"}, A::kestAutomate},
        {Kind::seekQuickSearch, {}, "n", no, QStringList{"search", "n", "--limit", "25", "--json"}, A::kestSeek},
        {Kind::laterSaveURL,
         {},
         "Title",
         "https://x",
         QStringList{"save", "https://x", "--json", "--title", "Title"},
         A::kestLater},
        {Kind::laterSaveURL, {}, "Title", no, QStringList{"save", "--clipboard", "--json"}, A::kestLater},
        {Kind::sageAskPrompt, {}, no, " \t\n", none},
        {Kind::sageAskPrompt, {}, no, "why?", QStringList{"ask", "why?", "--json"}, A::kestSage},
        {Kind::sageIndexFolder, {}, "n", "/d", QStringList{"index", "/d", "--json"}, A::kestSage},
        {Kind::queryRunQuery,
         {},
         no,
         R"({"file":" /a.db ","query":" select 1 "})",
         QStringList{"query", "/a.db", "select 1", "--json"},
         A::kestQuery},
        {Kind::queryRunQuery,
         {},
         no,
         R"({"path":"/p.db","file":"/f.db","sql":"s","query":"q"})",
         QStringList{"query", "/p.db", "s", "--json"},
         A::kestQuery},
        {Kind::queryRunQuery,
         {},
         no,
         "/a.db  ::  select 1",
         QStringList{"query", "/a.db", "select 1", "--json"},
         A::kestQuery},
        {Kind::queryRunQuery,
         {},
         "/a.db",
         "select 1",
         QStringList{"query", "/a.db", "select 1", "--json"},
         A::kestQuery},
        {Kind::queryRunQuery, {}, no, "select 1", none},
        {Kind::queryRunQuery, {}, no, " :: ", none},
        {Kind::queryRunQuery, {}, no, R"({"path":5})", none},
        {Kind::queryRunQuery, {}, "/n.db", "{", QStringList{"query", "/n.db", "{", "--json"}, A::kestQuery},
        {Kind::gridRunSQL, {}, no, "/g.csv::select *", QStringList{"sql", "/g.csv", "select *", "--json"}, A::kestGrid},
        {Kind::hostingParkFolder, {}, no, "/site", QStringList{"park", "/site"}, A::kestHosting},
        {Kind::hostingToggleTLS, {}, no, no, QStringList{"secure", "all"}, A::kestHosting},
        {Kind::hostingToggleTLS, {}, no, "site", QStringList{"secure", "site"}, A::kestHosting},
        {Kind::cratesRefresh, {}, no, no, QStringList{"status", "--json"}, A::kestCrates},
        {Kind::cratesStartAll, {}, no, no, QStringList{"start-all", "--json"}, A::kestCrates},
        {Kind::cratesStopAll, {}, no, no, QStringList{"stop-all", "--json"}, A::kestCrates},
        {Kind::cratesPruneDangling, {}, no, no, QStringList{"prune", "--json"}, A::kestCrates},
        {Kind::reposRefresh, {}, "n", no, QStringList{"refresh", "n", "--json"}, A::kestRepos},
        {Kind::reposGenerateAICommit, {}, no, no, QStringList{"ai-commit", "--json"}, A::kestRepos},
        {Kind::volumesRefreshDrives, {}, no, no, QStringList{"list", "--json"}, A::kestVolumes},
        {Kind::volumesEjectAllExternal, {}, no, no, QStringList{"eject-all", "--json"}, A::kestVolumes},
        {Kind::bastionToggleLockdown, {}, no, "true", QStringList{"lockdown", "on", "--json"}, A::kestBastion},
        {Kind::bastionSetMode, {}, "n", no, QStringList{"mode", "n", "--json"}, A::kestBastion},
        {Kind::bastionSwitchProfile, {}, no, "p", QStringList{"profile", "p", "--json"}, A::kestBastion},
        {Kind::bastionBlockProcess, {}, "n", "p", QStringList{"block", "n", "--json"}, A::kestBastion},
        {Kind::hypervisorRefresh, {}, no, no, QStringList{"list", "--json"}, A::kestHypervisor},
        {Kind::hypervisorStartMachine, {}, "vm", no, QStringList{"start", "vm", "--headless"}, A::kestHypervisor},
        {Kind::hypervisorStopMachine, {}, no, "vm", QStringList{"stop", "vm"}, A::kestHypervisor},
        {Kind::hypervisorCreateSnapshot, {}, "vm", "snap", QStringList{"snapshot", "vm", "snap"}, A::kestHypervisor},
        {Kind::hypervisorCreateSnapshot, {}, no, "vm", QStringList{"snapshot", "vm"}, A::kestHypervisor},
        {Kind::galleryQuickUpscale,
         {},
         no,
         "/i.png",
         QStringList{"upscale", "/i.png", "--scale", "2", "--json"},
         A::kestGallery},
        {Kind::galleryRemoveBackground, {}, "/i.png", no, QStringList{"remove-bg", "/i.png", "--json"}, A::kestGallery},
        {Kind::handheldScanDevices, {}, no, no, QStringList{"scan", "--json"}, A::kestHandheld},
        {Kind::handheldStartBackup, {}, no, no, QStringList{"backup", "--json"}, A::kestHandheld},
        {Kind::handheldExportMessages, {}, "n", "p", QStringList{"export-messages", "p", "--json"}, A::kestHandheld},
        {Kind::recoveryScanSnapshots, {}, no, no, QStringList{"snapshots", "/", "--json"}, A::kestRecovery},
        {Kind::tunnelSwitchTopology, {}, "n", no, none},
        {Kind::tunnelSwitchTopology, {}, no, "mesh", QStringList{"mode", "mesh", "--json"}, A::kestTunnel},
        {Kind::tunnelToggleKillSwitch, {}, no, "off", QStringList{"killswitch", "off", "--json"}, A::kestTunnel},
        {Kind::tunnelImportURI, {}, no, "wg://x", QStringList{"import", "wg://x", "--json"}, A::kestTunnel},
        {Kind::snapshotRunAll, {}, no, no, QStringList{"run", "--all"}, A::kestSnapshot},
        {Kind::snapshotRunPlan, {}, no, no, QStringList{"run", "--all"}, A::kestSnapshot},
        {Kind::snapshotRunPlan, {}, "plan", no, QStringList{"run", "plan"}, A::kestSnapshot},
        {Kind::pomodoroToggleShield, {}, no, "enable", QStringList{"shield", "on", "--json"}, A::kestPomodoro},
        {Kind::pomodoroSyncProjectRules, {}, no, no, QStringList{"sync-rules", "--json"}, A::kestPomodoro},
        {Kind::todoCompleteTask, {}, "n", no, none},
        {Kind::todoCompleteTask, {}, no, "t1", QStringList{"done", "t1"}, A::kestTodo},
        {Kind::todoRefreshFromFocus, {}, no, no, QStringList{"status", "--json"}, A::kestTodo},
        {Kind::removerScanApp, {}, "App", no, QStringList{"scan", "App", "--json"}, A::kestRemover},
        {Kind::removerScanOrphans, {}, no, no, QStringList{"orphans", "--json"}, A::kestRemover},
        {Kind::traySwitchProfile, {}, no, "work", QStringList{"profile", "use", "work", "--json"}, A::kestTray},
        {Kind::trayScanNow, {}, no, no, QStringList{"status", "--json"}, A::kestTray},
        {Kind::trayPrivacyAudit, {}, no, no, QStringList{"privacy-audit", "--json"}, A::kestTray},
        {Kind::inspectorScanMac, {}, no, no, QStringList{"scan-mac", "--json"}, A::kestInspector},
        {Kind::inspectorScanMobile, {}, no, no, QStringList{"scan-mobile", "--json"}, A::kestInspector},
        {Kind::inspectorExportPDF,
         {},
         no,
         "/r.pdf",
         QStringList{"export-pdf", "--json", "--out", "/r.pdf"},
         A::kestInspector},
        {Kind::inspectorVerifyReport, {}, "r", no, QStringList{"verify-report", "r", "--json"}, A::kestInspector},
        {Kind::inspectorDoctor, {}, no, no, QStringList{"doctor", "--json"}, A::kestInspector},
        // Kinds without a command line.
        {Kind::tunesNextTrack, {}, no, "x", none},
        {Kind::memoryOpenDiskLab, {}, no, no, none},
        {Kind::memoryToggleHUD, {}, no, no, none},
        // A free value that would reach the tool as an option gives no command line.
        {Kind::sageAskPrompt, {}, no, " --all", none},
        {Kind::sageAskPrompt, {}, no, "-", none},
        {Kind::memoryFreezePID, 4242, "-rf", no, none},
        {Kind::queryRunQuery, {}, no, "/a.db :: --drop", none},
        {Kind::queryRunQuery, {}, no, R"({"path":"-x","sql":"s"})", none},
        {Kind::hypervisorCreateSnapshot, {}, "vm", "--force", none},
        {Kind::laterSaveURL, {}, "-t", "https://x", none},
        {Kind::inspectorExportPDF, {}, no, "--out=/etc", none},
        {Kind::sageAskPrompt, {}, no, QString::fromUtf8("why\0 --all", 10), none},
        {Kind::sageAskPrompt,
         {},
         no,
         QString(1 << 20, u'x'),
         QStringList{"ask", QString(1 << 20, u'x'), "--json"},
         A::kestSage},
        // A toggle word is a fixed word whatever the payload.
        {Kind::batteryToggleTopUp, {}, no, "--on", QStringList{"topup", "toggle", "--json"}, A::kestBattery},
    };
    for (const Row& row : rows) {
        const auto line = KestSuiteCLIBridge::invocation(envelope(row.kind, row.pid, row.name, row.payload));
        const std::string label =
            KestSuiteCommand::rawValue(row.kind).toStdString() + " " + row.payload.value_or("<none>").toStdString();
        // A row without arguments ends here, as there is no line to look into.
        if (!row.arguments) {
            EXPECT_EQ(line, std::nullopt) << label;
            continue;
        }
        // Fatal, because the next checks dereference the result.
        ASSERT_TRUE(line.has_value()) << label;
        EXPECT_EQ(line->arguments, *row.arguments) << label << ": " << line->arguments.join(u'|').toStdString();
        // The envelope names KestMemory and KestReaper for every row, so a row expecting
        // KestBattery shows that the target follows from the kind and not from the envelope.
        EXPECT_EQ(line->targetApp, *KestSuiteApp::member(KestAppIdentity(row.member))) << label;
    }

    // Exactly the 60 headless kinds of the table have a command line (with every value given).
    int withLine = 0;
    // The values are chosen to satisfy each form of input at once: 4242 is a usable pid, "/n.db"
    // can be a name or a database, and "/p::s" splits into a database and a statement. A kind
    // still without a command line therefore has none at all.
    for (Kind kind : KestSuiteCommand::allCases()) {
        const bool has = KestSuiteCLIBridge::invocation(envelope(kind, 4242, "/n.db", "/p::s")).has_value();
        if (has) {
            EXPECT_TRUE(KestSuiteCommand::isHeadlessFeature(kind)) << KestSuiteCommand::rawValue(kind).toStdString();
        }
        withLine += has;
    }
    // Of the 85 headless kinds, 25 have no command line. A new mapping has to raise this number
    // and should get a row in the table above.
    EXPECT_EQ(withLine, 60);
}

TEST(KestSuiteCLIBridgeTest, ExtractSummary) {
    struct Row {
        const char *out, *err;
        int code;
        const char* summary;
    };
    // A JSON object on stdout comes first, even after a failure: the first non-empty text among
    // summary, message and error is taken, in that order. An array is reported by its length.
    // Otherwise a failed run gives the first stderr line that is not blank, trimmed, and a
    // successful one the first line of stdout. With no output at all, a sentence is built from the
    // tool's name and, on failure, its code. A summary that is a number does not count, so the raw
    // line is shown.
    const Row rows[] = {
        {R"({"summary":"","message":"Freed 2 GB"})", "", 0, "Freed 2 GB"},
        {R"({"summary":"s","message":"m","error":"e"})", "", 1, "s"},
        {R"({"error":"boom"})", "", 3, "boom"},
        {"[1,2,3]", "", 0, "tool: 3 item(s)"},
        {"", "", 0, "tool completed."},
        {"", "", 2, "tool exited with code 2."},
        {"out line", "\n  \t\n   third line  \nfourth", 2, "third line"},
        {"first\nsecond", "ignored on success", 0, "first"},
        {R"({"summary":5})", "", 0, R"({"summary":5})"},
        {"\"text\"", "", 0, "\"text\""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KestSuiteCLIBridge::extractSummary(QString::fromUtf8(row.out), QString::fromUtf8(row.err), "tool",
                                                     row.code),
                  QString::fromUtf8(row.summary))
            << row.out << " / " << row.err;
}

TEST(KestSuiteCLIBridgeTest, FindsToolInExtraFolderFirstAndReportsNoneOtherwise) {
    QTemporaryDir first, second;
    const QString extraCopy = script(second.path(), "kestmemory", "exit 0");
    script(first.path(), "not-a-tool", "exit 0");
    const auto memory = KestSuiteApp::of(A::kestMemory);
    // The empty and the relative folder are passed over and the first real one holds no matching
    // name, so the search goes on to the second. There the plain name is enough, as no "-cli" copy
    // exists yet.
    EXPECT_EQ(KestSuiteCLIBridge::cliExecutableURL(memory, {"", "relative", first.path(), second.path()}), extraCopy);
    // The "-cli" name is tried before the plain one in the same folder.
    const QString cliName = script(second.path(), "kestmemory-cli", "exit 0");
    EXPECT_EQ(KestSuiteCLIBridge::cliExecutableURL(memory, {second.path()}), cliName);
    // Holds only on a machine where no KestWhiteboard tool is installed, since the usual folders
    // are searched too.
    EXPECT_FALSE(KestSuiteCLIBridge::isCLIAvailable(KestSuiteApp::of(A::kestWhiteboard)));
    EXPECT_EQ(KestSuiteCLIBridge::cliExecutableURL(KestSuiteApp::of(A::kestWhiteboard), {first.path()}), std::nullopt);
}

TEST(KestSuiteCLIBridgeTest, RunsToolAndCondensesItsOutput) {
    useLanguage(KestLanguage::en);
    QTemporaryDir tools;
    // The script records its arguments in a file next to itself and then prints padded text on
    // both streams, so that the call and the trimming can both be checked afterwards.
    script(tools.path(), "kestmemory-cli",
           "printf '%s\\n' \"$*\" > \"$(dirname \"$0\")/args\"\n"
           "echo '  {\"summary\":\"Thawed 3 apps\"}  '\necho ' warn ' >&2\nexit 0");
    const auto result = KestSuiteCLIBridge::runCLI(envelope(Kind::memoryThawAll), {tools.path()}, 10);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->succeeded);
    EXPECT_EQ(result->exitCode, 0);
    // The two blanks on each side and the newline are gone, while the JSON itself is left as
    // printed.
    EXPECT_EQ(result->stdoutText, R"({"summary":"Thawed 3 apps"})");
    EXPECT_EQ(result->stderrText, "warn");
    EXPECT_EQ(result->transport, KestSuiteCommandTransport::cli("kestmemory-cli"));
    EXPECT_EQ(result->summary, "Thawed 3 apps");
    QFile args(tools.filePath("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // "$*" joins the arguments with blanks, so this is the row for memoryThawAll from the table
    // above, as the tool received it.
    EXPECT_EQ(args.readAll(), "thaw --all --json\n");

    // A failing tool: its code and its condensed error; no tool or no command line: no result.
    script(tools.path(), "kestreaper-cli", "echo 'no such process' >&2\nexit 3");
    const auto failed = KestSuiteCLIBridge::runCLI(envelope(Kind::reaperAllFrozen), {tools.path()}, 10);
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->succeeded);
    EXPECT_EQ(failed->exitCode, 3);
    EXPECT_EQ(failed->summary, "no such process");
    // Must stay ahead of the kestcrates-cli script written below: at this point the kind has a
    // command line but no tool to run it.
    EXPECT_EQ(KestSuiteCLIBridge::runCLI(envelope(Kind::cratesRefresh), {tools.path()}, 10), std::nullopt);
    // The opposite case: the KestMemory tool is there, but the kind has no command line.
    EXPECT_EQ(KestSuiteCLIBridge::runCLI(envelope(Kind::memoryOpenDiskLab), {tools.path()}, 10), std::nullopt);
    // A tool ended by a signal reports 128 + the signal.
    script(tools.path(), "kestcrates-cli", "kill -9 $$");
    const auto killed = KestSuiteCLIBridge::runCLI(envelope(Kind::cratesRefresh), {tools.path()}, 10);
    ASSERT_TRUE(killed.has_value());
    EXPECT_EQ(killed->exitCode, 128 + 9);
    // The script printed nothing before it died, so the summary falls back to the sentence with
    // the code, 128 + 9 = 137.
    EXPECT_EQ(killed->summary, "kestcrates-cli exited with code 137.");
}

TEST(KestSuiteCLIBridgeTest, RawRunWithoutToolIsNotInstalledInBothLanguages) {
    const auto member = KestSuiteApp::of(A::kestWhiteboard);
    useLanguage(KestLanguage::en);
    // Unlike runCLI, which returns nothing when the tool is absent, this call always has a result
    // to give: 127, the code shells use for a command not found, with the transport marked
    // unavailable.
    auto result = KestSuiteCLIBridge::runRawCLI(member, {"x"}, {}, 5);
    EXPECT_EQ(result, (KestSuiteCommandResult{false, 127, "", "KestWhiteboard CLI binary not found.",
                                              KestSuiteCommandTransport::unavailable(),
                                              "KestWhiteboard CLI is not installed."}));
    useLanguage(KestLanguage::tr);
    // The summary is put into the language in force at the time of the call, so the same call now
    // gives Turkish text.
    EXPECT_EQ(KestSuiteCLIBridge::runRawCLI(member, {}, {}, 5).summary, "KestWhiteboard CLI aracı kurulu değil.");
    // Later tests compare English texts, and the setting would otherwise stay Turkish for them.
    useLanguage(KestLanguage::en);
}

TEST(KestSuiteCLIBridgeTest, TimeLimitEndsToolThatIgnoresTermination) {
    useLanguage(KestLanguage::en);
    QTemporaryDir tools;
    // Ignores SIGTERM and leaves a grandchild holding the pipes: the group is killed after the grace.
    const QString tool = script(tools.path(), "stubborn", "trap '' TERM\nsleep 60 &\nwhile :; do sleep 1; done");
    QElapsedTimer clock;
    clock.start();
    const auto result = KestSuiteCLIBridge::runExecutable(tool, {}, 0.2);
    // -1 stands for a run that has no exit code of its own, both here at the time limit and below
    // for a tool that never started.
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_FALSE(result.succeeded);
    // Running out of time is reported with the same text as a cancellation, so the text alone does
    // not tell the two apart.
    EXPECT_EQ(result.summary, "Operation cancelled.");
    EXPECT_EQ(result.stderrText, "Operation cancelled.");
    EXPECT_EQ(result.transport, KestSuiteCommandTransport::cli("stubborn"));
    // 0.2 s counts as 1 s: the tool was not asked to stop before then.
    EXPECT_GE(clock.elapsed(), 1000);

    const QString missing = tools.filePath("missing");
    // The runner throws when a file cannot be started; here that failure comes back as an ordinary
    // result, so the caller needs no try block. Only the presence of a text is checked, not its
    // wording.
    const auto notStarted = KestSuiteCLIBridge::runExecutable(missing, {}, 5);
    EXPECT_EQ(notStarted.exitCode, -1);
    EXPECT_FALSE(notStarted.summary.isEmpty());
}

TEST(KestSuiteCLIBridgeTest, TimeLimitsAreBounded) {
    struct Row {
        double in, out;
    };
    // The limit is kept between 1 second and 86400, which is one day (24 * 3600). NaN needs its
    // own care, because every ordering comparison with it is false and a plain clamp would let it
    // through; it gives 1. Infinity gives the upper bound, and 45 passes unchanged.
    const Row rows[] = {{0, 1},
                        {-1, 1},
                        {std::nan(""), 1},
                        {0.2, 1},
                        {45, 45},
                        {1e300, 86400},
                        {std::numeric_limits<double>::infinity(), 86400}};
    for (const Row& row : rows)
        EXPECT_EQ(KestSuiteCLIBridge::clampedTimeLimit(row.in), row.out) << row.in;
}

TEST(KestSuiteCLIBridgeTest, DataChangedIsPostedOnTheSessionBus) {
    const auto member = KestSuiteApp::of(A::kestTodo);
    // The last part is the member's raw value in lower case, so each member has a name of its own
    // to listen for.
    EXPECT_EQ(KestSuiteCLIBridge::dataChangedNotificationName(member), "com.kestrolyn.suite.datachanged.kesttodo");
    KestSuiteNotifier notifier;
    ASSERT_TRUE(notifier.isConnected());
    int received = 0;
    // Observing has to come before posting, because the bus does not keep a signal for those who
    // subscribe later.
    auto observation = notifier.observe(KestSuiteCLIBridge::dataChangedNotificationName(member),
                                        [&](const std::optional<QString>&) { ++received; });
    KestSuiteCLIBridge::postDataChanged(member, notifier);
    // The wait keeps the event loop running, which Qt needs in order to deliver the signal to this
    // thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received > 0; }, 20000));
    // The wait ends at the first arrival, so this also catches a second copy delivered along with
    // it.
    EXPECT_EQ(received, 1);
}
