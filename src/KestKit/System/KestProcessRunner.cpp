/*
 * Runs a child program in a process group of its own, collects its two output streams while it
 * works, and finds executables by bare name. run() prepares pipes and spawn attributes, starts the
 * child, then loops over reading, collecting the exit status and watching for a cancel.
 * KestProcessCancellation is the state shared with other threads: run() attaches the child's group
 * to it and detaches it once the loop ends, and cancel() signals the group attached at that
 * moment. locate() works on its own and starts nothing.
 */
#include "KestKit/System/KestProcessRunner.h"

#include "KestKit/Localization/KestLocalization.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// Used twice: as the time from SIGTERM to SIGKILL after a cancel, and as the time output is still
// read after the child's exit while something holds its pipes open.
constexpr int kGraceMilliseconds = 2000;
// Bounds each wait in the run loop, so that a cancel or an exit is looked for again even when no
// output comes.
constexpr int kPollMilliseconds = 50;

QString decodeLossy(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so hasError() means nothing
    // without this local. Being stateless, it also counts a character cut off at the end of the
    // bytes as an error.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The bytes a run keeps: bounded tails, or stdout in full up to its cap.
class BoundedBuffer {
public:
    explicit BoundedBuffer(bool keepFullStdout) : keepFullStdout_(keepFullStdout) {}
    void appendStdout(const QByteArray& chunk) {
        std::lock_guard guard(lock_);
        if (keepFullStdout_) {
            // Past the cap the start of the output is kept: with room for 10, a chunk of 25 adds
            // its first 10 bytes and sets truncated_. Bytes dropped from a tail do not set it.
            const qsizetype room = KestProcessRunner::kFullStdoutLimit - out_.size();
            if (chunk.size() > room) truncated_ = true;
            out_.append(chunk.left(std::max<qsizetype>(0, room)));
        } else {
            appendTail(out_, chunk);
        }
    }
    void appendStderr(const QByteArray& chunk) {
        std::lock_guard guard(lock_);
        appendTail(err_, chunk);
    }
    KestProcessResult result(int exitCode) {
        std::lock_guard guard(lock_);
        return {exitCode, out_, err_, truncated_};
    }

private:
    static void appendTail(QByteArray& buffer, const QByteArray& chunk) {
        buffer.append(chunk);
        // Drops the oldest bytes: a buffer 30 over the limit loses its first 30.
        if (buffer.size() > KestProcessRunner::kTailLimit)
            buffer.remove(0, buffer.size() - KestProcessRunner::kTailLimit);
    }
    std::mutex lock_;
    bool keepFullStdout_;
    bool truncated_ = false;
    QByteArray out_;
    QByteArray err_;
};

// Owns both ends. -1 marks an end not held, so code that closes one by hand must also set it to
// -1, or the destructor closes that number again.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() { closeAll(); }
    void closeAll() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
        read = write = -1;
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnActions() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnActions() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// Lays the given variables over this program's own: LANG=C and TERM=xterm with a given LANG=tr
// yield LANG=tr and TERM=xterm.
std::vector<QByteArray> environmentFor(const KestProcessRunner::Options& options) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (options.environment)
        for (auto it = options.environment->cbegin(); it != options.environment->cend(); ++it)
            environment.insert(it.key(), it.value());
    std::vector<QByteArray> entries;
    for (const QString& name : environment.keys())
        entries.push_back((name + u'=' + environment.value(name)).toLocal8Bit());
    return entries;
}

enum class ReadResult { data, nothingYet, end };

// Reads what is there now; an error other than EINTR or EAGAIN ends the stream like its end.
ReadResult readChunk(int fd, QByteArray& chunk) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            chunk = QByteArray(buffer, n);
            return ReadResult::data;
        }
        if (n == 0) return ReadResult::end;
        if (errno == EINTR) continue;
        return errno == EAGAIN ? ReadResult::nothingYet : ReadResult::end;
    }
}

int statusToExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Follows the shells' custom: an end by SIGTERM (15) gives 143, by SIGKILL (9) 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

