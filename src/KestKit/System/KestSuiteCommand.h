/*
 * Defines the values that pass between a sender, the command bus and a receiver. One macro list is
 * expanded twice, into the enum and into the table of rows, so a kind's number is also its row
 * index, and the lookup functions rest on that. An envelope holds one command on its way, and a
 * result reports what came of it and by which transport. An invocation is a command recast as the
 * argument list of a tool.
 */
#pragma once
// The suite's command vocabulary: the 157 commands members accept, each owned by the member whose
// feature it is and carrying an execution style (runs without a window, shows an overlay or small
// window, or opens a window); the envelope one command travels in; the outcome of carrying one out.
//
// The one table below (KEST_SUITE_COMMANDS) lists every command in declaration order with its owner
// and style; the raw value is the case name, so no list of names exists beside it.
//
// Threading: values only, safe from any thread.
#include "KestKit/System/KestSuiteApp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>

// Decides the route in the bus: a headlessFeature command is first offered to a command-line tool,
// while the other two go straight to the application. For a receiver that is already running, the
// bus asks for its window only when the style is openUI and the request sets bringToFront.
enum class KestSuiteCommandExecutionStyle { headlessFeature, overlayOrMiniUI, openUI };

// X(case, owner, style): H headless, O overlay or mini window, U opens a window.
// clang-format off
#define KEST_SUITE_COMMANDS(X)                                                                                        \
    X(memorySmartOffload, kestMemory, H) X(memoryBalancedOffload, kestMemory, H) X(memoryThawAll, kestMemory, H)      \
    X(memoryFreezePID, kestMemory, H) X(memoryOpenDiskLab, kestMemory, U) X(memoryOpenAppFreezer, kestMemory, U)      \
    X(memoryToggleHUD, kestMemory, O)                                                                                 \
    X(reaperAllFrozen, kestReaper, H) X(reaperOpenCrosshair, kestReaper, O) X(reaperToggleQuickHUD, kestReaper, O)    \
    X(reaperProcessTree, kestReaper, H) X(reaperInspectPID, kestReaper, U) X(reaperOpenAnalytics24h, kestReaper, U)   \
    X(reaperOpenStartup, kestReaper, U) X(reaperOpenPorts, kestReaper, U)                                             \
    X(sensorsToggleHUD, kestSensors, O) X(sensorsOpenMemoryDisk, kestSensors, U)                                      \
    X(sensorsOpenThermalsPower, kestSensors, U) X(sensorsStartThermalBenchmark, kestSensors, U)                       \
    X(batteryToggleTopUp, kestBattery, H)                                                                             \
    X(dictateToggleDictation, kestDictate, O)                                                                         \
    X(onionNewIdentity, kestOnion, H) X(onionToggleConnection, kestOnion, H)                                          \
    X(interceptorToggleCapture, kestInterceptor, H)                                                                   \
    X(islandToggleExpanded, kestIsland, O)                                                                            \
    X(requesterImportRequest, kestRequester, U)                                                                       \
    X(theaterOpenMediaURL, kestTheater, U)                                                                            \
    X(transferOpenSFTPHost, kestTransfer, U)                                                                          \
    X(resolverToggleShield, kestResolver, H) X(resolverSwitchProfile, kestResolver, H)                                \
    X(automateRunWorkflow, kestAutomate, H)                                                                           \
    X(seekQuickSearch, kestSeek, H)                                                                                   \
    X(laterSaveURL, kestLater, H)                                                                                     \
    X(sonicOpenAudioFile, kestSonic, U)                                                                               \
    X(whiteboardNewBoard, kestWhiteboard, U)                                                                          \
    X(tunesTogglePlayPause, kestTunes, H) X(tunesNextTrack, kestTunes, H) X(tunesPreviousTrack, kestTunes, H)         \
    X(tunesSetVolume, kestTunes, H)                                                                                   \
    X(pairingConnectDevice, kestPairing, U)                                                                           \
    X(faderToggleAppMute, kestFader, H) X(faderMuteAllActive, kestFader, H) X(faderUnmuteAll, kestFader, H)           \
    X(sageAskPrompt, kestSage, H) X(sageIndexFolder, kestSage, H) X(sageToggleQuickBar, kestSage, O)                  \
    X(postCompose, kestPost, U) X(postSyncNow, kestPost, H) X(postOpenUnread, kestPost, U)                            \
    X(queryOpenConnection, kestQuery, U) X(queryRunQuery, kestQuery, H) X(queryOpenSQLiteFile, kestQuery, U)          \
    X(hostingStartAll, kestHosting, H) X(hostingStopAll, kestHosting, H) X(hostingOpenSite, kestHosting, U)           \
    X(hostingParkFolder, kestHosting, H) X(hostingToggleTLS, kestHosting, H)                                          \
    X(safeLockVault, kestSafe, H) X(safeUnlockVault, kestSafe, U) X(safeQuickSearch, kestSafe, U)                     \
    X(safeCopyTOTP, kestSafe, H) X(safeInjectEnv, kestSafe, H)                                                        \
    X(cratesRefresh, kestCrates, H) X(cratesStartAll, kestCrates, H) X(cratesStopAll, kestCrates, H)                  \
    X(cratesOpenLogs, kestCrates, U) X(cratesPruneDangling, kestCrates, H)                                            \
    X(reposOpenRepo, kestRepos, U) X(reposRefresh, kestRepos, H) X(reposOpenWorktrees, kestRepos, U)                  \
    X(reposGenerateAICommit, kestRepos, H)                                                                            \
    X(volumesRefreshDrives, kestVolumes, H) X(volumesEjectAllExternal, kestVolumes, H)                                \
    X(volumesInspectLocks, kestVolumes, U) X(volumesOpenFlasher, kestVolumes, U) X(volumesOpenBenchmark, kestVolumes, U) \
    X(gridOpenFile, kestGrid, U) X(gridRunSQL, kestGrid, H) X(gridOpenDemo, kestGrid, U)                              \
    X(bastionToggleLockdown, kestBastion, H) X(bastionSetMode, kestBastion, H) X(bastionSwitchProfile, kestBastion, H) \
    X(bastionBlockProcess, kestBastion, H) X(bastionOpenAudit, kestBastion, U) X(bastionSimulateAlert, kestBastion, U) \
    X(hypervisorRefresh, kestHypervisor, H) X(hypervisorStartMachine, kestHypervisor, H)                              \
    X(hypervisorStopMachine, kestHypervisor, H) X(hypervisorCreateSnapshot, kestHypervisor, H)                        \
    X(hypervisorLaunchBurner, kestHypervisor, U)                                                                      \
    X(galleryOpenImage, kestGallery, U) X(galleryQuickUpscale, kestGallery, H)                                        \
    X(galleryRemoveBackground, kestGallery, H) X(galleryOpenBatch, kestGallery, U)                                    \
    X(handheldScanDevices, kestHandheld, H) X(handheldStartBackup, kestHandheld, H)                                   \
    X(handheldExportMessages, kestHandheld, H) X(handheldOpenFiles, kestHandheld, U)                                  \
    X(recoveryScanSnapshots, kestRecovery, H) X(recoveryStartCarve, kestRecovery, U)                                  \
    X(recoveryOpenRepair, kestRecovery, U) X(recoveryOpenDiskImage, kestRecovery, U)                                  \
    X(tunnelConnect, kestTunnel, H) X(tunnelDisconnect, kestTunnel, H) X(tunnelToggle, kestTunnel, H)                 \
    X(tunnelSwitchTopology, kestTunnel, H) X(tunnelNewTorIdentity, kestTunnel, H)                                     \
    X(tunnelToggleKillSwitch, kestTunnel, H) X(tunnelImportURI, kestTunnel, H)                                        \
    X(navigatorOpenPath, kestNavigator, U) X(navigatorRevealPath, kestNavigator, U)                                   \
    X(navigatorOpenDualPane, kestNavigator, U) X(navigatorOpenDiff, kestNavigator, U)                                 \
    X(navigatorOpenBatchRename, kestNavigator, U) X(navigatorToggleShelf, kestNavigator, O)                           \
    X(snapshotRunAll, kestSnapshot, H) X(snapshotRunPlan, kestSnapshot, H) X(snapshotOpenTimeTravel, kestSnapshot, U) \
    X(snapshotOpenVerify, kestSnapshot, U) X(snapshotBindVolume, kestSnapshot, U)                                     \
    X(pomodoroStartTaskSession, kestPomodoro, O) X(pomodoroOpenMiniHUD, kestPomodoro, O)                              \
    X(pomodoroTogglePause, kestPomodoro, H) X(pomodoroStopSession, kestPomodoro, H)                                   \
    X(pomodoroAddFiveMinutes, kestPomodoro, H) X(pomodoroCompleteSession, kestPomodoro, H)                            \
    X(pomodoroToggleHUD, kestPomodoro, O) X(pomodoroToggleShield, kestPomodoro, H)                                    \
    X(pomodoroToggleAmbient, kestPomodoro, H) X(pomodoroUndockFromTask, kestPomodoro, H)                              \
    X(pomodoroSyncProjectRules, kestPomodoro, H)                                                                      \
    X(todoOpenQuickCapture, kestTodo, U) X(todoOpenMiniCompanion, kestTodo, O) X(todoDockFocusHUD, kestTodo, O)       \
    X(todoSelectTask, kestTodo, U) X(todoCompleteTask, kestTodo, H) X(todoRefreshFromFocus, kestTodo, H)              \
    X(todoOpenToday, kestTodo, U)                                                                                     \
    X(removerScanApp, kestRemover, H) X(removerScanOrphans, kestRemover, H) X(removerInspectApp, kestRemover, U)      \
    X(removerOpenOrphans, kestRemover, U) X(removerOpenPackages, kestRemover, U)                                      \
    X(trayToggleHidden, kestTray, O) X(trayToggleOverflow, kestTray, O) X(trayOpenQuickSearch, kestTray, O)           \
    X(traySwitchProfile, kestTray, H) X(trayScanNow, kestTray, H) X(trayPrivacyAudit, kestTray, H)                    \
    X(trayOpenStudio, kestTray, U)                                                                                    \
    X(inspectorScanMac, kestInspector, H) X(inspectorScanMobile, kestInspector, H)                                    \
    X(inspectorExportPDF, kestInspector, H) X(inspectorVerifyReport, kestInspector, H)                                \
    X(inspectorDoctor, kestInspector, H) X(inspectorOpenLab, kestInspector, U) X(inspectorOpenStudio, kestInspector, U)
