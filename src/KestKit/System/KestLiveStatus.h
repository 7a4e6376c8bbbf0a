#pragma once
// The live-status records suite members publish as small JSON files, and the freshness test that
// tells a live status from a stale one. The files are a format shared with other programs: the keys
// are the field names exactly, optional fields are left out when absent, dates are texts
// "YYYY-MM-DDTHH:MM:SSZ" (UTC, whole seconds; any other form fails the record).
//
// Made in code (`make`), records clamp the fields their tables clamp; decoded (`fromJson`) they keep
// what the file says, except the focus-session and task records, whose readers fill defaults for
// missing or null keys and bring present numbers into bounds. Everything else is strict: a required
// key missing or null, a value of another JSON type, a fraction or out-of-range number in an integer
// field (2.5, 1e30, a process id of 2^31), a non-finite real, an unknown member or tone fails the
// whole record, nested records included. Unknown keys are ignored.
//
// Encoding (`toJson`) fails — gives none — when any real field holds NaN or an infinity, or when a
// date cannot be written in the form above, so the bus never writes a record JSON cannot carry.
//
// Freshness: |now − timestamp| ≤ maxAgeSeconds (a future stamp counts by its distance; a NaN or
// negative limit never passes), senderPID ≥ 1, and kill(pid, 0) succeeds or fails with EPERM (the
// writer runs as another user). A writer in another PID namespace (a container) has a number that
// means nothing here: it reads as stale, or as whatever process has that number on this side.
//
// Threading: values; safe to copy between threads. `isFresh` makes at most one system call.
#include "KestKit/System/KestSuiteApp.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

namespace KestSuiteJSON {
struct Value;
}

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <string_view>

namespace KestLiveStatus {
// The file form of a date; none when it cannot be written in that form (invalid, or a year
// outside 1…9999).
std::optional<QString> dateText(const QDateTime& date);
// Exactly "YYYY-MM-DDTHH:MM:SSZ" naming a real instant; none for anything else.
std::optional<QDateTime> dateFromText(const QString& text);
std::optional<QDateTime> dateFromBytes(std::string_view text);
// Steps 3 and 4 of the freshness test alone: false below 1, else the signal-0 probe.
bool isPIDAlive(qint32 pid);
bool isFresh(const QDateTime& timestamp, qint32 senderPID, const QDateTime& now, double maxAgeSeconds);
// a + b held at the ends of the 64-bit range.
qint64 saturatingAdd(qint64 a, qint64 b);
}  // namespace KestLiveStatus

struct KestMemoryOffloadLiveProgress {
    QDateTime timestamp;
    bool isRunning = false;
    bool isCompletedSummary = false;
    qint64 stepIndex = 0;
    qint64 totalSteps = 1;
    double fractionCompleted = 0;
    QString phaseTitleEN, phaseTitleTR, detailEN, detailTR;
    qint64 allocatedBytes = 0;
    qint64 targetBytes = 0;
    QList<QString> frozenAppNames;
    QString livePressure;

    // totalSteps below 1 becomes 1; fractionCompleted is clamped to 0…1, NaN becomes 0.
    static KestMemoryOffloadLiveProgress make(QDateTime timestamp, bool isRunning, bool isCompletedSummary,
                                              qint64 stepIndex, qint64 totalSteps, double fractionCompleted,
                                              QString phaseTitleEN, QString phaseTitleTR, QString detailEN,
                                              QString detailTR, qint64 allocatedBytes, qint64 targetBytes,
                                              QList<QString> frozenAppNames, QString livePressure);
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestMemoryOffloadLiveProgress> fromJson(const QJsonValue& value);
    static std::optional<KestMemoryOffloadLiveProgress> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestMemoryOffloadLiveProgress> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestMemoryOffloadLiveProgress&) const = default;
};

