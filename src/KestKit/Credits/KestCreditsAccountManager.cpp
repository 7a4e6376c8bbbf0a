/*
 * Finds, reads and rewrites the JSON account file that holds one bearer token per gateway address,
 * and derives the gateway address, application header and portal links from settings. The
 * constructor fixes the primary and optional legacy paths once; the gateway address, and with it
 * the token's key, is resolved again on each call. Lookups try the primary file before the legacy
 * one. Changes take the manager's mutex, then the lock file beside the account file, and only then
 * read, edit and replace the object, so that members written by others survive.
 */
#include "KestKit/Credits/KestCreditsAccountManager.h"

#include "KestKit/Cloud/KestFeedbackService.h"
#include "KestKit/Utilities/KestAppInfo.h"
#include "KestKit/Utilities/KestAppVersion.h"
#include "KestKit/Utilities/KestAtomicFile.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "KestKit/Utilities/KestPaths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>

namespace {

constexpr qint64 kLargestAccountFile = 1 << 20;

// Strips whole runs of "/" at both ends and leaves inner ones: "/a/b//" becomes "a/b", and "///"
// becomes an empty text.
QString trimSlashes(QString text) {
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// The folder the environment names, when it names one: trimmed, and only an absolute path counts.
std::optional<QString> environmentFolder() {
    for (const char* name : {"KESTROLYN_ACCOUNT_DIR", "KESTROLRANKER_ACCOUNT_DIR"}) {
        if (!qEnvironmentVariableIsSet(name)) continue;
        // The first variable that is set decides, also when it holds only blanks.
        const QString folder = qEnvironmentVariable(name).trimmed();
        // A blank or relative value ends the search, so the constructor goes on to the default
        // folders and the second variable is not consulted.
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return std::nullopt;
        return QDir::cleanPath(folder);
    }
    return std::nullopt;
}

// Missing and unreadable are kept apart because saveToken starts a fresh file for the first but
// must set the old file aside for the second.
enum class Read { object, missing, unreadable };

// The file as a JSON object; only a regular file of at most 1 MiB is read, and no link is followed.
Read readAccountFile(const QString& path, QJsonObject& out) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from hanging when the path is a FIFO without a writer; the fstat
    // check then rejects it as not regular. With O_NOFOLLOW a link as the last path component
    // fails with an errno other than ENOENT, so it counts as unreadable, not missing.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Read::missing : Read::unreadable;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kLargestAccountFile) {
        ::close(fd);
        return Read::unreadable;
    }
    // Once this open succeeds the QFile owns the descriptor and closes it on every return below;
    // until then each failure path has to close it by hand.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Read::unreadable;
    }
    // The read is capped as well, because the file can still grow after fstat reported its size.
    const QByteArray bytes = file.read(kLargestAccountFile + 1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An empty file is not valid JSON and so counts as unreadable. The caller's object is assigned
    // only on success.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return Read::unreadable;
    out = document.object();
    return Read::object;
}

// Holds the lock file beside an account file for one read-change-replace.
class FileLock {
public:
    // The lock sits on a separate file because each write renames a new file over the account
    // file: a lock on the account file itself would stay with the replaced one and no longer
    // exclude the next writer. LOCK_EX waits until the current holder is done.
    explicit FileLock(const QString& accountFile) {
        const QByteArray name = QFile::encodeName(accountFile + QStringLiteral(".lock"));
        fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        // Closing the descriptor releases the flock. The lock file itself stays, so that later
        // holders all lock the same one.
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// Turns the atomic writer's exception into false, so that saving and clearing can report or ignore
// a failed write without throwing.
bool writeAccountFile(const QString& path, const QJsonObject& object) {
    KestAtomicFile::Options options;
    options.creationMode = 0600;
    try {
        KestAtomicFile::write(path, KestJSONWriter::pretty(object), options);
    } catch (const KestAtomicFileError&) {
        return false;
    }
    return true;
}

// Sets an unreadable file aside so that a new one never hides what it held.
void setAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString target = path + QStringLiteral(".corrupt-") + stamp;
    ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData());
}

// A value that is not a string, or holds only blanks, counts as no token, which lets savedToken go
// on to the legacy file.
std::optional<QString> tokenIn(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    const QString token = value.toString().trimmed();
    if (token.isEmpty()) return std::nullopt;
    return token;
}

}  // namespace

KestCreditsAccountManager::KestCreditsAccountManager(std::optional<QString> accountDirectory,
                                                     std::optional<QString> legacyDirectory,
                                                     std::optional<QString> gatewayURLOverride,
                                                     std::shared_ptr<KestCreditsSession> session)
    : override_(std::move(gatewayURLOverride)), session_(std::move(session)) {
    const QString file = QLatin1String(accountFileName);
    if (accountDirectory) {
        primary_ = QDir(*accountDirectory).filePath(file);
        if (legacyDirectory) legacy_ = QDir(*legacyDirectory).filePath(file);
        return;
    }
    // A folder from the environment leaves the legacy path empty, so the older sibling's file is
    // then neither read nor changed.
    if (const std::optional<QString> folder = environmentFolder()) {
        primary_ = QDir(*folder).filePath(file);
        return;
    }
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    primary_ = support + QStringLiteral("/Kestrolyn/") + file;
    legacy_ = support + QStringLiteral("/com.KestrolRanker.KestrolRanker/") + file;
}

KestCreditsAccountManager& KestCreditsAccountManager::shared() {
    // Lives as long as the process: its network thread is never torn down during exit.
    static KestCreditsAccountManager* instance =
        new KestCreditsAccountManager(std::nullopt, std::nullopt, std::nullopt, KestCreditsSession::withOwnThread());
    return *instance;
}

