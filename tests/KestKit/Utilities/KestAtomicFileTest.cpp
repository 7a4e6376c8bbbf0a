/*
 * Checks that a write through KestAtomicFile puts the complete new content under the final name or
 * leaves the old file in place, and that KestPaths splits paths and makes folders closed to other
 * users. A writer is opened, filled by write or by placing bytes on its descriptor, and then
 * committed; the static KestAtomicFile::write takes the bytes in one call. Failures arrive as
 * KestAtomicFileError, carrying the stage and the system's reason. Many tests list their temporary
 * folder, hidden names included, so that a leftover temporary is noticed.
 */
#include "KestKit/Utilities/KestAtomicFile.h"
#include "KestKit/Utilities/KestPaths.h"

#include "support/FileSizeLimit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

namespace {

// A file that cannot be opened reads as empty, so this cannot tell a missing file from an empty
// one. The tests compare it with content that is not empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden brings in names that begin with a dot, and System brings in pipes and broken links, which
// QDir leaves out otherwise. Sorting by name lets the result be compared with a fixed list.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Follows links and drops the file type bits, keeping the permission, setuid, setgid and sticky
// bits. If stat fails, the zeroed struct gives 0.
mode_t modeOf(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// A failed ASSERT returns from this helper but not from the test that called it. The bytes reach
// the file by the time QFile is destroyed at the end.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(KestAtomicFileTest, ReplacesTheFileALinkNamesKeepingModeAndLink) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.txt");
    const QString link = dir.filePath("link.txt");
    writeFile(real, "old");
    ::chmod(QFile::encodeName(real).constData(), 0640);
    // The link's target is relative, so it is looked up from the link's own folder and not from
    // the current directory.
    ASSERT_EQ(::symlink("real.txt", QFile::encodeName(link).constData()), 0);

    // A rename onto link.txt would replace the link itself, so the write has to find the file
    // behind it first and replace that one.
    KestAtomicFile::write(link, "new contents");

    EXPECT_EQ(readAll(real), "new contents");
    EXPECT_EQ(modeOf(real), mode_t(0640));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(entries(dir.path()), QStringList({"link.txt", "real.txt"}));
}

TEST(KestAtomicFileTest, NothingIsVisibleUntilCommitAndAKilledWriterLeavesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.jpg");
    {
        KestAtomicFile file(path);
        file.open();
        file.write("half");
        // Not even a hidden temporary shows in the folder while the content is half written.
        EXPECT_TRUE(entries(dir.path()).isEmpty());
        file.commit();
    }
    EXPECT_EQ(entries(dir.path()), QStringList{"out.jpg"});

    // SIGKILL cannot be caught, so no destructor runs in the child: neither the writer's, which
    // could tidy up, nor that of the copied QTemporaryDir, which would delete the folder under the
    // parent.
    const pid_t child = ::fork();
    if (child == 0) {
        KestAtomicFile file(dir.filePath("second.jpg"));
        file.open();
        file.write(QByteArray(1 << 20, 'x'));
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Makes sure the child died by the signal; had it reached _exit(0), the listing below would
    // say nothing about a killed writer.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(entries(dir.path()), QStringList{"out.jpg"});
}

TEST(KestAtomicFileTest, TheNextWriteInAFolderRemovesAbandonedHiddenTemporaries) {
    QTemporaryDir dir;
    const QString abandoned = dir.filePath(".lensmere_clean_0b6e4c1e-54f0-4ef7-9e8a-8d0f0a4b7e21");
    const QString justKilled = dir.filePath(".lensmere_clean_just-killed");
    const QString live = dir.filePath(".lensmere_clean_live");
    writeFile(abandoned, QByteArray(4096, 'x'));
    writeFile(justKilled, "left a moment ago");
    writeFile(live, "being written right now");
    // Sets access and modification time ten minutes back, so the sweep meets an old leftover as
    // well as a fresh one.
    const timespec longAgo[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(abandoned).constData(), longAgo, 0);
    // A live writer holds its lock (an open file description of its own).
    const int liveWriter = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    // A flock belongs to the open file description, so another open of the same file is refused
    // the lock even within this process. That lets one process play both the live writer and the
    // sweeping one.
    ASSERT_EQ(::flock(liveWriter, LOCK_EX), 0);

    // The three files share this prefix, which marks them as temporaries of such writes. The one
    // under lock must survive the sweep.
    KestAtomicFile::write(dir.filePath("photo.jpg"), "pixels", {.hiddenPrefix = ".lensmere_clean_"});

    // A run killed a moment ago is swept at once, whatever the age of its file.
    EXPECT_EQ(entries(dir.path()), QStringList({".lensmere_clean_live", "photo.jpg"}));
    ::close(liveWriter);
}

TEST(KestAtomicFileTest, OnlyRegularFilesOrNewNamesAreWritten) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.jpg");
    // Opening a pipe for writing can wait for a reader, and a rename onto its name would destroy
    // it, so it has to be refused.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString linkToFifo = dir.filePath("via-link.jpg");
    // The kind of file is judged after the link is followed: the link gets the same reason as the
    // pipe.
    ASSERT_EQ(::symlink("pipe.jpg", QFile::encodeName(linkToFifo).constData()), 0);
    QDir(dir.path()).mkdir("folder.jpg");

    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c : {Case{"pipe.jpg", "Not a regular file"}, Case{"via-link.jpg", "Not a regular file"},
                          Case{"folder.jpg", "Is a directory"}}) {
        const QString path = dir.filePath(c.name);
        try {
            KestAtomicFile::write(path, "bytes");
            ADD_FAILURE() << c.name << " was written";
        } catch (const KestAtomicFileError& error) {
            // The message names the path as the caller gave it, so for via-link.jpg it shows the
            // link and not pipe.jpg.
            EXPECT_EQ(error.description(), KestAtomicFile::errorText(path, c.reason)) << c.name;
        }
    }
    struct stat status {};
    // lstat does not follow links, so this proves that the name still belongs to the pipe itself.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(entries(dir.path()), QStringList({"folder.jpg", "pipe.jpg", "via-link.jpg"}));
}