struct KestMemoryLiveStatus {
    QDateTime timestamp;
    qint32 senderPID = 0;
    qint64 physicalTotalBytes = 0;
    qint64 physicalUsedBytes = 0;
    qint64 compressedBytes = 0;
    double usedPercent = 0;
    qint64 swapTotalBytes = 0;
    qint64 swapUsedBytes = 0;
    qint64 swapFileCount = 0;
    bool swapEncrypted = false;
    QString pressureLevel;
    qint64 healthScore = 0;
    qint64 activeDiskPoolCount = 0;
    qint64 diskPoolVirtualBytes = 0;
    qint64 diskPoolActualDiskBytes = 0;
    QList<QString> diskPoolNames;
    qint64 mountedSparseDiskCount = 0;
    qint64 sparseDiskVirtualBytes = 0;
    qint64 sparseDiskActualBytes = 0;
    QList<QString> sparseDiskNames;
    qint64 mountedRAMDiskCount = 0;
    qint64 ramDiskTotalBytes = 0;
    QList<QString> ramDiskNames;
    qint64 frozenAppCount = 0;
    QList<qint32> frozenPIDs;
    qint64 reclaimedFromFrozenBytes = 0;
    std::optional<KestMemoryOffloadLiveProgress> offloadProgress;

    bool hasVirtualDiskExpansion() const;
    qint64 totalVirtualPoolCapacityBytes() const;  // saturating
    qint64 totalVirtualDiskActualBytes() const;    // saturating
    bool isFresh(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestMemoryLiveStatus> fromJson(const QJsonValue& value);
    static std::optional<KestMemoryLiveStatus> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestMemoryLiveStatus> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestMemoryLiveStatus&) const = default;
};

struct KestSensorsLiveStatus {
    QDateTime timestamp;
    qint32 senderPID = 0;
    double cpuTotalPercent = 0;
    double gpuTotalPercent = 0;
    double memoryUsedPercent = 0;
    qint64 swapUsedBytes = 0;
    std::optional<double> cpuTempCelsius;
    std::optional<double> gpuTempCelsius;
    std::optional<double> socTempCelsius;
    std::optional<qint64> fanMaxRPM;
    std::optional<double> systemWatts;
    qint64 healthScore = 0;
    QString thermalState;
    std::optional<qint64> nvmeHealthPercent;

    // Processor, then system-on-chip, then graphics processor.
    std::optional<double> headlineTempCelsius() const;
    bool isFresh(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestSensorsLiveStatus> fromJson(const QJsonValue& value);
    static std::optional<KestSensorsLiveStatus> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestSensorsLiveStatus> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestSensorsLiveStatus&) const = default;
};

struct KestReaperLiveStatus {
    QDateTime timestamp;
    qint32 senderPID = 0;
    qint64 totalProcessCount = 0;
    qint64 unresponsiveCount = 0;
    qint64 problematicCount = 0;
    QList<QString> unresponsiveAppNames;
    qint64 memoryLeakCount = 0;
    QList<qint32> autoFrozenPIDs;
    std::optional<QString> activeFocusProfileName;
    qint64 reclaimedFocusBytes = 0;
    qint64 listeningPortCount = 0;

    bool isFresh(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestReaperLiveStatus> fromJson(const QJsonValue& value);
    static std::optional<KestReaperLiveStatus> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestReaperLiveStatus> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestReaperLiveStatus&) const = default;
};

struct KestFaderAudioAppItem {
    QString id;
    QString bundleID;
    QString appName;
    bool isPlayingAudio = false;
    bool isMuted = false;
    double volume = 1;
    float rmsLevel = 0;

    // volume clamped to 0…2 (NaN becomes 2); rmsLevel below 0 or NaN becomes 0.
    static KestFaderAudioAppItem make(QString id, QString bundleID, QString appName, bool isPlayingAudio, bool isMuted,
                                      double volume, float rmsLevel);
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestFaderAudioAppItem> fromJson(const QJsonValue& value);
    static std::optional<KestFaderAudioAppItem> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestFaderAudioAppItem> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestFaderAudioAppItem&) const = default;
};