// clang-format on

#define KEST_SUITE_COMMAND_CASE(name, owner, style) name,
// The enumerators take the values 0 to 156 in list order. A new command goes into the list above,
// not here, so that its row appears with it. Moving an entry renumbers the kinds but leaves
// command files readable, because those store the name.
enum class KestSuiteCommandKind { KEST_SUITE_COMMANDS(KEST_SUITE_COMMAND_CASE) };
#undef KEST_SUITE_COMMAND_CASE

namespace KestSuiteCommandCatalogue {
// One expanded list entry. The rows are constants with static storage, so a reference handed out
// by row() stays valid for the whole run.
struct Row {
    // Repeats the row's own index as an enumerator, so a search by name can return the kind
    // without counting.
    KestSuiteCommandKind kind;
    // Made by turning the case name into a literal, so the view does not dangle and the text is
    // plain ASCII, which is why it can be read as Latin-1. Command files hold this text: after a
    // case is renamed, a program with the old list no longer recognises the command.
    std::string_view rawValue;
    // The bus does not file a command under this member: the command file and the notification
    // follow the receiver named in the request.
    KestSuiteApp owner;
    KestSuiteCommandExecutionStyle style;
};
// The third argument of a list entry is an ordinary name that is looked up when the row is built,
// so these three constants must be declared before rows and be visible there.
inline constexpr auto H = KestSuiteCommandExecutionStyle::headlessFeature;
inline constexpr auto O = KestSuiteCommandExecutionStyle::overlayOrMiniUI;
inline constexpr auto U = KestSuiteCommandExecutionStyle::openUI;
// Traced for X(memoryThawAll, kestMemory, H): the row holds the kind memoryThawAll, the text
// "memoryThawAll", the app made from KestAppIdentity::kestMemory and the style headlessFeature. It
// is third in the list, so it lands at index 2, which is also the enumerator's value.
#define KEST_SUITE_COMMAND_ROW(name, member, st) \
    Row{KestSuiteCommandKind::name, #name, KestSuiteApp::of(KestAppIdentity::member), st},
// Takes its length from the list and is built at compile time. Being inline, it is one table
// shared by the files that include this header.
inline constexpr Row rows[] = {KEST_SUITE_COMMANDS(KEST_SUITE_COMMAND_ROW)};
#undef KEST_SUITE_COMMAND_ROW
// Counted from the table, so the array and the loop in allCases follow the list without being
// edited.
inline constexpr int caseCount = int(std::size(rows));
// Stops the build when an entry is added or dropped and this number is not changed with it. The
// comments in this header that give the count have to be kept in step by hand.
static_assert(caseCount == 157);
}  // namespace KestSuiteCommandCatalogue

namespace KestSuiteCommand {
// Precondition: kind is a declared enumerator. A number cast to the enum must be checked against
// caseCount first, because the lookup reads the table directly.
const KestSuiteCommandCatalogue::Row& row(KestSuiteCommandKind kind);
// Builds a new string at each call; code that compares names in a loop can use the row's view
// instead.
QString rawValue(KestSuiteCommandKind kind);
// Exactly one of the 157 raw values, letter case included.
std::optional<KestSuiteCommandKind> fromRawValue(QStringView text);
KestSuiteCommandExecutionStyle executionStyle(KestSuiteCommandKind kind);
// The bus branches on this in both carryOut and send, before anything has been sent.
bool isHeadlessFeature(KestSuiteCommandKind kind);
// The member whose feature the command is.
KestSuiteApp owner(KestSuiteCommandKind kind);
// In list order, so position i holds the kind with the value i. The reference stays valid until
// the program ends.
const std::array<KestSuiteCommandKind, KestSuiteCommandCatalogue::caseCount>& allCases();

// Spells a style as its enumerator name. A value outside the three enumerators gives an empty
// text.
QString styleRawValue(KestSuiteCommandExecutionStyle style);
// Compares the text with what styleRawValue gives for each style, so the two stay inverse to each
// other. Letter case counts, and other text gives none.
std::optional<KestSuiteCommandExecutionStyle> styleFromRawValue(QStringView text);
}  // namespace KestSuiteCommand

// One command in flight. Its file form is a JSON object with the field names as keys, the date as
// "YYYY-MM-DDTHH:MM:SSZ" and the optional fields left out when absent; reading refuses a missing or
// mistyped member, an unknown member or kind, and a date of any other form.
struct KestSuiteCommandEnvelope {
    // Must be set before writing, since toJson gives none for a null id. It is written in capitals
    // without braces, 36 characters long, which is the length fromJson insists on.
    QUuid id;
    // The age of a pending command is measured from this time. The file form carries whole
    // seconds, so makeEnvelope drops the milliseconds and an envelope read back can equal the one
    // written.
    QDateTime timestamp;
    // Has to name a known member for the file to be read back. The bus copies it from the request
    // and takes no decision from it.
    KestSuiteApp sourceApp;
    // Picks the name of the command file when the envelope is queued and is compared again on
    // reading, so a file that lies under one member's name but addresses another is ignored.
    KestSuiteApp targetApp;
    // The initialiser gives a fresh envelope a defined value, the first in the list. It does not
    // signal that no command was chosen.
    KestSuiteCommandKind kind = KestSuiteCommandKind::memorySmartOffload;
    // The bus refuses values below 2 before it builds an envelope, whereas fromJson checks that
    // the number is whole and fits 32 bits.
    std::optional<qint32> targetPID;
    // Absent and empty differ: an absent text leaves its key out of the JSON, an empty one is
    // written as an empty string. The same holds for payload.
    std::optional<QString> targetName;
    std::optional<QString> payload;

