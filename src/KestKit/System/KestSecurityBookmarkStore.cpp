/*
 * Turns paths into standard keys, keeps a JSON record per key in one settings map, and turns
 * records back into paths by looking at the disk. Saving examines the file first and then rewrites
 * the whole map under lock_; resolving copies the bytes out under the lock, lets go, and looks at
 * the file, taking the lock again just to renew a record. Starting access resolves first and then
 * notes the key in activeScopedPaths_, which lives in memory and is gone at exit. The mutex is not
 * recursive, so a function that locks must not be called by one that holds it.
 */
#include "KestKit/System/KestSecurityBookmarkStore.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Compared for equality when a record is parsed, so raising it makes records already stored
// unreadable: they are skipped, not converted.
constexpr int kRecordVersion = 1;
constexpr char kRecordKind[] = "kest-bookmark";

// Compares whole code points because QString's own order goes by UTF-16 units. U+1F600 is stored
// as 0xD83D 0xDE00 and would sort before U+FF01 there; here 0x1F600 correctly comes after 0xFF01.
bool codePointLess(const QString& a, const QString& b) {
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

QStringList sortedByCodePoints(QStringList paths) {
    std::sort(paths.begin(), paths.end(), codePointLess);
    return paths;
}

// access() answers for the real user id and follows symbolic links. For a folder, R_OK covers
// listing it, not entering it.
bool readable(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

}  // namespace

KestSecurityBookmarkStore::KestSecurityBookmarkStore(QString storageKey, QSettings* defaults, AccessCheck accessCheck)
    : storageKey_(std::move(storageKey)), defaults_(defaults), accessCheck_(std::move(accessCheck)) {}

// The home folder has to go in before the absolute test, which would take "~/Docs" for a relative
// path. With home "/home/me", "~/Docs/" becomes "/home/me/Docs/" and then "/home/me/Docs". The
// cleaning works on the text alone: symbolic links are not resolved, so "/a/link/.." gives "/a"
// wherever the link leads.
QString KestSecurityBookmarkStore::keyForPath(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(u'\0'))) return {};
    QString expanded = path;
    // Only the user's own "~" is expanded; "~user" stays a name relative to the working folder,
    // as a file URL made from it would be.
    if (expanded == u"~" || expanded.startsWith(u"~/")) expanded = QDir::homePath() + expanded.mid(1);
    if (!QDir::isAbsolutePath(expanded)) expanded = QDir::current().absoluteFilePath(expanded);
    return QDir::cleanPath(expanded);
}