QString KestProcessResult::stdoutString() const {
    return decodeLossy(stdoutBytes);
}
QString KestProcessResult::stderrString() const {
    return decodeLossy(stderrBytes);
}

KestProcessError KestProcessError::binaryNotFound(const QString& name) {
    return {Kind::binaryNotFound, kestText(QStringLiteral("Required executable '%1' was not found.").arg(name),
                                           QStringLiteral("Gerekli '%1' aracı bulunamadı.").arg(name))};
}

KestProcessError KestProcessError::nonZeroExit(int code, const QString& stderrText) {
    // The child's own error text becomes the message; blank text with code 3 gives "Process exited
    // with code 3."
    const QString trimmed = stderrText.trimmed();
    return {Kind::nonZeroExit, trimmed.isEmpty() ? QStringLiteral("Process exited with code %1.").arg(code) : trimmed};
}

KestProcessError KestProcessError::cancelled() {
    return {Kind::cancelled, kestText(QStringLiteral("Operation cancelled."), QStringLiteral("İşlem iptal edildi."))};
}

bool KestProcessCancellation::isCancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

void KestProcessCancellation::cancel() {
    std::lock_guard guard(lock_);
    cancelled_ = true;
    // A negative id signals the whole group, and 0 would mean the caller's own group, hence the
    // test. The flag is not cleared again, so a later run with this object throws at once.
    if (group_ > 0) ::kill(-group_, SIGTERM);
}

void KestProcessCancellation::attach(pid_t processGroup) {
    std::lock_guard guard(lock_);
    group_ = processGroup;
    // Covers a cancel that came after run()'s first check but before there was a group to signal.
    if (cancelled_ && group_ > 0) ::kill(-group_, SIGTERM);
}

void KestProcessCancellation::detach() {
    std::lock_guard guard(lock_);
    // From here on cancel() only sets the flag; the system may give the old id to another group.
    group_ = 0;
}

