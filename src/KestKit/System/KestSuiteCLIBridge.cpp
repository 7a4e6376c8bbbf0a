/*
 * Turns a suite command envelope into one run of the member's command line tool and reports how it
 * ended. `runCLI` is the main path: `invocation` picks the member and builds its arguments,
 * `cliExecutableURL` finds the program, `runExecutable` runs it under a time limit, and
 * `extractSummary` reduces the output to one line. `runRawCLI` enters at the second step with
 * arguments the caller has already built. Both block the calling thread until the run has ended.
 * No changing state is kept between calls; a run's timer thread and its lock live and die inside
 * `runExecutable`.
 */
#include "KestKit/System/KestSuiteCLIBridge.h"

#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/System/KestProcessRunner.h"

#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace KestSuiteCLIBridge {

namespace {

using Kind = KestSuiteCommandKind;

// The file test comes first because a folder normally carries the execute bit too and would pass
// `access` alone. Links are followed, so a link to a program counts.
bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

// Folds absent, empty and blank into one case, so later code needs a single test: "  a.db " gives
// "a.db", "   " gives none. The trim also means a leading space cannot hide a dash from
// `Values::use`.
std::optional<QString> present(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The values one command line is built from, and whether any value it used could pass for an option.
struct Values {
    // P and N are the trimmed payload and target name, PID the process number as text. Each is
    // none when the envelope has nothing usable for it.
    std::optional<QString> P, N, PID;
    // Goes from false to true and is never reset, so one bad value rejects the whole command line,
    // whatever is added after it.
    bool smuggled = false;

    // Marks a free value as used in the argument list. One that reads as an option, or holds a NUL
    // (which would cut the argument short), gives no command line.
    QString use(const QString& value) {
        // Only the first character counts for the dash: "--all" is refused, "my-plan" passes. The
        // value is returned unchanged in both cases; the refusal happens later, in `make`.
        if (value.startsWith(u'-') || value.contains(QChar(0))) smuggled = true;
        return value;
    }
    // The first argument wins when both are present, so the order of the call states which field a
    // command prefers.
    std::optional<QString> either(const std::optional<QString>& a, const std::optional<QString>& b) const {
        return a ? a : b;
    }
};

}  // namespace

// Names are in order of preference, since the search takes the first one it finds. The general
// rule gives "kestmemory-cli", then "kestmemory"; the two members handled first do not fit it, one
// preferring its bare name and one having a shorter name of its own.
QStringList cliBinaryNames(KestSuiteApp member) {
    if (member == KestSuiteApp::of(KestAppIdentity::kestHypervisor))
        return {QStringLiteral("kesthypervisor"), QStringLiteral("kesthypervisor-cli")};
    if (member == KestSuiteApp::of(KestAppIdentity::kestFetcher))
        return {QStringLiteral("kestfetch"), QStringLiteral("kestfetcher-cli"), QStringLiteral("kestfetcher")};
    const QString lower = member.lowerRawValue();
    return {lower + QStringLiteral("-cli"), lower};
}

// Search order is the caller's folders, then the user's own program folder, then
// `KestBinaryLocator`. The first hit ends the search, and none means no name was found in any of
// these places.
std::optional<QString> cliExecutableURL(KestSuiteApp member, const QStringList& extraSearchDirectories) {
    const QStringList names = cliBinaryNames(member);
    QStringList folders;
    // A relative folder would be resolved against the current directory, so the program found
    // would depend on where the host was started. Such entries are skipped, not reported.
    for (const QString& folder : extraSearchDirectories)
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder)) folders << folder;
    // An installed member on this desktop is a desktop entry, not a folder of programs: its tools
    // are found where programs live.
    folders << QDir::homePath() + QStringLiteral("/.local/bin");
    // Folders are the outer loop, so an earlier folder wins even when it holds only the less
    // preferred name. With "kestmemory" in the first folder and "kestmemory-cli" in the second,
    // the first is taken.
    for (const QString& folder : folders)
        for (const QString& name : names) {
            const QString candidate = folder + u'/' + name;
            if (isExecutableFile(candidate)) return candidate;
        }
    // Here the name order decides again: the locator is asked for the preferred name everywhere it
    // looks before the next name is tried.
    for (const QString& name : names)
        if (auto found = KestBinaryLocator::locate(name)) return found;
    return std::nullopt;
}

