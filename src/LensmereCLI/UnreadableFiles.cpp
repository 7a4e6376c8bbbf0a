// Why a file a command was given cannot be read, in the one form every command reports. Its own
// file with nothing but QtCore and the system calls, so that each module that reports an unreadable
// file links only this, never the services of the commands beside it.
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/FrontEndCore.h"

#include <QFile>

namespace LensmereCommands {

namespace {

// Why the file system will not give the file's bytes; empty when it will.
QString fileSystemReason(const QString& path) {
    return QString::fromLocal8Bit(LensmereFrontEnd::fileSystemReason(QFile::encodeName(path).toStdString()));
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