    // Covers the id too, so two sends of the same command are unequal even when everything else
    // matches.
    bool operator==(const KestSuiteCommandEnvelope&) const = default;

    // None when the timestamp cannot be written in the file form.
    std::optional<QByteArray> toJson() const;
    // Keys it does not know are passed over, so a file with additional members can still be read.
    static std::optional<KestSuiteCommandEnvelope> fromJson(const QByteArray& bytes);
};

// Tells by which way a command left, not whether the receiver carried it out.
struct KestSuiteCommandTransport {
    // In the bus, liveDaemonSilentIPC means a command file plus a notification to a running
    // member, and guiLaunch a command file left for a member that was then started. The initial
    // value, unavailable, also marks requests that found no way through.
    enum class Case { cli, liveDaemonSilentIPC, guiLaunch, unavailable };
    Case kind = Case::unavailable;
    QString binaryName;  // cli only

    // The factories keep case and name in step: cli takes a binary name, and the other three leave
    // it empty.
    static KestSuiteCommandTransport cli(QString name) { return {Case::cli, std::move(name)}; }
    static KestSuiteCommandTransport liveDaemonSilentIPC() { return {Case::liveDaemonSilentIPC, {}}; }
    static KestSuiteCommandTransport guiLaunch() { return {Case::guiLaunch, {}}; }
    static KestSuiteCommandTransport unavailable() { return {Case::unavailable, {}}; }
    // The name counts for cli alone: cli "a" and cli "b" differ, while two guiLaunch values are
    // equal whatever their names hold.
    bool operator==(const KestSuiteCommandTransport& other) const {
        return kind == other.kind && (kind != Case::cli || binaryName == other.binaryName);
    }
};

struct KestSuiteCommandResult {
    // For a command that went by file, true means that it was handed over. The receiver's handler
    // sends nothing back. A default result has false here beside exit code 0, so test this field,
    // not the code.
    bool succeeded = false;
    // Outcomes made by the bus itself use 0 for handed over, 1 for a failed delivery or a member
    // that is not installed, 2 for a bad process ID and 127 when a headless command finds neither
    // a tool nor a running member.
    qint32 exitCode = 0;
    // Stays empty in the outcomes the bus makes itself, because there is no tool output to pass
    // on.
    QString stdoutText;
    QString stderrText;
    KestSuiteCommandTransport transport;
    // The line meant for the user. The bus gives it in English and Turkish through kestText, while
    // its own stderrText is English.
    QString summary;
    bool operator==(const KestSuiteCommandResult&) const = default;
};

// A sibling tool's command line: whose tool, and its arguments without the tool's own name.
struct KestSuiteCLIInvocation {
    // The background task in send looks the tool up by this field.
    KestSuiteApp targetApp;
    // One entry per argument, so a value with spaces stays a single argument and needs no quoting.
    QStringList arguments;
    bool operator==(const KestSuiteCLIInvocation&) const = default;
};
