/*
 * Runs real /bin/sh scripts through the process runner and looks up tools in temporary folders, so
 * a POSIX system with head, tr, cat and sleep is needed. The runner tests write their scripts
 * first, hand a path and options to a blocking run, then check the bytes and exit code or the
 * error thrown. Where a test reuses one options object, a setting made for one run also holds for
 * the next.
 */
#include "KestKit/System/KestProcessRunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

// The file is closed before a caller can run it, since Linux refuses to execute a file still open
// for writing. With executable false the mode is 0644: the name is found but cannot be run.
QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body, bool executable = true) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), executable ? 0755 : 0644);
    return path;
}

}  // namespace

TEST(KestBinaryLocatorTest, SearchesOwnFoldersExtrasFixedFoldersThenAbsolutePathEntries) {
    QTemporaryDir own, extra, onPath, plain;
    const QString mine = script(own, "tool", "exit 0");
    const QString inExtra = script(extra, "sh", "exit 0");
    script(plain, "tool", "exit 0", false);
    const QString pathTool = script(onPath, "only-on-path", "exit 0");

    EXPECT_EQ(KestBinaryLocator::locate("tool", {extra.path()}, own.path(), QString()), mine);
    // An extra folder comes before /usr/bin and /bin.
    EXPECT_EQ(KestBinaryLocator::locate("sh", {extra.path()}, QString(), QString()), inExtra);
    // Without own folders or PATH only the extras and the fixed folders count.
    EXPECT_EQ(KestBinaryLocator::locate("sh", {}, QString(), QString()), QStringLiteral("/usr/bin/sh"));
    EXPECT_EQ(KestBinaryLocator::locate("only-on-path", {}, QString(), QString()), std::nullopt);
    // The PATH text splits at the colons into ".", "", "relative" and the temporary folder; only
    // the last is absolute, so only it can supply the tool.
    EXPECT_EQ(KestBinaryLocator::locate("only-on-path", {}, QString(), ".::relative:" + onPath.path()), pathTool);
    // A file without execute permission is passed over; relative and empty entries are never searched.
    EXPECT_EQ(KestBinaryLocator::locate("tool", {plain.path(), "", "relative", extra.path()}, QString(), QString()),
              std::nullopt);
    // The unusable copy in the first folder does not end the search: the next folder's executable
    // of the same name is taken.
    EXPECT_EQ(KestBinaryLocator::locate("tool", {plain.path(), own.path()}, QString(), QString()), mine);
    EXPECT_EQ(KestBinaryLocator::locate(own.path(), {}, QString(), QString()), std::nullopt);  // a folder is no tool
    EXPECT_EQ(KestBinaryLocator::locate("../tool", {extra.path()}, QString(), QString()), std::nullopt);
}

TEST(KestProcessRunnerTest, KeepsBoundedTailsOrFullOutputAndTheExitCode) {
    QTemporaryDir dir;
    // Stdout gets 40000 + 3 bytes and stderr 40000 + 4. The closing words show which end survives
    // the cut.
    const QString writer = script(dir, "writer",
                                  "head -c 40000 /dev/zero | tr '\\0' a\nprintf END\n"
                                  "head -c 40000 /dev/zero | tr '\\0' b >&2\nprintf TAIL >&2\nexit 3");
    KestProcessRunner::Options options;
    KestProcessResult tail = KestProcessRunner::run(writer, options);
    EXPECT_EQ(tail.exitCode, 3);
    EXPECT_EQ(tail.stdoutBytes.size(), KestProcessRunner::kTailLimit);
    EXPECT_TRUE(tail.stdoutBytes.endsWith("aEND"));
    EXPECT_EQ(tail.stderrBytes.size(), KestProcessRunner::kTailLimit);
    EXPECT_TRUE(tail.stderrBytes.endsWith("bTAIL"));
    // The flag tells of a full capture reaching its cap; early bytes dropped from a tail do not
    // set it.
    EXPECT_FALSE(tail.stdoutTruncated);

    // This switch affects stdout alone: stderr is still cut to its tail below.
    options.captureFullStdout = true;
    const KestProcessResult full = KestProcessRunner::run(writer, options);
    EXPECT_EQ(full.stdoutBytes.size(), 40003);
    EXPECT_EQ(full.stderrBytes.size(), KestProcessRunner::kTailLimit);

    const QString huge = script(dir, "huge", "head -c 17000000 /dev/zero");
    const KestProcessResult capped = KestProcessRunner::run(huge, options);
    EXPECT_EQ(capped.stdoutBytes.size(), KestProcessRunner::kFullStdoutLimit);
    EXPECT_TRUE(capped.stdoutTruncated);
    // Code 0 means the child could write to the end; closing the pipe at the cap could end head
    // with SIGPIPE instead.
    EXPECT_EQ(capped.exitCode, 0);
}