// Takes no search folders, so it does not account for those a caller hands to `runCLI` or
// `runRawCLI`.
bool isCLIAvailable(KestSuiteApp member) {
    return cliExecutableURL(member).has_value();
}

// The result is one of three fixed words, which is why `invocation` puts it in the arguments
// without `Values::use`. " Enabled " gives "on", "0" gives "off"; no payload and any unknown word
// give "toggle", so a misspelt "on" flips the state instead of failing.
QString normalizeToggleAction(const std::optional<QString>& payload) {
    const std::optional<QString> p = present(payload);
    if (!p) return QStringLiteral("toggle");
    const QString word = p->toLower();
    static const QStringList on{"on", "enable", "enabled", "true", "1"};
    static const QStringList off{"off", "disable", "disabled", "false", "0"};
    if (on.contains(word)) return QStringLiteral("on");
    if (off.contains(word)) return QStringLiteral("off");
    return QStringLiteral("toggle");
}

// Tries three forms in turn: a JSON object, "path::statement", and a bare statement with the
// target name as its path. A form that lacks a part falls through to the next one. Both parts of a
// result are trimmed and not empty.
std::optional<PathAndStatement> parsePathAndSQL(const std::optional<QString>& payload,
                                                const std::optional<QString>& targetName) {
    const std::optional<QString> P = present(payload);
    const std::optional<QString> N = present(targetName);
    if (!P) return std::nullopt;
    if (P->startsWith(u'{')) {
        const QJsonDocument document = QJsonDocument::fromJson(P->toUtf8());
        if (document.isObject()) {
            const QJsonObject o = document.object();
            // A key that is missing and one that holds something other than a string look the
            // same. An empty string still counts as found, so an empty "path" stops "file" from
            // being tried and the JSON form then fails below.
            const auto text = [&](const char* key) -> std::optional<QString> {
                const QJsonValue v = o.value(QLatin1StringView(key));
                if (v.isString()) return v.toString();
                return std::nullopt;
            };
            std::optional<QString> path = text("path");
            if (!path) path = text("file");
            if (path) {
                std::optional<QString> statement = text("sql");
                if (!statement) statement = text("query");
                if (statement && !path->trimmed().isEmpty() && !statement->trimmed().isEmpty())
                    return PathAndStatement{path->trimmed(), statement->trimmed()};
            }
        }
    }
    // Splits at the first "::" only, so later ones stay in the statement: "a.db::SELECT 1::text"
    // has it at 4 and gives "a.db" and "SELECT 1::text".
    if (const qsizetype at = P->indexOf(QStringLiteral("::")); at >= 0) {
        const QString path = P->left(at).trimmed();
        const QString statement = P->mid(at + 2).trimmed();
        if (!path.isEmpty() && !statement.isEmpty()) return PathAndStatement{path, statement};
    }
    // The whole payload becomes the statement here, including one that began with a brace but did
    // not yield both parts.
    if (N) return PathAndStatement{*N, *P};
    return std::nullopt;
}

