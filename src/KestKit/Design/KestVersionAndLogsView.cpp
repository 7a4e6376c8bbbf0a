/*
 * Reads the runtime log and the release records for a viewer, turns them into plain lists for QML,
 * and builds the texts of a version badge. Requests pass through `reload`, which copies its inputs
 * on the main thread, reads on a worker and stores the result back on the main thread. A counter
 * raised by each request decides whether a finished read may still replace the entries. Setting
 * the application name or the language does not start a read: the host calls `reloadAll` once its
 * inputs are set.
 */
#include "KestKit/Design/KestVersionAndLogsView.h"

#include "KestKit/Design/Emblems/KestAppIdentity.h"
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Scheduling/Scheduler.h"
#include "KestKit/UI/KestKitServices.h"
#include "KestKit/Utilities/KestPaths.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

KestVersionLogsViewState::KestVersionLogsViewState(QObject* parent)
    : KestVersionLogsViewState(KestKitServices::shared(), parent) {}

// The services are held by reference and looked up at each use, so they must outlive this object.
KestVersionLogsViewState::KestVersionLogsViewState(KestKitServices& services, QObject* parent)
    : QObject(parent), services_(services) {}

void KestVersionLogsViewState::setAppName(const QString& name) {
    if (name == appName_) return;
    appName_ = name;
    Q_EMIT inputsChanged();
}

// An unknown code falls back to English, so passing one while English is set changes nothing and
// emits nothing.
void KestVersionLogsViewState::setLanguageCode(const QString& code) {
    const KestLanguage next = KestLanguage::fromRawValue(code).value_or(KestLanguage::en);
    if (next == language_) return;
    language_ = next;
    Q_EMIT inputsChanged();
    Q_EMIT releasesChanged();  // summaries and details are chosen by language
}

// Empty when the application name resolves to no known member.
QString KestVersionLogsViewState::brandMember() const {
    const std::optional<KestAppIdentity> member = KestAppIdentity::resolve(appName_);
    return member ? member->rawValue() : QString();
}

// An unknown value is ignored and the current filter stays. Choosing the level already set emits
// no change but still reads the log again.
void KestVersionLogsViewState::setSelectedMinLevel(const QString& value) {
    const std::optional<KestLogLevel> level = fromRawValue<KestLogLevel>(value);
    if (!level) return;
    if (*level != minLevel_) {
        minLevel_ = *level;
        Q_EMIT selectedMinLevelChanged();
    }
    reload(false);
}

// A logger given in the services wins. Otherwise the shared one for the current name is taken, so
// a change of `appName_` can change the file behind `logFileName`, copying and clearing.
KestAppLogger& KestVersionLogsViewState::logger() const {
    return services_.logger ? *services_.logger : KestAppLogger::shared(appName_);
}

QString KestVersionLogsViewState::logFileName() const {
    return QFileInfo(logger().currentLogFileURL()).fileName();
}

QString KestVersionLogsViewState::text(const QString& en, const QString& tr) const {
    return kestText(en, tr, std::nullopt, language_);
}

// "T09:41:07.250Z" gives "09:41:07"; without a "T", "09:41:07.250" gives the same through its
// first 8 characters.
QString KestVersionLogsViewState::clockPart(const QString& timestamp) {
    const qsizetype t = timestamp.indexOf(u'T');
    return t >= 0 ? timestamp.mid(t + 1, 8) : timestamp.left(8);
}

// The limit counts characters kept, not characters read, so removed ones do not use it up. A text
// of 301 ordinary characters becomes the first 300 and an ellipsis, which is why one extra place
// is reserved.
QString KestVersionLogsViewState::plainLine(const QString& text) {
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size(), maxShownCharacters + 1));
    for (QChar c : text) {
        if (shown.size() >= maxShownCharacters) {
            shown += QChar(0x2026);
            break;
        }
        const QChar::Category category = c.category();
        // The format category holds invisible characters such as direction overrides, which could
        // otherwise reorder the text around them on screen.
        if (category == QChar::Other_Control || category == QChar::Other_Format) {
            // A tab or line break reads as a space; other control characters go.
            if (c == u'\t' || c == u'\n' || c == u'\r') shown += u' ';
            continue;
        }
        shown += c;
    }
    return shown;
}

// Built anew at each read of the property from `entries_`, which keeps the full texts; only the
// copies for display are shortened.
QVariantList KestVersionLogsViewState::entryList() const {
    QVariantList list;
    for (const KestLogEntry& entry : entries_)
        list << QVariantMap{{QStringLiteral("id"), entry.id},
                            {QStringLiteral("time"), plainLine(clockPart(entry.timestamp))},
                            {QStringLiteral("level"), label(entry.level)},
                            {QStringLiteral("levelValue"), rawValue(entry.level)},
                            {QStringLiteral("category"), plainLine(QStringLiteral("[") + entry.category + u']')},
                            {QStringLiteral("message"), plainLine(entry.message)}};
    return list;
}

QVariantList KestVersionLogsViewState::releaseList() const {
    QVariantList list;
    for (const KestReleaseLogRecord& record : releases_) {
        // Each detail line is cut on its own, so a long one does not shorten those after it.
        QStringList details;
        for (const QString& line : record.localizedDetails(language_))
            details << plainLine(line);
        list << QVariantMap{
            {QStringLiteral("id"), record.id()},
            {QStringLiteral("version"), plainLine(u'v' + record.toVersion)},
            {QStringLiteral("buildLine"), plainLine(QStringLiteral("Build ") + QString::number(record.toBuild) +
                                                    QStringLiteral(" · ") + record.bumpKind + u'/' + record.section)},
            {QStringLiteral("date"), plainLine(record.shortDate())},
            {QStringLiteral("summary"), plainLine(record.localizedSummary(language_))},
            {QStringLiteral("details"), details}};
    }
    return list;
}