// stat() follows symbolic links, so the device and inode are those of the target while the path
// stays that of the link. An empty key is reported as ENOENT without asking the system.
std::optional<QByteArray> KestSecurityBookmarkStore::makeRecord(const QString& key, QString* reason) {
    struct stat status {};
    if (key.isEmpty() || ::stat(QFile::encodeName(key).constData(), &status) != 0) {
        if (reason) *reason = QString::fromLocal8Bit(std::strerror(key.isEmpty() ? ENOENT : errno));
        return std::nullopt;
    }
    // Device and inode are written as decimal text to keep the full unsigned 64-bit range; a JSON
    // number read as a double is exact only up to 2^53.
    QJsonObject record{{QStringLiteral("kind"), QLatin1String(kRecordKind)},
                       {QStringLiteral("version"), kRecordVersion},
                       {QStringLiteral("path"), key},
                       {QStringLiteral("device"), QString::number(quint64(status.st_dev))},
                       {QStringLiteral("inode"), QString::number(quint64(status.st_ino))}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// Accepts just what makeRecord writes for a standardized key, and never touches the file the
// record names.
std::optional<KestSecurityBookmarkStore::Record> KestSecurityBookmarkStore::parseRecord(const QByteArray& bytes) {
    if (bytes.contains('\0')) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject record = document.object();
    // A missing or non-numeric version reads as -1, which can't equal kRecordVersion.
    if (record.value(u"kind").toString() != QLatin1String(kRecordKind) ||
        record.value(u"version").toInt(-1) != kRecordVersion)
        return std::nullopt;
    const QString path = record.value(u"path").toString();
    // The path must already be in key form. "docs/a", "~/a" and "/a/" each change when passed
    // through keyForPath and are refused, so a record cannot depend on the working or home folder
    // of the moment.
    if (path.isEmpty() || keyForPath(path) != path) return std::nullopt;
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = record.value(u"device").toString().toULongLong(&deviceOk);
    const quint64 inode = record.value(u"inode").toString().toULongLong(&inodeOk);
    if (!deviceOk || !inodeOk) return std::nullopt;
    return Record{path, device, inode};
}

bool KestSecurityBookmarkStore::startScopedAccess(const QString& path) const {
    return accessCheck_ ? accessCheck_(path) : readable(path);
}

// Any value other than a map reads as an empty one, and the next save or removal then writes a map
// in its place.
QVariantMap KestSecurityBookmarkStore::storedMap() const {
    const QVariant value = defaults_->value(storageKey_);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// The caller holds lock_. An entry here has a well-formed record, which doesn't mean that its file
// still exists.
QHash<QString, QByteArray> KestSecurityBookmarkStore::readableEntries() const {
    QHash<QString, QByteArray> entries;
    const QVariantMap stored = storedMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // Only records of ours count; any other entry stays stored but is not offered.
        if (it.value().typeId() != QMetaType::QByteArray || !parseRecord(it.value().toByteArray())) continue;
        entries.insert(it.key(), it.value().toByteArray());
    }
    return entries;
}

// Reading, inserting and writing back stay under one lock; otherwise two saves at once could each
// start from the same map and one entry would be lost.
void KestSecurityBookmarkStore::storeEntry(const QString& key, const QByteArray& bytes) {
    QMutexLocker locker(&lock_);
    QVariantMap stored = storedMap();
    stored.insert(key, bytes);
    defaults_->setValue(storageKey_, stored);
}

// A path that cannot name a file gives an empty key, which makeRecord refuses, so nothing is
// stored. Saving a path again replaces its record.
void KestSecurityBookmarkStore::saveBookmark(const QString& path) {
    const QString key = keyForPath(path);
    QString reason;
    const std::optional<QByteArray> record = makeRecord(key, &reason);
    if (!record) throw KestError(QStringLiteral("Could not bookmark “%1”: %2").arg(path, reason));
    storeEntry(key, *record);
}

bool KestSecurityBookmarkStore::hasBookmark(const QString& path) const {
    const QString key = keyForPath(path);
    if (key.isEmpty()) return false;
    QMutexLocker locker(&lock_);
    return readableEntries().contains(key);
}

QStringList KestSecurityBookmarkStore::savedPaths() const {
    QMutexLocker locker(&lock_);
    return sortedByCodePoints(readableEntries().keys());
}

// Call this without lock_: it looks at the disk, and storeEntry takes the lock itself. A record
// that fails to parse or a path that is gone gives nullopt, and the stored entry stays, so it can
// resolve again once the path is back.
std::optional<QString> KestSecurityBookmarkStore::resolveAndRefresh(const QByteArray& bytes) {
    const std::optional<Record> record = parseRecord(bytes);
    struct stat status {};
    if (!record || ::stat(QFile::encodeName(record->path).constData(), &status) != 0) return std::nullopt;
    if (quint64(status.st_dev) != record->device || quint64(status.st_ino) != record->inode) {
        // The same path now names another file: renew the record. Best effort, as the location
        // may vanish between the two looks.
        if (const std::optional<QByteArray> renewed = makeRecord(record->path)) storeEntry(record->path, *renewed);
    }
    return record->path;
}

std::optional<QString> KestSecurityBookmarkStore::resolveBookmark(const QString& path) {
    const QString key = keyForPath(path);
    QByteArray bytes;
    {
        QMutexLocker locker(&lock_);
        bytes = readableEntries().value(key);
    }
    // Empty bytes can only mean that no entry was found, since an empty record does not parse.
    if (key.isEmpty() || bytes.isEmpty()) return std::nullopt;
    return resolveAndRefresh(bytes);
}

QStringList KestSecurityBookmarkStore::resolveAllBookmarks() {
    QHash<QString, QByteArray> entries;
    {
        QMutexLocker locker(&lock_);
        entries = readableEntries();
    }
    QStringList resolved;
    for (const QByteArray& bytes : std::as_const(entries))
        if (const std::optional<QString> path = resolveAndRefresh(bytes)) resolved.append(*path);
    return sortedByCodePoints(resolved);
}

// A path already under access is answered from memory, without looking at the disk again.
// Otherwise the resolved path is returned even when the access check refuses it; isAccessing tells
// the two apart.
std::optional<QString> KestSecurityBookmarkStore::startAccessing(const QString& path) {
    const QString key = keyForPath(path);
    {
        QMutexLocker locker(&lock_);
        const auto active = activeScopedPaths_.constFind(key);
        if (active != activeScopedPaths_.cend()) return *active;
    }
    const std::optional<QString> resolved = resolveBookmark(path);
    if (!resolved) return std::nullopt;
    if (startScopedAccess(*resolved)) {
        QMutexLocker locker(&lock_);
        activeScopedPaths_.insert(key, *resolved);
    }
    return resolved;
}

QStringList KestSecurityBookmarkStore::startAccessingAllSavedBookmarks() {
    const QStringList resolved = resolveAllBookmarks();
    for (const QString& path : resolved) {
        const QString key = keyForPath(path);
        {
            QMutexLocker locker(&lock_);
            // Skipping keys already under access avoids a second check; the result still lists
            // them, as it holds each resolved path, granted or not.
            if (activeScopedPaths_.contains(key)) continue;
        }
        if (!startScopedAccess(path)) continue;
        QMutexLocker locker(&lock_);
        activeScopedPaths_.insert(key, path);
    }
    return resolved;
}

// Starts are not counted: one stop ends access however often it was started.
void KestSecurityBookmarkStore::stopAccessing(const QString& path) {
    // Ending access has nothing to release on Linux beyond forgetting it.
    QMutexLocker locker(&lock_);
    activeScopedPaths_.remove(keyForPath(path));
}

void KestSecurityBookmarkStore::stopAccessingAll() {
    QMutexLocker locker(&lock_);
    activeScopedPaths_.clear();
}

bool KestSecurityBookmarkStore::isAccessing(const QString& path) const {
    QMutexLocker locker(&lock_);
    return activeScopedPaths_.contains(keyForPath(path));
}

void KestSecurityBookmarkStore::removeBookmark(const QString& path) {
    const QString key = keyForPath(path);
    // This has to come before the lock below, because stopAccessing takes the same mutex.
    stopAccessing(path);
    QMutexLocker locker(&lock_);
    QVariantMap stored = storedMap();
    // The text as given is removed besides its key, so an entry stored under a name that isn't in
    // standard form can go too.
    stored.remove(path);
    stored.remove(key);
    defaults_->setValue(storageKey_, stored);
}
