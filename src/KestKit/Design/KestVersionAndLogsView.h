#pragma once
// The version and logs viewer's state (`VersionLogsViewState` in QML) and the version badge's model
// (`VersionBadgeModel`). The viewer shows the running version, the release history of the shipped
// release log (newest first; the host's fallback records when it has none of this application) and
// the newest 120 entries of the runtime log at or above a level, with Copy (the 250 newest, oldest
// first), Folder (the file manager with the current log file selected) and Clear.
//
// The log is read off the GUI thread (a 2 MiB file takes tens of milliseconds to parse) and the
// result comes back through a QPointer; a newer request supersedes an older one still reading.
// Texts from the files are made plain for display (control characters removed, long lines cut).
// Threading: main thread only. Seams: those of `KestKitServices::shared()` when the object is made.
#include "KestKit/Localization/KestReleaseLogReader.h"
#include "KestKit/Utilities/KestAppLogger.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

class KestKitServices;

class KestVersionLogsViewState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VersionLogsViewState)
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY inputsChanged)
    Q_PROPERTY(QString shortVersion MEMBER shortVersion_ NOTIFY inputsChanged)
    Q_PROPERTY(QString buildNumber MEMBER buildNumber_ NOTIFY inputsChanged)
    Q_PROPERTY(QString language READ languageCode WRITE setLanguageCode NOTIFY inputsChanged)
    Q_PROPERTY(bool isRTL READ isRTL NOTIFY inputsChanged)
    Q_PROPERTY(QString brandMember READ brandMember NOTIFY inputsChanged)
    Q_PROPERTY(QString selectedMinLevel READ selectedMinLevel WRITE setSelectedMinLevel NOTIFY selectedMinLevelChanged)
    // [{id, time, level ("INFO"), levelValue ("info"), category, message}], newest first.
    Q_PROPERTY(QVariantList entries READ entryList NOTIFY entriesChanged)
    // [{id, version, buildLine, date, summary, details}], newest first.
    Q_PROPERTY(QVariantList releases READ releaseList NOTIFY releasesChanged)
    Q_PROPERTY(bool copiedToast READ copiedToast NOTIFY copiedToastChanged)
    Q_PROPERTY(QString logFileName READ logFileName NOTIFY inputsChanged)

public:
    static constexpr int listLimit = 120;
    static constexpr int copyLimit = 250;
    // Where one line is shown, outside text is cut to this many characters.
    static constexpr int maxShownCharacters = 300;

    explicit KestVersionLogsViewState(QObject* parent = nullptr);
    KestVersionLogsViewState(KestKitServices& services, QObject* parent = nullptr);

    QString appName() const { return appName_; }
    void setAppName(const QString& name);
    QString languageCode() const { return language_.rawValue(); }
    void setLanguageCode(const QString& code);
    bool isRTL() const { return language_.isRTL(); }
    QString brandMember() const;
    QString selectedMinLevel() const { return rawValue(minLevel_); }
    void setSelectedMinLevel(const QString& value);
    void setFallbackReleases(QList<KestReleaseLogRecord> records) { fallbackReleases_ = std::move(records); }

    const QList<KestLogEntry>& entries() const { return entries_; }
    const QList<KestReleaseLogRecord>& releases() const { return releases_; }
    QVariantList entryList() const;
    QVariantList releaseList() const;
    bool copiedToast() const { return copiedToast_; }
    QString logFileName() const;
    KestAppLogger& logger() const;

    // Each showing of the page: both lists afresh.
    Q_INVOKABLE void reloadAll();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void copyLogs();
    Q_INVOKABLE void revealLogFolder();
    Q_INVOKABLE void clearLogs();
    Q_INVOKABLE QString text(const QString& en, const QString& tr) const;

    // The clock part of a timestamp: up to 8 characters after the first "T", else its first 8.
    static QString clockPart(const QString& timestamp);
    // Outside text for one line: control characters removed, cut to `maxShownCharacters`.
    static QString plainLine(const QString& text);

Q_SIGNALS:
    void inputsChanged();
    void selectedMinLevelChanged();
    void entriesChanged();
    void releasesChanged();
    void copiedToastChanged();

private:
    void reload(bool withReleases);

    KestKitServices& services_;
    QString appName_;
    QString shortVersion_;
    QString buildNumber_;
    KestLanguage language_ = KestLanguage::en;
    KestLogLevel minLevel_ = KestLogLevel::debug;
    QList<KestReleaseLogRecord> fallbackReleases_;
    QList<KestLogEntry> entries_;
    QList<KestReleaseLogRecord> releases_;
    bool copiedToast_ = false;
    quint64 generation_ = 0;
};

// The version badge: "v1.4.2", with " (87)" when the build is shown, and its tooltip, which always
// names the build.
class KestVersionBadgeModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VersionBadgeModel)
    Q_PROPERTY(QString shortVersion MEMBER shortVersion NOTIFY changed)
    Q_PROPERTY(QString buildNumber MEMBER buildNumber NOTIFY changed)
    Q_PROPERTY(bool showBuild MEMBER showBuild NOTIFY changed)
    Q_PROPERTY(QString language MEMBER language NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)

public:
    using QObject::QObject;
    QString shortVersion;
    QString buildNumber;
    bool showBuild = false;
    QString language = QStringLiteral("en");
    QString badgeText() const;
    QString tooltip() const;

Q_SIGNALS:
    void changed();
};