TEST(KestAtomicFileTest, AWriteThatMayNotReplaceLeavesAnExistingFileAlone) {
    QTemporaryDir folder;
    const QString taken = folder.filePath(QStringLiteral("photo.png"));
    writeFile(taken, "original");
    KestAtomicFile::Options options;
    options.neverReplace = true;
    try {
        KestAtomicFile::write(taken, "new", options);
        FAIL() << "an existing file was replaced";
    } catch (const KestAtomicFileError& error) {
        // Lets a caller tell a taken name from other failures, for example to try another name as
        // the next write does.
        EXPECT_TRUE(error.nameTaken());
    }
    EXPECT_EQ(readAll(taken), QByteArray("original"));
    const QString fresh = folder.filePath(QStringLiteral("photo-2.png"));
    KestAtomicFile::write(fresh, "new", options);
    EXPECT_EQ(readAll(fresh), QByteArray("new"));
    EXPECT_EQ(entries(folder.path()), (QStringList{"photo-2.png", "photo.png"}));
}

TEST(KestAtomicFileTest, AFailedWriteNamesTheSystemsReasonAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.bin");
    writeFile(path, "original");
    try {
        // 64 KiB do not fit in 1024 bytes, so the system refuses the write with EFBIG. The limit
        // object goes out of scope with the try block, before the later write in this test.
        const FileSizeLimit limit(1024);
        KestAtomicFile::write(path, QByteArray(64 * 1024, 'x'));
        ADD_FAILURE() << "a write past the limit succeeded";
    } catch (const KestAtomicFileError& error) {
        EXPECT_EQ(error.stage(), KestAtomicFileError::Stage::write);
        EXPECT_EQ(error.description(),
                  "Could not write “" + path + "”: " + QString::fromLocal8Bit(std::strerror(EFBIG)));
    }
    EXPECT_EQ(readAll(path), "original");
    EXPECT_EQ(entries(dir.path()), QStringList{"kept.bin"});

    const QString missing = dir.filePath("missing/x.png");
    try {
        KestAtomicFile::write(missing, "x");
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const KestAtomicFileError& error) {
        EXPECT_EQ(error.description(), "Could not write “" + missing + "”: No such file or directory");
    }
    // With createFolders the same path succeeds, because the missing parent is made first.
    KestAtomicFile::write(missing, "x", {.createFolders = true});
    EXPECT_EQ(readAll(missing), "x");
}

