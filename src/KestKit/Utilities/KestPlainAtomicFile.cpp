#include "KestKit/Utilities/KestPlainAtomicFile.h"

#include "KestKit/Utilities/KestPlainPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

namespace {

using Stage = KestPlainAtomicFileError::Stage;

constexpr int kMaxLinkHops = 40;
// A sweep may take a hidden file in the instant between its creation and its writer's lock; the
// writer then finds it unlinked and makes another, at most this many times.
constexpr int kMaxHiddenAttempts = 8;
// The write-back step: large enough that the disk gets long runs, small enough that it starts
// early in a photo-sized file.
constexpr long long kWriteBackStep = 4ll << 20;
// How far the write-back may fall behind the writer before the writer waits for it. Waiting
// nearer costs a writer that outpaces a busy disk time the flush at commit would have overlapped;
// this far, a photo-sized file never waits, and a larger one holds no more than this much unwritten.
constexpr long long kWriteBackLag = 64ll << 20;

std::string systemReason(int error) {
    return std::strerror(error);
}

// The cleaned path without its last component: "/" for "/a", "." for a bare name.
std::string folderOf(const std::string& path) {
    const std::string cleaned = KestPlainPaths::cleanPath(path);
    const size_t slash = cleaned.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : cleaned.substr(0, slash);
}

// A random version-4 UUID for a hidden name.
std::string uniqueName() {
    unsigned char bytes[16] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    char text[40];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// The file a path leads to, every symbolic link of the last component followed (a dangling link
// leads to the name it holds, which is then created). Empty with `error` set for a loop.
std::string followLinks(const std::string& path, int& error) {
    std::string current = KestPlainPaths::absolutePath(path);
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::vector<char> buffer(size_t(status.st_size > 0 ? status.st_size : 4095) + 1);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length <= 0) return current;
        const std::string target(buffer.data(), size_t(length));
        current = KestPlainPaths::absolutePath(target.front() == '/' ? target : folderOf(current) + '/' + target);
    }
    error = ELOOP;
    return {};
}

// Hidden temporaries of writers that are gone, removed once per folder and prefix in a process:
// a live writer holds an exclusive lock on its file from before the file has content, so a file
// whose lock can be taken was left by a process that was killed. (A writer that loses the race
// between creating its file and locking it sees the file unlinked and starts again.)
void sweepAbandoned(const std::string& folder, const std::string& prefix) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard<std::mutex> locker(mutex);
        if (!swept.insert(folder + '\n' + prefix).second) return;
    }
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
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

KestPlainAtomicFileError::KestPlainAtomicFileError(Stage stage, const std::string& path, std::string reason,
                                                   bool nameTaken)
    : stage_(stage),
      path_(path),
      reason_(std::move(reason)),
      description_(KestPlainAtomicFile::errorText(path, reason_)),
      nameTaken_(nameTaken) {}

std::string KestPlainAtomicFile::errorText(std::string_view path, std::string_view reason) {
    return "Could not write \u201C" + std::string(path) + "\u201D: " + std::string(reason);
}

KestPlainAtomicFile::KestPlainAtomicFile(std::string path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {}

KestPlainAtomicFile::~KestPlainAtomicFile() {
    cancel();
}

void KestPlainAtomicFile::fail(Stage stage, const std::string& reason) {
    cancel();
    throw KestPlainAtomicFileError(stage, path_, reason);
}

void KestPlainAtomicFile::failNameTaken(Stage stage) {
    cancel();
    throw KestPlainAtomicFileError(stage, path_, systemReason(EEXIST), true);
}

void KestPlainAtomicFile::cancel() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    appended_ = writeBackFrom_ = writeBackWaited_ = 0;
    if (!hiddenPath_.empty()) ::unlink(hiddenPath_.c_str());
    hiddenPath_.clear();
}