TEST(KestProcessRunnerTest, MergesTheEnvironmentSetsTheFolderAndReadsNothingFromStdin) {
    QTemporaryDir dir, work;
    // cat copies whatever stdin holds between the last bar and "done", so an inherited stdin would
    // add text or block the run.
    const QString show = script(dir, "show", "printf '%s|%s|%s|' \"$KEST_A\" \"$HOME\" \"$(pwd)\"\ncat\nprintf done");
    KestProcessRunner::Options options;
    options.environment = QMap<QString, QString>{{"KEST_A", "one"}, {"HOME", "/elsewhere"}};
    options.workingDirectory = work.path();
    QStringList reported;
    // Output may arrive in several pieces, so only the joined text is compared with the result.
    options.onOutput = [&](const QString& text) { reported.append(text); };
    const KestProcessResult result = KestProcessRunner::run(show, options);
    EXPECT_EQ(result.stdoutString(), "one|/elsewhere|" + QDir(work.path()).canonicalPath() + "|done");
    EXPECT_EQ(reported.join(QString()), result.stdoutString());

    // The parent's other variables pass through.
    qputenv("KEST_PARENT_ONLY", "kept");
    const QString parent = script(dir, "parent", "printf '%s' \"$KEST_PARENT_ONLY\"");
    EXPECT_EQ(KestProcessRunner::run(parent, options).stdoutString(), "kept");
    qunsetenv("KEST_PARENT_ONLY");

    // Bytes that are not UTF-8 are kept, shown with U+FFFD, and never reported as text.
    const QString bad = script(dir, "bad", "printf '\\377\\376'");
    // The run before this one used the same callback, so its text must go before the emptiness
    // check below.
    reported.clear();
    const KestProcessResult lossy = KestProcessRunner::run(bad, options);
    EXPECT_EQ(lossy.stdoutBytes, QByteArray("\xff\xfe"));
    EXPECT_EQ(lossy.stdoutString(), QString(2, QChar(0xFFFD)));
    EXPECT_TRUE(reported.isEmpty());
}

TEST(KestProcessRunnerTest, ACancelEndsTheWholeGroupEvenWhenTheChildIgnoresTerm) {
    QTemporaryDir dir;
    auto cancellation = std::make_shared<KestProcessCancellation>();
    // Cancelled before the run begins: the run must throw without starting the child, which the
    // absent marker file confirms.
    cancellation->cancel();
    const QString marker = dir.filePath("started");
    const QString touch = script(dir, "touch-it", "touch '" + QFile::encodeName(marker) + "'");
    KestProcessRunner::Options options;
    options.cancellation = cancellation;
    try {
        KestProcessRunner::run(touch, options);
        ADD_FAILURE() << "a cancelled run started";
    } catch (const KestProcessError& error) {
        EXPECT_EQ(error.kind(), KestProcessError::Kind::cancelled);
    }
    EXPECT_FALSE(QFile::exists(marker));

    // A child that ignores SIGTERM and leaves a grandchild holding its pipes.
    const QString stubborn = script(dir, "stubborn", "trap '' TERM\n(sleep 600) &\nwhile :; do sleep 1; done");
    // A new token is needed, as the first one is already cancelled and would stop this run before
    // its start.
    options.cancellation = std::make_shared<KestProcessCancellation>();
    // The run blocks this thread, so the cancel has to come from another. The lambda holds its own
    // shared pointer to the token.
    std::unique_ptr<QThread> canceller(QThread::create([c = options.cancellation] {
        QThread::msleep(200);
        c->cancel();
    }));
    canceller->start();
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(KestProcessRunner::run(stubborn, options), KestProcessError);
    // Destroying a QThread that is still running aborts the program, so it is joined before the
    // unique_ptr goes.
    canceller->wait();
    // Bounded by the grace period, not by the grandchild's ten minutes (generous for a loaded machine).
    EXPECT_LT(clock.elapsed(), 60000);
}

TEST(KestProcessRunnerTest, AGrandchildHoldingThePipesCannotHoldTheCallerAfterTheExit) {
    QTemporaryDir dir;
    // The shell exits at once, but the background sleep inherits its output pipes and can keep
    // them from reaching end of file for up to 30 seconds.
    const QString leaver = script(dir, "leaver", "(sleep 30) &\nprintf bye\nexit 0");
    QElapsedTimer clock;
    clock.start();
    const KestProcessResult result = KestProcessRunner::run(leaver, {});
    EXPECT_EQ(result.stdoutString(), "bye");
    EXPECT_LT(clock.elapsed(), 60000);
}

TEST(KestProcessRunnerTest, StartFailuresAndErrorTextsAreClear) {
    QTemporaryDir dir;
    const QString plain = script(dir, "plain", "exit 0", false);
    EXPECT_THROW(KestProcessRunner::run(plain, {}), KestError);
    EXPECT_THROW(KestProcessRunner::run(dir.filePath("missing"), {}), KestError);
    // Blank error text falls back to a sentence with the code; other text is used trimmed.
    EXPECT_EQ(QString::fromUtf8(KestProcessError::nonZeroExit(3, " \n\t ").what()), "Process exited with code 3.");
    EXPECT_EQ(QString::fromUtf8(KestProcessError::nonZeroExit(3, "  bad input\n").what()), "bad input");
    EXPECT_EQ(KestProcessError::binaryNotFound("x").kind(), KestProcessError::Kind::binaryNotFound);
    // $$ is the shell's own pid, so the child dies by signal 9 and is reported as 137, the way
    // shells do it.
    const QString killed = script(dir, "killed", "kill -9 $$");
    EXPECT_EQ(KestProcessRunner::run(killed, {}).exitCode, 128 + 9);
}