// Builds arguments without looking for the program or starting anything. None means that the kind
// has no command line, a value it needs is absent, or a free value was refused. A new case must
// pass each value taken from the envelope through `v.use`, except the PID, and must return through
// `make`, where the refusal takes effect.
std::optional<KestSuiteCLIInvocation> invocation(const KestSuiteCommandEnvelope& envelope) {
    Values v;
    v.P = present(envelope.payload);
    v.N = present(envelope.targetName);
    // Only 2 and above is kept: 1 is the init process, and 0 and negative numbers address process
    // groups in `kill`. A smaller number is treated as no PID at all.
    if (envelope.targetPID && *envelope.targetPID >= 2) v.PID = QString::number(*envelope.targetPID);
    const auto& P = v.P;
    const auto& N = v.N;
    // PN prefers the payload and falls back to the target name; NP is the reverse. With payload
    // "work" and name "home", PN is "work" and NP is "home".
    const auto PN = v.either(P, N);
    const auto NP = v.either(N, P);
    const QString json = QStringLiteral("--json");
    const auto toggle = [&] { return normalizeToggleAction(P); };
    using A = KestAppIdentity;
    // The flag is tested here and not earlier because the argument list is a parameter: every
    // `v.use` inside it has run by the time this body starts.
    const auto make = [&](KestSuiteApp member, QStringList arguments) -> std::optional<KestSuiteCLIInvocation> {
        if (v.smuggled) return std::nullopt;
        return KestSuiteCLIInvocation{member, std::move(arguments)};
    };
    // A value a command line cannot go without: its absence means no command line.
#define REQUIRE(value) \
    if (!(value)) return std::nullopt
    switch (envelope.kind) {
        case Kind::memorySmartOffload:
            return make(KestSuiteApp::of(A::kestMemory), {"offload", "--mode", "gentle", json});
        case Kind::memoryBalancedOffload:
            return make(KestSuiteApp::of(A::kestMemory), {"offload", "--mode", "balanced", json});
        case Kind::memoryThawAll:
            return make(KestSuiteApp::of(A::kestMemory), {"thaw", "--all", json});
        case Kind::memoryFreezePID: {
            // The name is only an extra here; it cannot replace a missing PID.
            REQUIRE(v.PID);
            QStringList arguments{"freeze", *v.PID, json};
            if (N) arguments << "--name" << v.use(*N);
            return make(KestSuiteApp::of(A::kestMemory), arguments);
        }
        case Kind::reaperAllFrozen:
            return make(KestSuiteApp::of(A::kestReaper), {"kill-frozen", json});
        case Kind::reaperProcessTree: {
            // The PID wins over any name. It is plain digits made from a number, so it skips
            // `v.use`; the fallback text does not.
            const auto target = v.PID ? v.PID : NP;
            REQUIRE(target);
            return make(KestSuiteApp::of(A::kestReaper), {"kill-tree", v.PID ? *target : v.use(*target), json});
        }
        case Kind::batteryToggleTopUp:
            return make(KestSuiteApp::of(A::kestBattery), {"topup", toggle(), json});
        case Kind::onionNewIdentity:
            return make(KestSuiteApp::of(A::kestOnion), {"newnym", json});
        case Kind::resolverToggleShield:
            return make(KestSuiteApp::of(A::kestResolver), {"shield", toggle(), json});
        case Kind::resolverSwitchProfile:
            REQUIRE(PN);
            return make(KestSuiteApp::of(A::kestResolver), {"profile", v.use(*PN), json});
        case Kind::automateRunWorkflow: {
            QStringList arguments{"run"};
            // The workflow is optional: without one the tool gets just "run --json".
            if (NP) arguments << v.use(*NP);
            return make(KestSuiteApp::of(A::kestAutomate), arguments << json);
        }
        case Kind::seekQuickSearch:
            REQUIRE(PN);
            return make(KestSuiteApp::of(A::kestSeek), {"search", v.use(*PN), "--limit", "25", json});
        case Kind::laterSaveURL: {
            // No payload means the clipboard is the source, and a target name is then not passed
            // on as a title.
            if (!P) return make(KestSuiteApp::of(A::kestLater), {"save", "--clipboard", json});
            QStringList arguments{"save", v.use(*P), json};
            if (N) arguments << "--title" << v.use(*N);
            return make(KestSuiteApp::of(A::kestLater), arguments);
        }
        case Kind::sageAskPrompt:
            REQUIRE(P);
            return make(KestSuiteApp::of(A::kestSage), {"ask", v.use(*P), json});
        case Kind::sageIndexFolder:
            REQUIRE(P);
            return make(KestSuiteApp::of(A::kestSage), {"index", v.use(*P), json});
        case Kind::queryRunQuery:
        case Kind::gridRunSQL: {
            // Parsed from the raw envelope fields, since the parser does its own trimming.
            const auto pair = parsePathAndSQL(envelope.payload, envelope.targetName);
            REQUIRE(pair);
            const bool query = envelope.kind == Kind::queryRunQuery;
            // The two parts are checked after the split, because a dash can sit in the middle of
            // the payload: "a.db::--x" starts harmlessly, but its statement is refused. A
            // statement that opens with a "--" comment is refused for the same reason.
            return make(query ? KestSuiteApp::of(A::kestQuery) : KestSuiteApp::of(A::kestGrid),
                        {query ? "query" : "sql", v.use(pair->path), v.use(pair->statement), json});
        }
        case Kind::hostingParkFolder:
            REQUIRE(P);
            return make(KestSuiteApp::of(A::kestHosting), {"park", v.use(*P)});
        case Kind::hostingToggleTLS:
            // Without a payload the command covers "all" instead of failing. That word is a
            // constant, so it needs no check.
            return make(KestSuiteApp::of(A::kestHosting), {"secure", P ? v.use(*P) : QStringLiteral("all")});
        case Kind::cratesRefresh:
            return make(KestSuiteApp::of(A::kestCrates), {"status", json});
        case Kind::cratesStartAll:
            return make(KestSuiteApp::of(A::kestCrates), {"start-all", json});
        case Kind::cratesStopAll:
            return make(KestSuiteApp::of(A::kestCrates), {"stop-all", json});
        case Kind::cratesPruneDangling:
            return make(KestSuiteApp::of(A::kestCrates), {"prune", json});
        case Kind::reposRefresh:
        case Kind::reposGenerateAICommit: {
            QStringList arguments{envelope.kind == Kind::reposRefresh ? "refresh" : "ai-commit"};
            // With neither field set the tool is called without a repository argument.
            if (PN) arguments << v.use(*PN);
            return make(KestSuiteApp::of(A::kestRepos), arguments << json);
        }
        case Kind::volumesRefreshDrives:
            return make(KestSuiteApp::of(A::kestVolumes), {"list", json});
        case Kind::volumesEjectAllExternal:
            return make(KestSuiteApp::of(A::kestVolumes), {"eject-all", json});
        case Kind::bastionToggleLockdown:
            return make(KestSuiteApp::of(A::kestBastion), {"lockdown", toggle(), json});
        case Kind::bastionSetMode:
            REQUIRE(PN);
            return make(KestSuiteApp::of(A::kestBastion), {"mode", v.use(*PN), json});
        case Kind::bastionSwitchProfile:
            REQUIRE(PN);
            return make(KestSuiteApp::of(A::kestBastion), {"profile", v.use(*PN), json});
        case Kind::bastionBlockProcess:
            REQUIRE(NP);
            return make(KestSuiteApp::of(A::kestBastion), {"block", v.use(*NP), json});
        case Kind::hypervisorRefresh:
            return make(KestSuiteApp::of(A::kestHypervisor), {"list", json});
        case Kind::hypervisorStartMachine:
            REQUIRE(NP);
            return make(KestSuiteApp::of(A::kestHypervisor), {"start", v.use(*NP), "--headless"});
        case Kind::hypervisorStopMachine:
            REQUIRE(NP);
            return make(KestSuiteApp::of(A::kestHypervisor), {"stop", v.use(*NP)});
        case Kind::hypervisorCreateSnapshot: {
            REQUIRE(NP);
            QStringList arguments{"snapshot", v.use(*NP)};
            // The payload is the snapshot's label only when a name is there too. With a payload
            // alone, NP already is that payload and names the machine, so adding it again would
            // pass it twice.
            if (N && P) arguments << v.use(*P);
            return make(KestSuiteApp::of(A::kestHypervisor), arguments);
        }
        case Kind::galleryQuickUpscale:
            REQUIRE(PN);
            return make(KestSuiteApp::of(A::kestGallery), {"upscale", v.use(*PN), "--scale", "2", json});
        case Kind::galleryRemoveBackground:
            REQUIRE(PN);
            return make(KestSuiteApp::of(A::kestGallery), {"remove-bg", v.use(*PN), json});
        case Kind::handheldScanDevices:
            return make(KestSuiteApp::of(A::kestHandheld), {"scan", json});
        case Kind::handheldStartBackup:
        case Kind::handheldExportMessages: {
            QStringList arguments{envelope.kind == Kind::handheldStartBackup ? "backup" : "export-messages"};
            if (PN) arguments << v.use(*PN);
            return make(KestSuiteApp::of(A::kestHandheld), arguments << json);
        }
        case Kind::recoveryScanSnapshots:
            // The root folder stands in when no payload is given.
            return make(KestSuiteApp::of(A::kestRecovery), {"snapshots", P ? v.use(*P) : QStringLiteral("/"), json});
        case Kind::tunnelSwitchTopology:
            REQUIRE(P);
            return make(KestSuiteApp::of(A::kestTunnel), {"mode", v.use(*P), json});
        case Kind::tunnelToggleKillSwitch:
            return make(KestSuiteApp::of(A::kestTunnel), {"killswitch", toggle(), json});
        case Kind::tunnelImportURI:
            REQUIRE(P);
            return make(KestSuiteApp::of(A::kestTunnel), {"import", v.use(*P), json});
        case Kind::snapshotRunAll:
            return make(KestSuiteApp::of(A::kestSnapshot), {"run", "--all"});
        case Kind::snapshotRunPlan:
            // A plan command without a plan runs all of them, the same line as `snapshotRunAll`,
            // so an empty field widens the command.
            if (!PN) return make(KestSuiteApp::of(A::kestSnapshot), {"run", "--all"});
            return make(KestSuiteApp::of(A::kestSnapshot), {"run", v.use(*PN)});
        case Kind::pomodoroToggleShield:
            return make(KestSuiteApp::of(A::kestPomodoro), {"shield", toggle(), json});
        case Kind::pomodoroSyncProjectRules:
            return make(KestSuiteApp::of(A::kestPomodoro), {"sync-rules", json});
        case Kind::todoCompleteTask:
            REQUIRE(P);
            return make(KestSuiteApp::of(A::kestTodo), {"done", v.use(*P)});
        case Kind::todoRefreshFromFocus:
            return make(KestSuiteApp::of(A::kestTodo), {"status", json});
        case Kind::removerScanApp:
            REQUIRE(PN);
            return make(KestSuiteApp::of(A::kestRemover), {"scan", v.use(*PN), json});
        case Kind::removerScanOrphans:
            return make(KestSuiteApp::of(A::kestRemover), {"orphans", json});
        case Kind::traySwitchProfile:
            REQUIRE(PN);
            return make(KestSuiteApp::of(A::kestTray), {"profile", "use", v.use(*PN), json});
        case Kind::trayScanNow:
            return make(KestSuiteApp::of(A::kestTray), {"status", json});
        case Kind::trayPrivacyAudit:
            return make(KestSuiteApp::of(A::kestTray), {"privacy-audit", json});
        case Kind::inspectorScanMac:
            return make(KestSuiteApp::of(A::kestInspector), {"scan-mac", json});
        case Kind::inspectorScanMobile:
            return make(KestSuiteApp::of(A::kestInspector), {"scan-mobile", json});
        case Kind::inspectorExportPDF: {
            QStringList arguments{"export-pdf", json};
            if (P) arguments << "--out" << v.use(*P);
            return make(KestSuiteApp::of(A::kestInspector), arguments);
        }
        case Kind::inspectorVerifyReport:
            REQUIRE(PN);
            return make(KestSuiteApp::of(A::kestInspector), {"verify-report", v.use(*PN), json});
        case Kind::inspectorDoctor:
            return make(KestSuiteApp::of(A::kestInspector), {"doctor", json});
        // Kinds without a case have no command line, and `runCLI` then returns none without
        // starting anything.
        default:
            return std::nullopt;
    }
#undef REQUIRE
}