// Files of many megabytes start their write-back while they are written: whether the bytes come
// through write() or a writer that places them itself (going back to patch its header, as a TIFF
// saver does), the file holds exactly them, and a failure half-way leaves nothing behind.
TEST(KestAtomicFileTest, AFileOfManyMegabytesIsWrittenWholeOrNotAtAll) {
    QTemporaryDir dir;
    // The odd 123 bytes keep the length off a block boundary, so a writer that handles whole
    // blocks must also get the rest right.
    QByteArray bytes(9 * 1024 * 1024 + 123, Qt::Uninitialized);
    // The value grows a little faster than the index (42 gives 42, 43 gives 44), so the pattern
    // repeats after 32768 bytes and not after 256. A 700 KiB piece is no multiple of that, so a
    // piece in the wrong place shows up.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) >> 7);

    const QString appended = dir.filePath("appended.tif");
    {
        KestAtomicFile file(appended);
        file.open();
        file.write(bytes.first(1000));
        file.write(bytes.sliced(1000));
        file.commit();
    }
    EXPECT_EQ(readAll(appended), bytes);

    const QString placed = dir.filePath("placed.tif");
    {
        KestAtomicFile file(placed);
        file.open();
        const qsizetype head = 8;
        // Leaves the first 8 bytes for later. The other 9437299 bytes go out as 13 pieces of 700
        // KiB and a last one of 118899 bytes.
        for (qsizetype at = head; at < bytes.size();) {
            const qsizetype length = std::min<qsizetype>(700 * 1024, bytes.size() - at);
            ASSERT_EQ(::pwrite(file.descriptor(), bytes.constData() + at, size_t(length), at), length);
            at += length;
            // Takes the end offset reached so far, not the length of the piece, and is called once
            // those bytes are in place.
            file.writtenThrough(at);
        }
        // The head is written last, after later parts were reported as written, and must still end
        // up in the file. pwrite takes its own offset and does not move the descriptor's position.
        ASSERT_EQ(::pwrite(file.descriptor(), bytes.constData(), head, 0), head);
        file.commit();
    }
    EXPECT_EQ(readAll(placed), bytes);

    writeFile(appended, "original");
    try {
        // The limit falls inside the 9 MiB, so the failure comes after several megabytes have been
        // accepted.
        const FileSizeLimit limit(6 * 1024 * 1024);
        KestAtomicFile::write(appended, bytes);
        ADD_FAILURE() << "a write past the limit succeeded";
    } catch (const KestAtomicFileError& error) {
        EXPECT_EQ(error.stage(), KestAtomicFileError::Stage::write);
        EXPECT_EQ(error.reason(), QString::fromLocal8Bit(std::strerror(EFBIG)));
    }
    EXPECT_EQ(readAll(appended), "original");
    EXPECT_EQ(entries(dir.path()), QStringList({"appended.tif", "placed.tif"}));
}

TEST(KestPathsTest, ComponentsOfPathTexts) {
    struct Case {
        const char* path;
        const char* last;
        const char* folder;
    };
    // A trailing slash is ignored, a bare name has "." as its folder, and the root has an empty
    // last component. Dots are resolved before splitting: /a/./b/../c.jpg becomes /a/c.jpg, so its
    // folder is /a.
    for (const Case& c : {Case{"/a/b/c.jpg", "c.jpg", "/a/b"}, Case{"/a/b/", "b", "/a"}, Case{"/a", "a", "/"},
                          Case{"c.jpg", "c.jpg", "."}, Case{"/a/./b/../c.jpg", "c.jpg", "/a"}, Case{"/", "", "/"}}) {
        EXPECT_EQ(KestPaths::lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(KestPaths::folderOf(c.path), c.folder) << c.path;
    }
    EXPECT_EQ(KestPaths::standardizedPath("x/../y.jpg"), QDir::current().absoluteFilePath("y.jpg"));
}

TEST(KestAtomicFileTest, ACreationModeHoldsFromTheFirstByteWhateverTheUmask) {
    QTemporaryDir dir;
    const QString fresh = dir.filePath("secret.json");
    const QString older = dir.filePath("older.json");
    writeFile(older, "old");
    ::chmod(QFile::encodeName(older).constData(), 0644);
    // With a umask of 0 the system takes no bits away, so a mode of 0600 can come only from the
    // option.
    const mode_t previous = ::umask(0);
    KestAtomicFile::Options options;
    options.creationMode = 0600;
    KestAtomicFile file(fresh, options);
    file.open();
    file.write("{}");
    file.commit();
    // creationMode also wins over the mode of the file being replaced: 0644 becomes 0600. Without
    // the option, the old mode is kept.
    KestAtomicFile::write(older, "new", options);
    ::umask(previous);
    EXPECT_EQ(modeOf(fresh), 0600u);
    EXPECT_EQ(modeOf(older), 0600u);
    EXPECT_EQ(readAll(older), "new");
}

TEST(KestPathsTest, APrivateFolderIsMadeWithItsParentsAndLeavesExistingOnesAlone) {
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const mode_t previous = ::umask(0);
    const QString deep = dir.filePath("a/b/c");
    EXPECT_TRUE(KestPaths::makePrivateFolder(deep));
    ::umask(previous);
    // The parents made on the way get 0700 as well, not just the last folder.
    EXPECT_EQ(modeOf(dir.filePath("a")), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);
    // QTemporaryDir makes its folder with mode 0700, so it was set to 0755 beforehand; otherwise a
    // changed mode would go unnoticed here.
    EXPECT_EQ(modeOf(dir.path()), 0755u);
    // A folder that is already there counts as success, so the call can be repeated.
    EXPECT_TRUE(KestPaths::makePrivateFolder(deep));

    writeFile(dir.filePath("file"), "x");
    QString reason;
    // A regular file stands where a parent folder is needed, which the system reports as ENOTDIR.
    EXPECT_FALSE(KestPaths::makePrivateFolder(dir.filePath("file/sub"), &reason));
    EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_FALSE(KestPaths::makePrivateFolder(QString()));
}
