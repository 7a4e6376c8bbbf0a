#include "LensmereApp/ViewModels/Output/ExclusiveOutputFile.h"

#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Services/Library/NoReplaceMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <sys/stat.h>

QString ExclusiveOutputFile::numberedName(const QString& baseName, const QString& extension, int n) {
    const QString stem = n <= 1 ? baseName : baseName + QLatin1Char('-') + QString::number(n);
    return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
}

namespace {

// Every byte or an error: QFile reports a write cut short by a full disk as success when the data
// fit its buffer, so the bytes go through the descriptor and each short write is followed up.
bool writeAll(int descriptor, const QByteArray& bytes, QString* reason) {
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            *reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (written == 0) {
            *reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
            return false;
        }
        data += written;
        left -= written;
    }
    if (::fsync(descriptor) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

QString ExclusiveOutputFile::writeNew(const QString& folder, const QString& baseName, const QString& extension,
                                      const QByteArray& bytes, int firstNumber) {
    const QString firstName = numberedName(baseName, extension, 1);
    const auto fail = [&](const QString& reason) {
        return KestError(QStringLiteral("Could not write “%1”: %2").arg(firstName, reason));
    };
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".lensmere_out_XXXXXX")));
    temporary.setAutoRemove(true);
    if (!temporary.open()) throw fail(temporary.errorString());
    QString reason;
    if (!writeAll(temporary.handle(), bytes, &reason)) throw fail(reason);
    // The temporary file is private (0600); the new file gets what a newly created file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(temporary.handle(), 0666 & ~mask);
    temporary.close();
    for (int n = std::max(1, firstNumber);; ++n) {
        const QString candidate = QDir(folder).filePath(numberedName(baseName, extension, n));
        try {
            NoReplaceMove::move(temporary.fileName(), candidate);
            temporary.setAutoRemove(false);
            return candidate;
        } catch (const FileMoveError& error) {
            if (error.errorNumber() != EEXIST || n > 100000) throw;
        }
    }
}

void ExclusiveOutputFile::replaceAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo link(path);
    const QString target = link.isSymLink() ? link.symLinkTarget() : link.absoluteFilePath();
    const QFileInfo info(target);
    const auto fail = [&](const QString& reason) {
        return KestError(QStringLiteral("Could not write “%1”: %2").arg(info.fileName(), reason));
    };
    QTemporaryFile temporary(info.absoluteDir().filePath(QStringLiteral(".lensmere_out_XXXXXX")));
    temporary.setAutoRemove(true);
    if (!temporary.open()) throw fail(temporary.errorString());
    QString reason;
    if (!writeAll(temporary.handle(), bytes, &reason)) throw fail(reason);
    struct stat existing {};
    if (::stat(QFile::encodeName(target).constData(), &existing) == 0) {
        ::fchmod(temporary.handle(), existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temporary.handle(), 0666 & ~mask);
    }
    temporary.close();
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw fail(QString::fromLocal8Bit(std::strerror(errno)));
    temporary.setAutoRemove(false);
}

bool ExclusiveOutputFile::makePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}
