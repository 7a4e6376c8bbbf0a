#pragma once
// The roster: every application of the suite, in a fixed order that the emblem renderer's dispatch
// relies on (0–34 productivity, 35–51 media, 52–90 system and network).
//
// `KestAppIdentity` is a one-byte value that converts to and from its `Case`. The raw value is the
// case name lower-cased. `resolve` is the tolerant lookup used for application names, desktop file
// names and process names; `current` names the running program from an `AppInfo` (the running
// program's by default; tests pass their own).
//
// Threading: a value without shared state; everything may be called from any thread.
// Failure: lookups answer none; `fromJson` throws `KestError` for a text that is no raw value.
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

class KestAppIdentity {
public:
    enum Case : quint8 {
        kestWorkbench,
        clipRelay,
        tagScrubber,
        clutterSweep,
        massRetitle,
        stashLedge,
        kestStarter,
        kestSnippet,
        kestJotter,
        kestMemoPro,
        kestSeek,
        kestAutomate,
        kestPodium,
        kestSheaf,
        kestBubble,
        kestIsland,
        kestPomodoro,
        kestTodo,
        kestVigil,
        kestTuner,
        kestUtility,
        kestRefresh,
        kestArchive,
        kestSage,
        kestPost,
        kestGrid,
        kestNavigator,
        kestAllround,
        kestOptical,
        kestRaster,
        kestReplica,
        kestDocuments,
        kestStickers,
        kestHeadlines,
        kestTray,
        lensmere,
        kestCapture,
        kestViewfinder,
        kestAtelier,
        kestTrimmer,
        kestTheater,
        kestTranscode,
        kestPaper,
        kestLater,
        kestFader,
        kestTunes,
        kestDictate,
        kestSonic,
        kestWhiteboard,
        kestGallery,
        kestArcadeMaker,
        kestBroadcast,
        kestPurge,
        kestMemory,
        kestSensors,
        kestReaper,
        kestBattery,
        kestBrightness,
        kestKeymap,
        pilotSurfer,
        kestTelepresence,
        kestPairing,
        kestTransfer,
        kestPackets,
        kestResolver,
        kestInterceptor,
        kestOnion,
        kestFetcher,
        kestSwarm,
        kestRequester,
        kestConsole,
        kestQuery,
        kestHosting,
        kestSafe,
        kestCrates,
        kestVolumes,
        kestRepos,
        kestBastion,
        kestHypervisor,
        kestHandheld,
        kestRecovery,
        kestDriveHealth,
        kestTunnel,
        kestSnapshot,
        kestGuardian,
        kestRemover,
        kestTunerAndroid,
        kestTunerTV,
        kestTunerWindows,
        kestCellar,
        kestInspector,
    };
    static constexpr int caseCount = 91;
    // The former name of `pilotSurfer`; not a case of its own.
    static constexpr Case kestVoyager = pilotSurfer;

    // What the running program says about itself, in the order `current` asks.
    struct AppInfo {
        QString bundleIdentifier;            // the desktop file name ("com.kestrolyn.lensmere")
        std::optional<QString> displayName;  // none when the program sets no text
        std::optional<QString> bundleName;
        QString processName;

        // The running program: its desktop file name (or our own identifier when it sets none),
        // its display and application names, and the executable's file name.
        static AppInfo running();
    };

    constexpr KestAppIdentity() noexcept = default;  // the first case, so that containers can hold one
    constexpr KestAppIdentity(Case value) noexcept : value_(value) {}
    constexpr operator Case() const noexcept { return value_; }
    constexpr int index() const noexcept { return value_; }

    QString rawValue() const;
    QString id() const { return rawValue(); }

    // Exactly a raw value: letter case counts, nothing is trimmed.
    static std::optional<KestAppIdentity> fromRawValue(QStringView text);
    static const std::array<KestAppIdentity, caseCount>& allCases();

    // The member an application name, desktop file name or process name stands for; none when
    // nothing matches. Never fails, whatever the text.
    static std::optional<KestAppIdentity> resolve(QStringView name);
    // The running program's member: desktop file name, display name, application name, process
    // name, the first that resolves. Computed afresh on every call.
    static std::optional<KestAppIdentity> current(const AppInfo& info = AppInfo::running());

    // Coded as the raw value; any other JSON (aliases included) throws.
    QJsonValue toJson() const { return QJsonValue(rawValue()); }
    static KestAppIdentity fromJson(const QJsonValue& value);

private:
    Case value_ = kestWorkbench;
};

inline size_t qHash(KestAppIdentity member, size_t seed = 0) noexcept {
    return qHash(static_cast<int>(KestAppIdentity::Case(member)), seed);
}
