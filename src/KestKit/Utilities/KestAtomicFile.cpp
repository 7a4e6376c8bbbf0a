#include "KestKit/Utilities/KestAtomicFile.h"

#include "KestKit/Utilities/KestPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kMaxLinkHops = 40;
// A sweep may take a hidden file in the instant between its creation and its writer's lock; the
// writer then finds it unlinked and makes another, at most this many times.
constexpr int kMaxHiddenAttempts = 8;
// The write-back step: large enough that the disk gets long runs, small enough that it starts
// early in a photo-sized file.
constexpr qint64 kWriteBackStep = qint64(4) << 20;
// How far the write-back may fall behind the writer before the writer waits for it. Waiting
// nearer costs a writer that outpaces a busy disk time the flush at commit would have overlapped;
// this far, a photo-sized file never waits, and a larger one holds no more than this much unwritten.
constexpr qint64 kWriteBackLag = qint64(64) << 20;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// The file a path leads to, every symbolic link of the last component followed (a dangling link
// leads to the name it holds, which is then created). Empty with `error` set for a loop.
QString followLinks(const QString& path, int& error) {
    QString current = KestPaths::standardizedPath(path);
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(encoded(current).constData(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        const QString target = QFileInfo(current).symLinkTarget();
        if (target.isEmpty()) return current;
        current = KestPaths::standardizedPath(target);
    }
    error = ELOOP;
    return {};
}

// Hidden temporaries of writers that are gone, removed once per folder and prefix in a process:
// a live writer holds an exclusive lock on its file from before the file has content, so a file
// whose lock can be taken was left by a process that was killed. (A writer that loses the race
// between creating its file and locking it sees the file unlinked and starts again.)
void sweepAbandoned(const QString& folder, const QString& prefix) {
    static QMutex mutex;
    static QSet<QString> swept;
    {
        QMutexLocker locker(&mutex);
        const QString key = folder + u'\n' + prefix;
        if (swept.contains(key)) return;
        swept.insert(key);
    }
    const QByteArray folderName = encoded(folder);
    DIR* directory = ::opendir(folderName.constData());
    if (!directory) return;
    const QByteArray prefixBytes = encoded(prefix);
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strncmp(entry->d_name, prefixBytes.constData(), size_t(prefixBytes.size())) != 0) continue;
        // Non-blocking and never through a link: whatever sits under the name must not stall us.
        const int fd = ::openat(::dirfd(directory), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(directory);
}

}  // namespace

KestAtomicFileError::KestAtomicFileError(Stage stage, const QString& path, QString reason)
    : KestError(KestAtomicFile::errorText(path, reason)), stage_(stage), reason_(std::move(reason)) {}

QString KestAtomicFile::errorText(const QString& path, const QString& reason) {
    return QStringLiteral("Could not write “%1”: %2").arg(path, reason);
}

KestAtomicFile::KestAtomicFile(QString path) : KestAtomicFile(std::move(path), Options()) {}

KestAtomicFile::KestAtomicFile(QString path, Options options) : path_(std::move(path)), options_(std::move(options)) {}

KestAtomicFile::~KestAtomicFile() {
    cancel();
}

void KestAtomicFile::fail(KestAtomicFileError::Stage stage, const QString& reason) {
    cancel();
    throw KestAtomicFileError(stage, path_, reason);
}

void KestAtomicFile::failNameTaken(KestAtomicFileError::Stage stage) {
    cancel();
    KestAtomicFileError error(stage, path_, systemReason(EEXIST));
    error.nameTaken_ = true;
    throw error;
}

void KestAtomicFile::cancel() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    appended_ = writeBackFrom_ = writeBackWaited_ = 0;
    if (!hiddenPath_.isEmpty()) ::unlink(encoded(hiddenPath_).constData());
    hiddenPath_.clear();
}

void KestAtomicFile::open() {
    using Stage = KestAtomicFileError::Stage;
    cancel();
    if (path_.isEmpty()) fail(Stage::open, systemReason(ENOENT));
    int error = 0;
    target_ = followLinks(path_, error);
    if (target_.isEmpty()) fail(Stage::open, systemReason(error));

    struct stat status {};
    replaces_ = ::stat(encoded(target_).constData(), &status) == 0;
    if (replaces_ && options_.neverReplace) failNameTaken(Stage::open);
    if (replaces_) {
        if (S_ISDIR(status.st_mode)) fail(Stage::open, systemReason(EISDIR));
        if (!S_ISREG(status.st_mode)) fail(Stage::open, QStringLiteral("Not a regular file"));
        keepMode_ = status.st_mode & 07777;
        keepOwner_ = status.st_uid;
        keepGroup_ = status.st_gid;
    } else if (errno != ENOENT) {
        fail(Stage::open, systemReason(errno));
    }

    const QString folder = KestPaths::folderOf(target_);
    if (options_.createFolders) {
        std::error_code made;
        std::filesystem::create_directories(std::filesystem::path(encoded(folder).toStdString()), made);
        if (made) fail(Stage::open, QString::fromStdString(made.message()));
    }
    sweepAbandoned(folder, options_.hiddenPrefix);

    const QByteArray folderName = encoded(folder);
    const unsigned createMode = options_.creationMode.value_or(0666) & 07777;
    fd_ = ::open(folderName.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, createMode);
    if (fd_ >= 0) {
        applyCreationMode();
        return;
    }
    // Only a file system without unnamed files takes the hidden road; any other reason (a missing
    // folder, no permission) is the answer.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(Stage::open, systemReason(errno));
    for (int attempt = 0; attempt < kMaxHiddenAttempts; ++attempt) {
        const QString hidden =
            folder + u'/' + options_.hiddenPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
        fd_ = ::open(encoded(hidden).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd_ < 0) fail(Stage::open, systemReason(errno));
        hiddenPath_ = hidden;
        ::flock(fd_, LOCK_EX);
        struct stat own {};
        if (::fstat(fd_, &own) == 0 && own.st_nlink > 0) {
            applyCreationMode();
            return;
        }
        // Swept before the lock was ours: the name is gone, so is nothing of ours.
        ::close(fd_);
        fd_ = -1;
        hiddenPath_.clear();
    }
    fail(Stage::open, systemReason(EAGAIN));
}