// Takes no lock itself: its callers here already hold the mutex, which is not recursive. Since the
// address is resolved on each call, a token saved under one gateway is not found after the setting
// changes to another.
QString KestCreditsAccountManager::tokenKey() const {
    return QStringLiteral("account-token ") + resolvedGatewayURL(override_);
}

// Reads without the file lock, relying on writers renaming a complete file into place. A primary
// file that is missing, unreadable or without this gateway's token falls through to the legacy
// file.
std::optional<QString> KestCreditsAccountManager::savedToken() const {
    QMutexLocker locker(&lock_);
    const QString key = tokenKey();
    for (const std::optional<QString>& path : {std::optional<QString>(primary_), legacy_}) {
        if (!path) continue;
        QJsonObject object;
        if (readAccountFile(*path, object) != Read::object) continue;
        if (const std::optional<QString> token = tokenIn(object, key)) return token;
    }
    return std::nullopt;
}

bool KestCreditsAccountManager::saveToken(const QString& token) {
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) return true;
    QMutexLocker locker(&lock_);
    const QString key = tokenKey();
    // Only a folder this code makes gets 0700; an existing one keeps its mode.
    if (!KestPaths::makePrivateFolder(KestPaths::folderOf(primary_))) return false;
    bool written = false;
    {
        // The inner scope releases the primary lock before the legacy lock is taken, so this
        // thread never holds both and cannot deadlock with a process that takes them in another
        // order.
        FileLock held(primary_);
        QJsonObject object;
        const Read read = readAccountFile(primary_, object);
        if (read == Read::unreadable) {
            // Renamed before the write below, which would otherwise replace its content for good.
            // The new file then starts with this token alone. A missing file also starts from an
            // empty object, but with nothing to set aside.
            setAside(primary_);
            object = {};
        }
        object.insert(key, trimmed);
        written = writeAccountFile(primary_, object);
    }
    if (legacy_ && QFile::exists(*legacy_)) {
        FileLock held(*legacy_);
        QJsonObject object;
        // An unreadable legacy file is left as it is, and a failed legacy write does not change
        // the result, which speaks for the primary file only.
        if (readAccountFile(*legacy_, object) == Read::object) {
            object.insert(key, trimmed);
            writeAccountFile(*legacy_, object);
        }
    }
    return written;
}

void KestCreditsAccountManager::clearLocalToken() {
    QMutexLocker locker(&lock_);
    const QString key = tokenKey();
    for (const std::optional<QString>& path : {std::optional<QString>(primary_), legacy_}) {
        // The existence check comes before the lock because taking the lock would create a lock
        // file beside an account file that is not there.
        if (!path || !QFile::exists(*path)) continue;
        FileLock held(*path);
        QJsonObject object;
        // Files without this gateway's key are not rewritten; tokens of other gateways stay.
        if (readAccountFile(*path, object) != Read::object || !object.contains(key)) continue;
        object.remove(key);
        writeAccountFile(*path, object);
    }
}

QString KestCreditsAccountManager::resolvedGatewayURL(const std::optional<QString>& override) {
    QStringList candidates;
    if (override) candidates << *override;
    candidates << qEnvironmentVariable("KESTROLYN_API_URL");
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrolyn"),
                             QStringLiteral("Lensmere"));
    const QVariant stored = settings.value(QLatin1String(gatewayURLDefaultsKey));
    // Only a plain string counts: QSettings returns an unquoted INI value with commas as a string
    // list, which is skipped.
    if (stored.typeId() == QMetaType::QString) candidates << stored.toString();
    for (const QString& candidate : std::as_const(candidates)) {
        const QString trimmed = candidate.trimmed();
        // The first candidate that is not blank wins, so a variable set to blanks does not hide
        // the stored setting. Trimming the slashes gives an address typed with or without a final
        // "/" the same token key.
        if (!trimmed.isEmpty()) return trimSlashes(trimmed);
    }
    return QLatin1String(defaultGatewayURL);
}

std::optional<QUrl> KestCreditsAccountManager::checkedGatewayURL(const QString& address) {
    if (address.contains(QChar(u'\0'))) return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return url;
    if (scheme != u"http") return std::nullopt;
    const QString host = url.host().toLower();
    if (host == u"localhost") return url;
    const QHostAddress ip(host);
    if (ip == QHostAddress(QHostAddress::LocalHost) || ip == QHostAddress(QHostAddress::LocalHostIPv6)) return url;
    return std::nullopt;
}

QString KestCreditsAccountManager::currentAppHeader() {
    const QString name =
        KestFeedbackService::resolvedCurrentAppName(KestAppInfo::program(), QStringLiteral("Kestrolyn"));
    const KestAppVersion version = KestAppVersion::current(QStringLiteral("1.0.0"), QStringLiteral("100"));
    return name + u'/' + version.shortVersion + QStringLiteral(" Linux");
}

std::optional<QUrl> KestCreditsAccountManager::topUpURL(const QString& portalBase, KestLanguage language) {
    const QUrl url(trimSlashes(portalBase) +
                   (language == KestLanguage::tr ? QStringLiteral("/kredi") : QStringLiteral("/en/credits")));
    // A base without a scheme still parses, as a relative URL: "localhost/" gives
    // "localhost/kredi", which is valid but has no scheme and yields none.
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return url;
}

std::optional<QUrl> KestCreditsAccountManager::budgetsURL(const QString& portalBase, KestLanguage language) {
    const QUrl url(trimSlashes(portalBase) +
                   (language == KestLanguage::tr ? QStringLiteral("/kullanim") : QStringLiteral("/en/usage")));
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return url;
}
