#pragma once
// The per-application runtime log: one JSON object per line in
// ~/.local/share/Kestrolyn/<app name>/logs/<slug>.log, rotated by size into <slug>.log.1 … .N
// (1 is the newest), with known secret shapes removed from every message before it is written,
// and every entry mirrored to syslog under the identifier "com.kestrolyn.<slug>".
//
// Contract:
// - Safe from any thread. One lock per logger covers folder creation, rotation and the write of
//   one entry, the whole of a read, and `clear()`, so no reader or writer in this process sees a
//   half-written line or a half-done rotation. There is no file lock between processes.
// - Nothing is buffered and no file stays open between calls: when `log` returns, the line is on
//   disk.
// - Never throws to its caller. A failed write prints one line to standard error
//   ("[KestAppLogger:<app>] write failed: …") and the entry is dropped; unreadable logs read as
//   empty lists.
// - Loggers from `shared()` live until the process ends; one made with the constructor is owned by
//   its creator.
#include "KestKit/Utilities/KestAppVersion.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

enum class KestLogLevel { debug, info, warn, error };  // ordered: debug is the lowest

template <>
struct KestRawValues<KestLogLevel> {
    static constexpr std::array<std::pair<KestLogLevel, std::string_view>, 4> table{{
        {KestLogLevel::debug, "debug"},
        {KestLogLevel::info, "info"},
        {KestLogLevel::warn, "warn"},
        {KestLogLevel::error, "error"},
    }};
};
KEST_CHECK_RAW_VALUES(KestLogLevel);

QString label(KestLogLevel level);  // "DEBUG", "INFO", "WARN", "ERROR"

struct KestLogEntry {
    QString id;         // upper-case UUID, 36 characters
    QString timestamp;  // UTC, "yyyy-MM-ddTHH:mm:ss.zzzZ"
    KestLogLevel level = KestLogLevel::info;
    QString category;  // as passed by the caller
    QString message;   // after redaction
    QString version;
    QString build;

    bool operator==(const KestLogEntry&) const = default;

    QJsonObject toJson() const;
    // All seven keys are required, each a string, and the level one of the four raw values.
    static std::optional<KestLogEntry> fromJson(const QJsonValue& value);
};

class KestAppLogger {
public:
    using VersionProvider = std::function<KestAppVersion()>;

    // The process-wide logger for this exact (case-sensitive) name, made on first use with the
    // default folder, 2 MiB files and 5 rotated files. Later calls return the same logger and
    // ignore their version provider. The default provider gives `KestAppVersion::current()`.
    static KestAppLogger& shared(const QString& appName, VersionProvider versionProvider = {});

    // A size below 4096 is raised to 4096, a count below 1 to 1. No folder means
    // <data home>/Kestrolyn/<appName>/logs. Touches no file.
    KestAppLogger(QString appName, std::optional<QString> directory, quint64 maxFileBytes, qint64 maxRotatedFiles,
                  VersionProvider versionProvider);
    KestAppLogger(const KestAppLogger&) = delete;
    KestAppLogger& operator=(const KestAppLogger&) = delete;

    void log(KestLogLevel level, const QString& category, const QString& message) noexcept;
    void debug(const QString& message, const QString& category) noexcept;
    void info(const QString& message, const QString& category) noexcept;
    void warn(const QString& message, const QString& category) noexcept;
    void error(const QString& message, const QString& category) noexcept;

    // The newest entries of the current file at or above the level, newest first; reading stops
    // once `limit` entries are found (a limit below 1 still gives the newest one). Lines that do
    // not decode are skipped one by one.
    QList<KestLogEntry> recentEntries(qint64 limit, KestLogLevel minimumLevel) const noexcept;
    // The same entries oldest first, one line each: "[timestamp] [LEVEL] [vVERSION#BUILD] [category] message".
    QString exportPlainText(qint64 limit, KestLogLevel minimumLevel) const noexcept;
    // Opens the log folder in the file manager (the folder is created first).
    void revealInFinder() const noexcept;
    // Deletes the current file and every rotated file; the folder stays.
    void clear() noexcept;

    // Bearer tokens, Basic credentials, known API key shapes, credential assignments (name=value,
    // name: value, name=>value, their quoted, JSON-escaped and URL-encoded forms such as
    // "password":"x", "pass\u0077ord":"x", password%3Dx) and XML elements (<password>x</password>)
    // become "[REDACTED]" / "[REDACTED_KEY]". A bare value ends at "&", so the next key is its own.
    static QString redactSecrets(const QString& text);

    const QString& appName() const { return appName_; }
    const QString& logDirectoryURL() const { return logDirectory_; }
    const QString& currentLogFileURL() const { return currentLogFile_; }
    quint64 maxFileBytes() const { return maxFileBytes_; }
    qint64 maxRotatedFiles() const { return maxRotatedFiles_; }

private:
    QString rotatedFile(qint64 number) const;
    void rotateIfNeededLocked();
    void writeLocked(const QByteArray& line);
    void mirrorToSyslog(KestLogLevel level, const QString& category, const QString& message) const;

    QString appName_;
    QString logDirectory_;
    QString currentLogFile_;
    quint64 maxFileBytes_;
    qint64 maxRotatedFiles_;
    mutable std::mutex lock_;
    const char* syslogIdent_;  // interned for the life of the process: syslog keeps the pointer
    VersionProvider versionProvider_;
};