namespace KestProcessRunner {

KestProcessResult run(const QString& executable, const Options& options) {
    const auto& cancellation = options.cancellation;
    if (cancellation && cancellation->isCancelled()) throw KestProcessError::cancelled();

    Pipe out;
    Pipe err;
    int outFds[2];
    int errFds[2];
    if (::pipe2(outFds, O_CLOEXEC) != 0) throw KestError(QString::fromLocal8Bit(std::strerror(errno)));
    // Handed to the Pipe at once, so that a throw further down closes both ends.
    out.read = outFds[0];
    out.write = outFds[1];
    if (::pipe2(errFds, O_CLOEXEC) != 0) throw KestError(QString::fromLocal8Bit(std::strerror(errno)));
    err.read = errFds[0];
    err.write = errFds[1];

    SpawnActions spawn;
    // The child reads end of file from its standard input instead of waiting on the caller's.
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    // Actions run in the order they were added, so these copies must come before everything from 3
    // up is closed. Unlike the O_CLOEXEC originals, the copies stay open in the new program.
    posix_spawn_file_actions_adddup2(&spawn.actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&spawn.actions, err.write, 2);
    // Nothing of ours reaches the child beyond its three standard streams.
    posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);
    const QByteArray folder = options.workingDirectory ? QFile::encodeName(*options.workingDirectory) : QByteArray();
    // Takes effect before the program is started, so a relative executable path is looked up from
    // this folder.
    if (options.workingDirectory) posix_spawn_file_actions_addchdir_np(&spawn.actions, folder.constData());
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&spawn.attributes, 0);
    // A child inherits blocked and ignored signals. The empty mask and the default actions let
    // SIGTERM end it even if this process blocks or ignores that signal.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);

    const QByteArray program = QFile::encodeName(executable);
    std::vector<QByteArray> arguments{program};
    for (const QString& argument : options.arguments)
        arguments.push_back(argument.toLocal8Bit());
    // argv and envp only point into arguments and environment, which must stay unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environment = options.environment ? environmentFor(options) : std::vector<QByteArray>{};
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    // posix_spawn does not search PATH, and it returns the error number instead of setting errno.
    const int spawned = ::posix_spawn(&child, program.constData(), &spawn.actions, &spawn.attributes, argv.data(),
                                      options.environment ? envp.data() : environ);
    if (spawned != 0)
        throw KestError(
            QStringLiteral("Could not start “%1”: %2").arg(executable, QString::fromLocal8Bit(std::strerror(spawned))));
    ::close(out.write);
    ::close(err.write);
    // A pipe reports its end only when no write end is left open, so this process has to give up
    // its own. The -1 keeps ~Pipe from closing the numbers again.
    out.write = err.write = -1;
    ::fcntl(out.read, F_SETFL, O_NONBLOCK);
    ::fcntl(err.read, F_SETFL, O_NONBLOCK);
    // The group is the child's own (pgid = its pid); a cancel from now on reaches all of it.
    if (cancellation) cancellation->attach(child);

    BoundedBuffer buffer(options.captureFullStdout);
    bool exited = false;
    int status = 0;
    bool terminated = false;
    QElapsedTimer sinceExit;
    QElapsedTimer sinceTerminate;
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    // A descriptor that becomes readable when the child exits (Linux 5.3 on), so the wait for its
    // status after the pipes have closed ends at once; without one, short growing waits.
    struct ExitDescriptor {
        int fd;
        ~ExitDescriptor() {
            if (fd >= 0) ::close(fd);
        }
    } exitDescriptor{int(::syscall(SYS_pidfd_open, child, 0))};
    const int exitFd = exitDescriptor.fd;
    int reapWait = 0;
    // Each round waits, reads what is there, tries to collect the exit status, acts on a cancel,
    // and only then tests for the end.
    for (;;) {
        const bool outOpen = fds[0].fd >= 0;
        const bool errOpen = fds[1].fd >= 0;
        if (outOpen || errOpen) {
            const int ready = ::poll(fds, 2, kPollMilliseconds);
            // Any other failure leaves the loop, and the blocking waitpid below collects the
            // child.
            if (ready < 0 && errno != EINTR) break;
        } else if (!exited) {
            // The pipes close a moment before the exit status can be collected: wait on the exit
            // descriptor (or in short, growing steps), so a quick child costs no full poll period
            // and a cancel is still seen.
            if (exitFd >= 0) {
                pollfd exitPoll{exitFd, POLLIN, 0};
                ::poll(&exitPoll, 1, kPollMilliseconds);
            } else {
                ::poll(nullptr, 0, reapWait);
                // The waits run 0, 1, 2, 4, 8, 16, 32 and then stay at 50.
                reapWait = std::min(std::max(1, reapWait * 2), kPollMilliseconds);
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            QByteArray chunk;
            ReadResult got;
            // The descriptors are non-blocking, so this empties the pipe and then stops. onOutput
            // runs on this thread: a slow one holds up both the reading and the cancel check.
            while ((got = readChunk(fds[i].fd, chunk)) == ReadResult::data) {
                if (i == 0)
                    buffer.appendStdout(chunk);
                else
                    buffer.appendStderr(chunk);
                // Standard error read after the exit is kept but not reported.
                if (options.onOutput && (i == 0 || !exited) && isValidUtf8(chunk))
                    options.onOutput(QString::fromUtf8(chunk));
            }
            // poll passes over a negative descriptor, so an ended stream does not wake the loop
            // again; the Pipe still closes the real one.
            if (got == ReadResult::end) fds[i].fd = -1;
        }
        if (!exited) {
            const pid_t waited = ::waitpid(child, &status, WNOHANG);
            // ECHILD means there is no status left to collect, so waiting on for one would not
            // end.
            if (waited == child || (waited < 0 && errno == ECHILD)) {
                exited = true;
                sinceExit.start();
            }
        }
        if (cancellation && cancellation->isCancelled() && !terminated) {
            // Set once, so that later rounds do not restart the clock that leads to SIGKILL.
            terminated = true;
            sinceTerminate.start();
            ::kill(-child, SIGTERM);
        }
        if (terminated && sinceTerminate.elapsed() >= kGraceMilliseconds) ::kill(-child, SIGKILL);
        const bool drained = fds[0].fd < 0 && fds[1].fd < 0;
        // A helper left behind by the child can hold the pipes open. The run then ends about 2000
        // ms after the child's exit, with the output read by then.
        if (exited && (drained || sinceExit.elapsed() >= kGraceMilliseconds)) break;
    }
    if (cancellation) cancellation->detach();
    if (!exited) ::waitpid(child, &status, 0);
    // A cancel wins over a finished run: even if the child ended with code 0, its output is
    // dropped.
    if (cancellation && cancellation->isCancelled()) {
        // Whatever of the group is left goes with the run.
        ::kill(-child, SIGKILL);
        throw KestProcessError::cancelled();
    }
    // A non-zero exit code is returned, not thrown, so the caller has to look at it.
    return buffer.result(statusToExitCode(status));
}

}  // namespace KestProcessRunner

