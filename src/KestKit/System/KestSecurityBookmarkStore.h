#pragma once
// Keeps one bookmark per path in the settings so that locations a user picked can be found again on
// later launches, and remembers which of them this store has put under access.
//
// Linux has no sandbox and no system bookmark service, so a bookmark is a small versioned record of
// our own: the absolute path with the device and inode it had when saved. It resolves while the
// path exists; "stale" means the same path now names another file (another inode), and the record
// is then renewed. A moved file is not followed: there is no system index to find it by.
// Access counts as granted when the location can be read (by this user's permission bits).
//
// Persistent form: under `storageKey`, one map from standardized absolute path to the record's
// bytes. An entry that is not bytes or not a record of ours is skipped when reading and kept as it
// is stored when any other entry is saved or removed.
//
// Threading: every operation may be called from any thread. One lock guards the stored map's
// read-modify-write and the set of locations under access; it is never held while a file is looked
// at, and no operation takes it twice.
#include "KestKit/Utilities/KestError.h"

#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

class KestSecurityBookmarkStore final {
public:
    // Whether access to a location is granted; by default, whether this user may read it.
    using AccessCheck = std::function<bool(const QString& path)>;
    // `defaults` is borrowed and must outlive the store.
    KestSecurityBookmarkStore(QString storageKey, QSettings* defaults, AccessCheck accessCheck = {});
    KestSecurityBookmarkStore(const KestSecurityBookmarkStore&) = delete;
    KestSecurityBookmarkStore& operator=(const KestSecurityBookmarkStore&) = delete;

    // Throws KestError with the system's reason when the location cannot be examined.
    void saveBookmark(const QString& path);
    bool hasBookmark(const QString& path) const;
    // Stored keys in code-point order of their canonically composed (NFC) texts.
    QStringList savedPaths() const;
    std::optional<QString> resolveBookmark(const QString& path);
    QStringList resolveAllBookmarks();
    std::optional<QString> startAccessing(const QString& path);
    QStringList startAccessingAllSavedBookmarks();
    void stopAccessing(const QString& path);
    void stopAccessingAll();
    void removeBookmark(const QString& path);
    // Whether this store started access to the path and has not stopped it.
    bool isAccessing(const QString& path) const;

    // Runs `body` between a start and a stop of access to `path`; access ends also when the body
    // throws. The set of locations under access is not touched.
    template <typename Body>
    auto withScopedAccess(const QString& path, Body&& body) -> decltype(body()) {
        const bool granted = startScopedAccess(keyForPath(path));
        if (granted) ++scopedAccesses_;
        struct Stop {
            std::atomic<int>* count;
            ~Stop() {
                if (count) --*count;
            }
        } stop{granted ? &scopedAccesses_ : nullptr};
        return body();
    }
    // How many `withScopedAccess` bodies run now with access granted.
    int scopedAccesses() const { return scopedAccesses_.load(); }

    // The key a path is stored under: a leading "~" or "~/" is the home folder, a relative path is
    // taken against the working folder, "." and ".." components and a trailing "/" are removed.
    // Empty for a path that cannot name a file (empty, or holding NUL).
    static QString keyForPath(const QString& path);
    // The record's bytes for a location as it is now; nullopt when it cannot be examined.
    static std::optional<QByteArray> makeRecord(const QString& key, QString* reason = nullptr);

private:
    struct Record {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
    };
    static std::optional<Record> parseRecord(const QByteArray& bytes);
    bool startScopedAccess(const QString& path) const;

    QVariantMap storedMap() const;  // raw, as stored (caller holds the lock)
    QHash<QString, QByteArray> readableEntries() const;
    void storeEntry(const QString& key, const QByteArray& bytes);
    std::optional<QString> resolveAndRefresh(const QByteArray& bytes);

    QString storageKey_;
    QSettings* defaults_;
    AccessCheck accessCheck_;
    mutable QMutex lock_;
    QHash<QString, QString> activeScopedPaths_;
    std::atomic<int> scopedAccesses_{0};
};