// Keeps the limit between 1 second and one day: 0.2 and negative values give 1, infinity gives
// 86400. NaN is tested by name because it compares false with everything and would slip through to
// the integer conversion of the deadline, where it has no defined value.
double clampedTimeLimit(double timeoutSeconds) {
    constexpr double oneDay = 24 * 60 * 60;
    if (std::isnan(timeoutSeconds) || timeoutSeconds < 1) return 1;
    return std::min(timeoutSeconds, oneDay);
}

// Always gives a result for a run that fails with `KestError` as well as for one that ends, so
// callers read `succeeded` and need not catch that error. The timer thread uses this function's
// locals by reference, so it must be joined before they go out of scope.
KestSuiteCommandResult runExecutable(const QString& executable, const QStringList& arguments, double timeoutSeconds) {
    const QString binaryName = QFileInfo(executable).fileName();
    auto cancellation = std::make_shared<KestProcessCancellation>();

    // The timer: wakes at the limit, or early when the run has ended.
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    // The steady clock keeps the limit right when the system time is changed during a run.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(clampedTimeLimit(timeoutSeconds) * 1000));
    std::thread timer([&] {
        std::unique_lock guard(lock);
        // The wait gives false only when the deadline has passed with `done` still false, so a
        // finished run is not cancelled. The condition is also checked before sleeping, so a run
        // that ends before this thread gets here is not missed.
        if (!finished.wait_until(guard, deadline, [&] { return done; })) cancellation->cancel();
    });
    const auto stopTimer = [&] {
        {
            // The inner block releases the lock before the join. The timer needs that lock to wake
            // up, so joining while holding it would deadlock.
            std::lock_guard guard(lock);
            done = true;
        }
        finished.notify_all();
        timer.join();
    };

    KestSuiteCommandResult result;
    result.transport = KestSuiteCommandTransport::cli(binaryName);
    try {
        KestProcessRunner::Options options;
        options.arguments = arguments;
        options.captureFullStdout = true;
        options.cancellation = cancellation;
        const KestProcessResult run = KestProcessRunner::run(executable, options);
        // The timer is stopped as soon as the run is over, before the output is read, so reading
        // it does not count against the limit.
        stopTimer();
        result.stdoutText = run.stdoutString().trimmed();
        result.stderrText = run.stderrString().trimmed();
        result.exitCode = run.exitCode;
        result.succeeded = run.exitCode == 0;
        result.summary = extractSummary(result.stdoutText, result.stderrText, binaryName, run.exitCode);
    } catch (const KestError& error) {
        // Reached when the run itself threw, so the timer is still active; destroying a thread
        // that was not joined would end the whole program.
        stopTimer();
        result.succeeded = false;
        // There is no exit code from the tool in this case; -1 marks that, and the error text
        // serves as both the error output and the summary.
        result.exitCode = -1;
        result.stderrText = error.description();
        result.summary = error.description();
    }
    return result;
}

