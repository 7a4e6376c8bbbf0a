#include "LensmereCore/Services/Library/NoReplaceMove.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace {

QString describe(const QString& from, const QString& to, int errorNumber) {
    return QStringLiteral("Could not move “%1” to “%2”: %3")
        .arg(QFileInfo(from).fileName(), QFileInfo(to).fileName(),
             QString::fromStdString(std::generic_category().message(errorNumber)));
}

int renameNoReplace(const QByteArray& from, const QByteArray& to) {
#ifdef SYS_renameat2
    return static_cast<int>(
        ::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

FileMoveError::FileMoveError(const QString& from, const QString& to, int errorNumber)
    : KestError(describe(from, to, errorNumber)), from_(from), to_(to), errorNumber_(errorNumber) {}

void NoReplaceMove::move(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray destination = QFile::encodeName(to);
    if (renameNoReplace(source, destination) == 0) return;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) throw FileMoveError(from, to, error);

    // The file system does not know the flag: a hard link fails on an existing path by itself.
    if (::link(source.constData(), destination.constData()) == 0) {
        if (::unlink(source.constData()) == 0) return;
        error = errno;
        ::unlink(destination.constData());  // leave the file under its old name only
        throw FileMoveError(from, to, error);
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP) throw FileMoveError(from, to, error);

    // No hard links here either (FAT, some network shares): check, then rename.
    struct stat existing {};
    if (::lstat(destination.constData(), &existing) == 0) throw FileMoveError(from, to, EEXIST);
    if (::rename(source.constData(), destination.constData()) != 0) throw FileMoveError(from, to, errno);
}