void KestPlainAtomicFile::open() {
    cancel();
    if (path_.empty()) fail(Stage::open, systemReason(ENOENT));
    int error = 0;
    target_ = followLinks(path_, error);
    if (target_.empty()) fail(Stage::open, systemReason(error));

    struct stat status {};
    replaces_ = ::stat(target_.c_str(), &status) == 0;
    if (replaces_ && options_.neverReplace) failNameTaken(Stage::open);
    if (replaces_) {
        if (S_ISDIR(status.st_mode)) fail(Stage::open, systemReason(EISDIR));
        if (!S_ISREG(status.st_mode)) fail(Stage::open, "Not a regular file");
        keepMode_ = status.st_mode & 07777;
        keepOwner_ = status.st_uid;
        keepGroup_ = status.st_gid;
    } else if (errno != ENOENT) {
        fail(Stage::open, systemReason(errno));
    }

    const std::string folder = folderOf(target_);
    if (options_.createFolders) {
        std::error_code made;
        std::filesystem::create_directories(std::filesystem::path(folder), made);
        if (made) fail(Stage::open, made.message());
    }
    sweepAbandoned(folder, options_.hiddenPrefix);

    const unsigned createMode = options_.creationMode.value_or(0666) & 07777;
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, createMode);
    if (fd_ >= 0) {
        applyCreationMode();
        return;
    }
    // Only a file system without unnamed files takes the hidden road; any other reason (a missing
    // folder, no permission) is the answer.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(Stage::open, systemReason(errno));
    for (int attempt = 0; attempt < kMaxHiddenAttempts; ++attempt) {
        const std::string hidden = folder + '/' + options_.hiddenPrefix + uniqueName();
        fd_ = ::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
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

void KestPlainAtomicFile::applyCreationMode() {
    // The umask may have taken bits away at creation; a secret's mode is exact before any byte.
    if (options_.creationMode && ::fchmod(fd_, *options_.creationMode & 07777) != 0)
        fail(Stage::open, systemReason(errno));
}

void KestPlainAtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) fail(Stage::write, systemReason(EBADF));
    size_t offset = 0;
    while (offset < bytes.size()) {
        // A step at a time, so a large buffer's first steps are on their way while the rest is copied.
        const ssize_t n =
            ::write(fd_, bytes.data() + offset, std::min<size_t>(bytes.size() - offset, size_t(kWriteBackStep)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(Stage::write, systemReason(errno));
        if (n == 0) fail(Stage::write, systemReason(ENOSPC));
        offset += size_t(n);
        appended_ += n;
        writtenThrough(appended_);
    }
}

void KestPlainAtomicFile::writtenThrough(long long end) noexcept {
    if (fd_ < 0 || end - writeBackFrom_ < kWriteBackStep) return;
    // Both calls are hints whose failure changes nothing: fdatasync at commit is the answer.
    ::sync_file_range(fd_, writeBackFrom_, end - writeBackFrom_, SYNC_FILE_RANGE_WRITE);
    // What was started the lag ago is waited for: long done on a disk that keeps up; on one that
    // does not, the writer keeps its pace instead of filling memory.
    if (end - writeBackWaited_ > kWriteBackLag) {
        const long long through = end - kWriteBackLag;
        ::sync_file_range(fd_, writeBackWaited_, through - writeBackWaited_, SYNC_FILE_RANGE_WAIT_BEFORE);
        writeBackWaited_ = through;
    }
    writeBackFrom_ = end;
}

void KestPlainAtomicFile::commit() {
    if (fd_ < 0) fail(Stage::commit, systemReason(EBADF));
    if (replaces_ && !options_.creationMode) {
        if (::fchmod(fd_, keepMode_) != 0) fail(Stage::flush, systemReason(errno));
        // Ownership can only be kept where the user may give it; a refusal changes nothing.
        [[maybe_unused]] const int owned = ::fchown(fd_, keepOwner_, keepGroup_);
    }
    if (::fdatasync(fd_) != 0) fail(Stage::flush, systemReason(errno));

    if (hiddenPath_.empty()) {
        // The unnamed file gets its first name only now, complete. A new name is linked directly
        // (linkat never replaces); an existing file is replaced through a name of our own.
        const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
        // Through /proc where it is mounted, else by the descriptor itself (which needs a
        // capability most users lack); a failure keeps the first call's reason.
        const auto linkTo = [&](const std::string& name) {
            if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
            const int first = errno;
            if (first != EEXIST && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
            errno = first;
            return false;
        };
        if (!replaces_) {
            if (linkTo(target_)) {
                cancel();
                return;
            }
            if (errno != EEXIST) fail(Stage::commit, systemReason(errno));
            if (options_.neverReplace) failNameTaken(Stage::commit);
        }
        const std::string hidden = folderOf(target_) + '/' + options_.hiddenPrefix + uniqueName();
        // Locked before it has a name, so no sweep takes it while it waits for the rename.
        ::flock(fd_, LOCK_EX);
        if (!linkTo(hidden)) fail(Stage::commit, systemReason(errno));
        hiddenPath_ = hidden;
    }
    if (options_.neverReplace) {
        // A hard link never replaces; the hidden name is then let go.
        if (::link(hiddenPath_.c_str(), target_.c_str()) != 0) {
            if (errno == EEXIST) failNameTaken(Stage::commit);
            fail(Stage::commit, systemReason(errno));
        }
        ::unlink(hiddenPath_.c_str());
    } else if (::rename(hiddenPath_.c_str(), target_.c_str()) != 0) {
        fail(Stage::commit, systemReason(errno));
    }
    hiddenPath_.clear();
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) throw KestPlainAtomicFileError(Stage::commit, path_, systemReason(errno));
}

void KestPlainAtomicFile::write(const std::string& path, std::string_view bytes, const Options& options) {
    KestPlainAtomicFile file(path, options);
    file.open();
    file.write(bytes);
    file.commit();
}