void KestVersionLogsViewState::reloadAll() {
    reload(true);
}

void KestVersionLogsViewState::refresh() {
    reload(false);
}

// Reads the entries and, if asked, the releases. The worker gets copies of the level, name and
// folders, because members may change on the main thread while it reads.
void KestVersionLogsViewState::reload(bool withReleases) {
    // Raised before the read starts, which makes the entries of a read still under way stale.
    const quint64 generation = ++generation_;
    KestAppLogger* log = &logger();
    const KestLogLevel level = minLevel_;
    const std::optional<QString> app = appName_;
    const QStringList folders =
        services_.releaseLogFolders.isEmpty() ? KestReleaseLogReader::resourceFolders() : services_.releaseLogFolders;
    Scheduler* scheduler = services_.scheduler;
    QPointer<QObject> guard(this);
    auto apply = [guard, generation, withReleases](QList<KestLogEntry> entries, QList<KestReleaseLogRecord> releases) {
        auto* self = static_cast<KestVersionLogsViewState*>(guard.data());
        // A filter chosen meanwhile has its own read on the way; this one's list is stale.
        if (generation != self->generation_) {
            // A stale read that carries releases goes on, since the newer request may be for
            // entries only. If a full reload is number 5 and a level change number 6, the releases
            // of 5 are stored but its entries are dropped.
            if (!withReleases) return;
        } else {
            self->entries_ = std::move(entries);
            Q_EMIT self->entriesChanged();
        }
        if (withReleases) {
            // The fallback is looked up when the result arrives and copied, so it stays available
            // for later reloads. Records set after that appear at the next full reload.
            self->releases_ = releases.isEmpty() ? self->fallbackReleases_ : std::move(releases);
            Q_EMIT self->releasesChanged();
        }
    };
    auto read = [log, level, app, folders, withReleases] {
        QList<KestLogEntry> entries = log->recentEntries(listLimit, level);
        QList<KestReleaseLogRecord> releases =
            withReleases ? KestReleaseLogReader::loadBundled(app, folders) : QList<KestReleaseLogRecord>();
        return std::make_pair(std::move(entries), std::move(releases));
    };
    // Without a scheduler the read blocks the caller, and the lists are in place when this
    // returns.
    if (!scheduler) {
        auto [entries, releases] = read();
        apply(std::move(entries), std::move(releases));
        return;
    }
    scheduler->runDetached(TaskPriority::userInitiated, [scheduler, guard, read, apply](const TaskHandle&) {
        auto result = read();
        // Mutable, because the captured pair would otherwise be const and the moves below would
        // copy both lists.
        scheduler->post(guard, [apply, result = std::move(result)]() mutable {
            apply(std::move(result.first), std::move(result.second));
        });
    });
}

// Exports from the log itself at the current level, not from `entries_`, so it can hold more lines
// than the list shows and does not depend on a reload having finished.
void KestVersionLogsViewState::copyLogs() {
    KestAppLogger* log = &logger();
    const KestLogLevel level = minLevel_;
    Scheduler* scheduler = services_.scheduler;
    QPointer<QObject> guard(this);
    auto apply = [guard](const QString& text) {
        auto* self = static_cast<KestVersionLogsViewState*>(guard.data());
        if (self->services_.clipboard) self->services_.clipboard->setText(text);
        // The signal marks only the step from false to true; a second copy while the flag is set
        // just replaces the clipboard text.
        if (!self->copiedToast_) {
            self->copiedToast_ = true;
            Q_EMIT self->copiedToastChanged();
        }
    };
    if (!scheduler) {
        apply(log->exportPlainText(copyLimit, level));
        return;
    }
    scheduler->runDetached(TaskPriority::userInitiated, [scheduler, guard, log, level, apply](const TaskHandle&) {
        const QString text = log->exportPlainText(copyLimit, level);
        scheduler->post(guard, [apply, text] { apply(text); });
    });
}

void KestVersionLogsViewState::revealLogFolder() {
    const KestAppLogger& log = logger();
    // Comes first so that there is a folder to open even when nothing has been logged yet.
    KestPaths::makePrivateFolder(log.logDirectoryURL());
    const QFileInfo file(log.currentLogFileURL());
    if (file.isFile()) {
        if (services_.fileManager) services_.fileManager->reveal({file.absoluteFilePath()});
    } else if (services_.opener) {
        services_.opener->open(QUrl::fromLocalFile(log.logDirectoryURL()));
    }
}

// The list empties at once, without waiting for the read. The reload then picks up anything logged
// since, and by raising the counter it keeps a read begun before the clearing from bringing old
// entries back.
void KestVersionLogsViewState::clearLogs() {
    logger().clear();
    entries_.clear();
    Q_EMIT entriesChanged();
    reload(false);
}

QString KestVersionBadgeModel::badgeText() const {
    return u'v' + shortVersion + (showBuild ? QStringLiteral(" (") + buildNumber + u')' : QString());
}

QString KestVersionBadgeModel::tooltip() const {
    const QString version = u'v' + shortVersion + QStringLiteral(" (") + buildNumber + u')';
    // The language is a plain string here, and an unknown code gives the English tooltip.
    const KestLanguage lang = KestLanguage::fromRawValue(language).value_or(KestLanguage::en);
    return kestText(
        QStringLiteral("Version ") + version + QStringLiteral(" — Click to view Release History & Logs"),
        QStringLiteral("Sürüm ") + version + QStringLiteral(" — Sürüm Geçmişi ve Logları görmek için tıklayın"),
        std::nullopt, lang);
}