// None means nothing was started, either for want of a command line or of an installed tool. A
// tool that was started and failed comes back as a result with `succeeded` false, so the two can
// be told apart.
std::optional<KestSuiteCommandResult> runCLI(const KestSuiteCommandEnvelope& envelope,
                                             const QStringList& extraSearchDirectories, double timeoutSeconds) {
    const auto line = invocation(envelope);
    if (!line) return std::nullopt;
    const auto tool = cliExecutableURL(line->targetApp, extraSearchDirectories);
    if (!tool) return std::nullopt;
    return runExecutable(*tool, line->arguments, timeoutSeconds);
}

// The arguments go through exactly as given, options included; the check in `Values::use` applies
// only to lines built by `invocation`. Unlike `runCLI`, a missing tool gives a filled-in result.
KestSuiteCommandResult runRawCLI(KestSuiteApp member, const QStringList& arguments,
                                 const QStringList& extraSearchDirectories, double timeoutSeconds) {
    if (const auto tool = cliExecutableURL(member, extraSearchDirectories))
        return runExecutable(*tool, arguments, timeoutSeconds);
    const QString raw = member.rawValue();
    KestSuiteCommandResult result;
    // 127 is the code a shell gives for a command it cannot find.
    result.exitCode = 127;
    result.stderrText = raw + QStringLiteral(" CLI binary not found.");
    result.transport = KestSuiteCommandTransport::unavailable();
    result.summary =
        kestText(raw + QStringLiteral(" CLI is not installed."), raw + QStringLiteral(" CLI aracı kurulu değil."));
    return result;
}

