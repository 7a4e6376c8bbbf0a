#pragma once
// The release history shipped with a program ("release-log.jsonl": one JSON record per line,
// oldest first) and the record type, which picks its summary and details for a kit language.
//
// Contract: no state and nothing cached; safe from any thread. Reading never fails: a missing,
// unreadable or non-UTF-8 file gives an empty list, and a line that does not decode is skipped
// alone. The shipped file is looked up in the install's share/lensmere folder and, for a program
// run from a build folder inside the source tree, in the source tree's resources folder.
#include "KestKit/Localization/KestLanguage.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

struct KestReleaseLogRecord {
    QString timestamp;                              // "timestamp", default ""
    QString app;                                    // "app", default ""
    QString fromVersion = QStringLiteral("0.0.0");  // "fromVersion"
    QString toVersion = QStringLiteral("1.0.0");    // "toVersion"
    qint64 fromBuild = 0;                           // "fromBuild"
    qint64 toBuild = 100;                           // "toBuild"
    QString bumpKind = QStringLiteral("patch");     // "bumpKind", not checked
    QString section = QStringLiteral("Changed");    // "section"
    QString summary;                                // "summary"
    QStringList details;                            // "details"
    QMap<QString, QString> summaryI18n;             // "summary_i18n", language code → text
    QMap<QString, QStringList> detailsI18n;         // "details_i18n", language code → lines
    QString gitCommit;                              // "gitCommit"

    bool operator==(const KestReleaseLogRecord&) const = default;

    // "<timestamp>-<app>-<toVersion>-<toBuild>".
    QString id() const;
    // The first ten characters of the timestamp, or all of it when shorter.
    QString shortDate() const;

    // The language's own entry, then its fallback parent's (pt-PT → pt-BR, zh-Hant → zh-Hans),
    // then English, each only when not empty; else `summary` / `details`.
    QString localizedSummary(KestLanguage language) const;
    QStringList localizedDetails(KestLanguage language) const;

    // All thirteen keys, empty values included.
    QJsonObject toJson() const;
    // Missing or null keys take the defaults above; a key of the wrong type fails the whole record.
    static std::optional<KestReleaseLogRecord> fromJson(const QJsonValue& value);
};

namespace KestReleaseLogReader {

// The records of the file, newest first (the file order reversed, never sorted). With an
// application name, only records whose "app" matches it ignoring letter case.
QList<KestReleaseLogRecord> load(const QString& path, const std::optional<QString>& forApp = std::nullopt);

// The folders searched for the shipped release log, in order: <program dir>/../share/lensmere and
// <program dir>/../resources.
QStringList resourceFolders();
// `load` of the first "release-log.jsonl" found in the folders; empty when there is none.
QList<KestReleaseLogRecord> loadBundled(const std::optional<QString>& forApp = std::nullopt,
                                        const QStringList& folders = resourceFolders());

}  // namespace KestReleaseLogReader