struct KestFaderLiveStatus {
    QDateTime timestamp;
    qint32 senderPID = 0;
    double masterVolume = 1;
    QString outputDeviceName;
    QList<KestFaderAudioAppItem> channels;

    // masterVolume clamped to 0…1 (NaN becomes 1).
    static KestFaderLiveStatus make(QDateTime timestamp, qint32 senderPID, double masterVolume,
                                    QString outputDeviceName, QList<KestFaderAudioAppItem> channels);
    qint64 activePlayingCount() const;
    qint64 mutedCount() const;
    bool isFresh(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestFaderLiveStatus> fromJson(const QJsonValue& value);
    static std::optional<KestFaderLiveStatus> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestFaderLiveStatus> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestFaderLiveStatus&) const = default;
};

struct KestTunesLiveStatus {
    QDateTime timestamp;
    qint32 senderPID = 0;
    QString title, artist, album, qualityBadge;
    bool isPlaying = false;
    double elapsedSeconds = 0;
    double durationSeconds = 0;
    double volume = 0;

    // elapsed and duration below 0 or NaN become 0; volume clamped to 0…1 (NaN becomes 0).
    static KestTunesLiveStatus make(QDateTime timestamp, qint32 senderPID, QString title, QString artist, QString album,
                                    QString qualityBadge, bool isPlaying, double elapsedSeconds, double durationSeconds,
                                    double volume);
    double progress() const;
    bool isFresh(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestTunesLiveStatus> fromJson(const QJsonValue& value);
    static std::optional<KestTunesLiveStatus> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestTunesLiveStatus> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestTunesLiveStatus&) const = default;
};

struct KestPomodoroLiveStatus {
    QDateTime timestamp;
    qint32 senderPID = 0;
    bool isRunning = false;
    bool isBreak = false;
    QString sessionModeRaw = QStringLiteral("pomodoro25");
    qint64 remainingSeconds = 1500;
    qint64 totalSeconds = 1500;
    QString currentIntention;
    std::optional<QString> activeTaskID;
    std::optional<QString> activeTaskTitle;
    std::optional<QString> activeProjectName;
    bool isShieldActive = false;
    qint64 lockedAppsCount = 0;
    qint64 blockedDomainsCount = 0;
    bool isStrictMode = false;
    bool isAmbientPlaying = false;
    qint64 focusScorePercent = 0;
    qint64 completedSessionsToday = 0;
    qint64 currentStreakDays = 0;
    double todayProductiveSeconds = 0;
    bool isDockedInsideKestTodo = false;

    // The bounds of the reader: remaining ≥ 0, total ≥ 1, counts ≥ 0, score 0…100, productive
    // seconds ≥ 0 (NaN becomes 0).
    static KestPomodoroLiveStatus make(QDateTime timestamp, qint32 senderPID, bool isRunning, bool isBreak,
                                       QString sessionModeRaw, qint64 remainingSeconds, qint64 totalSeconds,
                                       QString currentIntention, std::optional<QString> activeTaskID,
                                       std::optional<QString> activeTaskTitle, std::optional<QString> activeProjectName,
                                       bool isShieldActive, qint64 lockedAppsCount, qint64 blockedDomainsCount,
                                       bool isStrictMode, bool isAmbientPlaying, qint64 focusScorePercent,
                                       qint64 completedSessionsToday, qint64 currentStreakDays,
                                       double todayProductiveSeconds, bool isDockedInsideKestTodo);
    KestPomodoroLiveStatus bounded() const;
    double progress() const;
    bool isFresh(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestPomodoroLiveStatus> fromJson(const QJsonValue& value);
    static std::optional<KestPomodoroLiveStatus> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestPomodoroLiveStatus> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestPomodoroLiveStatus&) const = default;
};

struct KestScreenRect {
    double x = 0, y = 0, width = 0, height = 0;