// Looks for a line in order: a text field of a JSON object, the size of a JSON array, the first
// line of output that is not blank, then a fixed sentence. JSON is read whatever the exit code is,
// so a message in it wins over the error output.
QString extractSummary(const QString& stdoutText, const QString& stderrText, const QString& binaryName, int exitCode) {
    const QJsonDocument document = QJsonDocument::fromJson(stdoutText.toUtf8());
    if (document.isObject()) {
        const QJsonObject o = document.object();
        // The order is the priority: an object with both "message" and "error" gives the message.
        // Empty strings and other types are passed over.
        for (const char* key : {"summary", "message", "error"}) {
            const QJsonValue v = o.value(QLatin1StringView(key));
            if (v.isString() && !v.toString().isEmpty()) return v.toString();
        }
    } else if (document.isArray()) {
        // For example, three entries from "kestmemory-cli" give "kestmemory-cli: 3 item(s)".
        return binaryName + QStringLiteral(": ") + QString::number(document.array().size()) +
               QStringLiteral(" item(s)");
    }
    // Error output is used only for a failed run that wrote some; warnings from a successful run
    // do not become the summary.
    const QString& text = (exitCode != 0 && !stderrText.isEmpty()) ? stderrText : stdoutText;
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    // A Windows line end matches twice and leaves an empty piece between, which is skipped.
    for (const QString& line : text.split(lineBreaks, Qt::SkipEmptyParts)) {
        // A view is narrowed from both ends just to test for a blank line; `line` itself stays
        // whole and must outlive the view.
        QStringView rest(line);
        while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'\t'))
            rest = rest.mid(1);
        while (!rest.isEmpty() && (rest.back() == u' ' || rest.back() == u'\t'))
            rest.chop(1);
        if (!rest.isEmpty()) return line.trimmed();
    }
    if (exitCode != 0) return binaryName + QStringLiteral(" exited with code ") + QString::number(exitCode) + u'.';
    return binaryName + QStringLiteral(" completed.");
}

// For `kestMemory` this is "com.kestrolyn.suite.datachanged.kestmemory". Listeners need exactly
// this string, so they should take it from here too.
QString dataChangedNotificationName(KestSuiteApp member) {
    return QStringLiteral("com.kestrolyn.suite.datachanged.") + member.lowerRawValue();
}

// Only the name is posted, with no data about what changed, so a receiver has to read the member's
// data again.
void postDataChanged(KestSuiteApp member, const KestSuiteNotifier& notifier) {
    notifier.post(dataChangedNotificationName(member));
}

}  // namespace KestSuiteCLIBridge
