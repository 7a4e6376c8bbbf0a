// Why a file a command was given cannot be read, in the one form every command reports. Its own
// file with nothing but QtCore and the system calls, so that each module that reports an unreadable
// file links only this, never the services of the commands beside it.
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace LensmereCommands {

namespace {

// Why the file system will not give the file's bytes; empty when it will.
QString fileSystemReason(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const auto systemReason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) return systemReason();
    if (S_ISDIR(status.st_mode)) return QString::fromLocal8Bit(std::strerror(EISDIR));
    if (!S_ISREG(status.st_mode)) return QStringLiteral("Not a regular file");
    if (status.st_size == 0) return QStringLiteral("The file is empty");
    // Permission is only known for sure by trying; O_NONBLOCK in case it was swapped for a pipe.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return systemReason();
    ::close(fd);
    return {};
}

}  // namespace

void requireReadableFile(const QString& typed, const QString& path) {
    if (const QString reason = fileSystemReason(path); !reason.isEmpty())
        throw CLIError::unreadableImage(typed, reason);
}

QString unreadableImageReason(const QString& path, const QString& decoderReason) {
    if (QString reason = fileSystemReason(path); !reason.isEmpty()) return reason;
    return decoderReason;
}

void failUnreadableImage(const QString& typed, const QString& path, const QString& decoderReason) {
    throw CLIError::unreadableImage(typed, unreadableImageReason(path, decoderReason));
}

}  // namespace LensmereCommands