void KestAtomicFile::applyCreationMode() {
    // The umask may have taken bits away at creation; a secret's mode is exact before any byte.
    if (options_.creationMode && ::fchmod(fd_, *options_.creationMode & 07777) != 0)
        fail(KestAtomicFileError::Stage::open, systemReason(errno));
}

void KestAtomicFile::write(QByteArrayView bytes) {
    if (fd_ < 0) fail(KestAtomicFileError::Stage::write, systemReason(EBADF));
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        // A step at a time, so a large buffer's first steps are on their way while the rest is copied.
        const ssize_t n =
            ::write(fd_, bytes.data() + offset, size_t(std::min<qint64>(bytes.size() - offset, kWriteBackStep)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(KestAtomicFileError::Stage::write, systemReason(errno));
        if (n == 0) fail(KestAtomicFileError::Stage::write, systemReason(ENOSPC));
        offset += n;
        appended_ += n;
        writtenThrough(appended_);
    }
}

void KestAtomicFile::writtenThrough(qint64 end) noexcept {
    if (fd_ < 0 || end - writeBackFrom_ < kWriteBackStep) return;
    // Both calls are hints whose failure changes nothing: fdatasync at commit is the answer.
    ::sync_file_range(fd_, writeBackFrom_, end - writeBackFrom_, SYNC_FILE_RANGE_WRITE);
    // What was started the lag ago is waited for: long done on a disk that keeps up; on one that
    // does not, the writer keeps its pace instead of filling memory.
    if (end - writeBackWaited_ > kWriteBackLag) {
        const qint64 through = end - kWriteBackLag;
        ::sync_file_range(fd_, writeBackWaited_, through - writeBackWaited_, SYNC_FILE_RANGE_WAIT_BEFORE);
        writeBackWaited_ = through;
    }
    writeBackFrom_ = end;
}

void KestAtomicFile::commit() {
    using Stage = KestAtomicFileError::Stage;
    if (fd_ < 0) fail(Stage::commit, systemReason(EBADF));
    if (replaces_ && !options_.creationMode) {
        if (::fchmod(fd_, keepMode_) != 0) fail(Stage::flush, systemReason(errno));
        // Ownership can only be kept where the user may give it; a refusal changes nothing.
        [[maybe_unused]] const int owned = ::fchown(fd_, keepOwner_, keepGroup_);
    }
    if (::fdatasync(fd_) != 0) fail(Stage::flush, systemReason(errno));

    const QByteArray targetName = encoded(target_);
    if (hiddenPath_.isEmpty()) {
        // The unnamed file gets its first name only now, complete. A new name is linked directly
        // (linkat never replaces); an existing file is replaced through a name of our own.
        const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd_);
        // Through /proc where it is mounted, else by the descriptor itself (which needs a
        // capability most users lack); a failure keeps the first call's reason.
        const auto linkTo = [&](const QByteArray& name) {
            if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            const int first = errno;
            if (first != EEXIST && ::linkat(fd_, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0) return true;
            errno = first;
            return false;
        };
        if (!replaces_) {
            if (linkTo(targetName)) {
                cancel();
                return;
            }
            if (errno != EEXIST) fail(Stage::commit, systemReason(errno));
            if (options_.neverReplace) failNameTaken(Stage::commit);
        }
        const QString hidden = KestPaths::folderOf(target_) + u'/' + options_.hiddenPrefix +
                               QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Locked before it has a name, so no sweep takes it while it waits for the rename.
        ::flock(fd_, LOCK_EX);
        if (!linkTo(encoded(hidden))) fail(Stage::commit, systemReason(errno));
        hiddenPath_ = hidden;
    }
    if (options_.neverReplace) {
        // A hard link never replaces; the hidden name is then let go.
        if (::link(encoded(hiddenPath_).constData(), targetName.constData()) != 0) {
            if (errno == EEXIST) failNameTaken(Stage::commit);
            fail(Stage::commit, systemReason(errno));
        }
        ::unlink(encoded(hiddenPath_).constData());
    } else if (::rename(encoded(hiddenPath_).constData(), targetName.constData()) != 0) {
        fail(Stage::commit, systemReason(errno));
    }
    hiddenPath_.clear();
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) throw KestAtomicFileError(Stage::commit, path_, systemReason(errno));
}

void KestAtomicFile::write(const QString& path, QByteArrayView bytes, const Options& options) {
    KestAtomicFile file(path, options);
    file.open();
    file.write(bytes);
    file.commit();
}

void KestAtomicFile::write(const QString& path, QByteArrayView bytes) {
    write(path, bytes, Options());
}