namespace KestBinaryLocator {

std::optional<QString> locate(const QString& name, const QStringList& extraSearchDirectories,
                              const std::optional<QString>& programFolder, const std::optional<QString>& pathVariable) {
    if (name.isEmpty() || name.contains(u'/')) return std::nullopt;
    // The candidates are written into one buffer on the stack: the search is mostly misses, and each
    // should cost little more than its one system call.
    const QByteArray encodedName = QFile::encodeName(name);
    char candidate[PATH_MAX];
    const auto tryFolder = [&](QByteArrayView folder) -> std::optional<QString> {
        // A relative or empty entry would search wherever the program happens to stand.
        if (folder.isEmpty() || folder.front() != '/') return std::nullopt;
        // Folder, slash, name and closing zero byte must fit. With a PATH_MAX of 4096, lengths of
        // 4000 and 94 just do; 4000 and 95 are refused.
        if (folder.size() + 1 + encodedName.size() >= qsizetype(sizeof candidate)) return std::nullopt;
        // The folder may be a slice of PATH with no zero byte after it, so it is copied by length;
        // the name brings the closing zero.
        std::memcpy(candidate, folder.data(), size_t(folder.size()));
        candidate[folder.size()] = '/';
        std::memcpy(candidate + folder.size() + 1, encodedName.constData(), size_t(encodedName.size()) + 1);
        struct stat status {};
        // Folders can carry the execute bit too, hence the regular-file test. stat follows links,
        // so a link to a program counts.
        if (::stat(candidate, &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate, X_OK) == 0)
            return QDir::cleanPath(QFile::decodeName(candidate));
        return std::nullopt;
    };
    const QString own = programFolder.value_or(QCoreApplication::applicationDirPath());
    if (!own.isEmpty()) {
        const QByteArray encodedOwn = QFile::encodeName(own);
        // The first match wins, so the order matters: a tool in /usr/bin is taken before one of
        // the same name found only through PATH.
        if (auto found = tryFolder(encodedOwn + "/../libexec")) return found;
        if (auto found = tryFolder(encodedOwn)) return found;
    }
    for (const QString& extra : extraSearchDirectories)
        if (auto found = tryFolder(QFile::encodeName(extra))) return found;
    for (const char* fixed : {"/usr/local/bin", "/usr/bin", "/bin"})
        if (auto found = tryFolder(QByteArrayView(fixed))) return found;
    // A given pathVariable replaces PATH even when it is empty, which leaves this last search
    // without folders.
    const QByteArray path = pathVariable ? QFile::encodeName(*pathVariable) : qgetenv("PATH");
    for (QByteArrayView rest(path); !rest.isEmpty();) {
        const qsizetype colon = rest.indexOf(':');
        // "/a:b::/c" tries /a, passes over b and the empty entry, then tries /c.
        const QByteArrayView entry = colon < 0 ? rest : rest.first(colon);
        if (auto found = tryFolder(entry)) return found;
        if (colon < 0) break;
        rest = rest.sliced(colon + 1);
    }
    return std::nullopt;
}

}  // namespace KestBinaryLocator