    // width and height below 0 or NaN become 0.
    static KestScreenRect make(double x, double y, double width, double height);
    // The platform rectangle, fields unchanged (QRectF here).
    struct Rect {
        double x, y, width, height;
    };
    static KestScreenRect fromRect(const Rect& rect) { return make(rect.x, rect.y, rect.width, rect.height); }
    Rect nsRect() const { return {x, y, width, height}; }
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestScreenRect> fromJson(const QJsonValue& value);
    static std::optional<KestScreenRect> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestScreenRect> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestScreenRect&) const = default;
};

struct KestTodoLiveStatus {
    QDateTime timestamp;
    qint32 senderPID = 0;
    qint64 openTodayCount = 0;
    qint64 completedTodayCount = 0;
    qint64 overdueCount = 0;
    qint64 inProgressCount = 0;
    qint64 plannedMinutesToday = 0;
    qint64 dailyCapacityMinutes = 360;
    std::optional<QString> nextBestTaskID;
    std::optional<QString> nextBestTaskTitle;
    qint64 nextBestTaskMinutes = 25;
    std::optional<KestScreenRect> miniPanelFrame;
    std::optional<KestScreenRect> studioWindowFrame;
    bool isPomodoroDockedInside = false;

    // Counts ≥ 0, capacity ≥ 30, next-task estimate ≥ 5.
    static KestTodoLiveStatus make(QDateTime timestamp, qint32 senderPID, qint64 openTodayCount,
                                   qint64 completedTodayCount, qint64 overdueCount, qint64 inProgressCount,
                                   qint64 plannedMinutesToday, qint64 dailyCapacityMinutes,
                                   std::optional<QString> nextBestTaskID, std::optional<QString> nextBestTaskTitle,
                                   qint64 nextBestTaskMinutes, std::optional<KestScreenRect> miniPanelFrame,
                                   std::optional<KestScreenRect> studioWindowFrame, bool isPomodoroDockedInside);
    KestTodoLiveStatus bounded() const;
    bool isFresh(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestTodoLiveStatus> fromJson(const QJsonValue& value);
    static std::optional<KestTodoLiveStatus> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestTodoLiveStatus> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestTodoLiveStatus&) const = default;
};

enum class KestLiveTileTone { neutral, active, success, warning, danger };
template <>
struct KestRawValues<KestLiveTileTone> {
    static constexpr std::array<std::pair<KestLiveTileTone, std::string_view>, 5> table{{
        {KestLiveTileTone::neutral, "neutral"},
        {KestLiveTileTone::active, "active"},
        {KestLiveTileTone::success, "success"},
        {KestLiveTileTone::warning, "warning"},
        {KestLiveTileTone::danger, "danger"},
    }};
};

struct KestLiveActivityTile {
    using Tone = KestLiveTileTone;
    KestSuiteApp app;
    QDateTime timestamp;
    qint32 senderPID = 0;
    QString titleEN, titleTR, primaryMetric;
    std::optional<QString> secondaryMetric;
    std::optional<double> progress;
    QString symbolName;
    Tone tone = Tone::neutral;
    qint64 priority = 0;

    // A present progress clamped to 0…1 (NaN becomes 0); no symbol name: the member's own.
    static KestLiveActivityTile make(KestSuiteApp app, QDateTime timestamp, qint32 senderPID, QString titleEN,
                                     QString titleTR, QString primaryMetric, std::optional<QString> secondaryMetric,
                                     std::optional<double> progress, std::optional<QString> symbolName, Tone tone,
                                     qint64 priority);
    QString id() const { return app.rawValue(); }
    bool isFresh(const QDateTime& now, double maxAgeSeconds) const;
    std::optional<QJsonObject> toJson() const;
    static std::optional<KestLiveActivityTile> fromJson(const QJsonValue& value);
    static std::optional<KestLiveActivityTile> fromJson(const KestSuiteJSON::Value& value);
    // The file form straight from its bytes, through the suite's own JSON reader.
    static std::optional<KestLiveActivityTile> fromJsonBytes(QByteArrayView bytes);
    bool operator==(const KestLiveActivityTile&) const = default;
};
