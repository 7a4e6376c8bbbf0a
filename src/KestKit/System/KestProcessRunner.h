#pragma once
// Runs another program as a child and collects what it writes, with bounded memory, so that a
// suite program can call a sibling's command-line tool.
//
// The child is started with posix_spawn (no copy of this process's pages), in a process group of
// its own, with standard input from /dev/null and every descriptor of ours closed; both output
// pipes are drained with poll() on the calling thread. Standard error, and standard output unless
// full capture is asked for, are kept as their last 32,768 bytes; full capture stops at 16 MiB and
// says so (`stdoutTruncated`). A cancel sends SIGTERM to the child's whole group, and SIGKILL two
// seconds later if any of it is still there. Once the child has exited, its pipes are drained
// for at most two more seconds, so a grandchild that keeps them open cannot hold the caller.
//
// Threading: `run` blocks its caller for the child's life; call it off the GUI thread. `onOutput`
// is called on the calling thread, never with a lock held. A cancellation may be cancelled from
// any thread.
#include "KestKit/Utilities/KestError.h"

#include <sys/types.h>
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct KestProcessResult {
    int exitCode = 0;  // the exit status; 128 + the signal for a child ended by a signal
    QByteArray stdoutBytes;
    QByteArray stderrBytes;
    bool stdoutTruncated = false;  // full capture reached its cap

    // UTF-8, with U+FFFD for every invalid sequence.
    QString stdoutString() const;
    QString stderrString() const;
};

class KestProcessError : public KestError {
public:
    enum class Kind { binaryNotFound, nonZeroExit, cancelled };
    static KestProcessError binaryNotFound(const QString& name);
    static KestProcessError nonZeroExit(int code, const QString& stderrText);
    static KestProcessError cancelled();
    Kind kind() const { return kind_; }

private:
    KestProcessError(Kind kind, QString description) : KestError(std::move(description)), kind_(kind) {}
    Kind kind_;
};

// Shared by the party that may cancel and one run. Goes once from not cancelled to cancelled.
class KestProcessCancellation {
public:
    bool isCancelled() const;
    void cancel();
    // The run's child group; a cancel that came first ends it at once.
    void attach(pid_t processGroup);
    void detach();

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    pid_t group_ = 0;
};

namespace KestProcessRunner {
inline constexpr qsizetype kTailLimit = 32768;
inline constexpr qsizetype kFullStdoutLimit = 16 * 1024 * 1024;

struct Options {
    QStringList arguments;
    std::optional<QString> workingDirectory;
    // Added to this process's environment, replacing variables of the same name.
    std::optional<QMap<QString, QString>> environment;
    bool captureFullStdout = false;
    std::shared_ptr<KestProcessCancellation> cancellation;
    std::function<void(const QString& text)> onOutput;
};

// Throws KestProcessError::cancelled when cancelled before or during the run, and KestError with
// the system's reason when the program cannot be started.
KestProcessResult run(const QString& executable, const Options& options);
}  // namespace KestProcessRunner

namespace KestBinaryLocator {
// The first executable regular file of that name among: the program's own folder's "../libexec"
// and the folder itself (standing for a bundle's resources), the extra folders, /usr/local/bin,
// /usr/bin, /bin, then the PATH entries. Folders that are empty or not absolute are skipped.
// `programFolder` empty: no own folders; nullopt: the running program's folder.
std::optional<QString> locate(const QString& name, const QStringList& extraSearchDirectories = {},
                              const std::optional<QString>& programFolder = std::nullopt,
                              const std::optional<QString>& pathVariable = std::nullopt);
}  // namespace KestBinaryLocator
