/*
 * Splits and normalizes Qt path strings, and makes a chain of folders on disk. The text helpers
 * clean the path first, so a trailing slash does not change their answer. Folder creation
 * standardizes its argument, then walks it from the root down, encoding each prefix to the file
 * system's bytes for the system calls.
 */
#include "KestKit/Utilities/KestPaths.h"

#include "KestKit/Utilities/KestPlainPaths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>

#include <QDir>

namespace KestPaths {

QString lastPathComponent(const QString& path) {
    const QString cleaned = QDir::cleanPath(path);
    return cleaned.mid(cleaned.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderOf(const QString& path) {
    const QString cleaned = QDir::cleanPath(path);
    const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : cleaned.left(slash);
}

QString standardizedPath(const QString& path) {
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

bool isReadableRegularFile(const QString& path) {
    return KestPlainPaths::isReadableRegularFile(QFile::encodeName(path).toStdString());
}

bool makePrivateFolder(const QString& path, QString* reason) {
    const auto failWith = [&](int error) {
        if (reason) *reason = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    if (path.isEmpty()) return failWith(ENOENT);
    const QString full = standardizedPath(path);
    QString current;
    const QStringList parts = full.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // For "/a/b" this is "/a", then "/a/b"; "/" has no parts and succeeds at once.
        current += u'/' + part;
        const QByteArray name = QFile::encodeName(current);
        struct stat status {};
        if (::stat(name.constData(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) return failWith(ENOTDIR);
            continue;
        }
        // A dangling symbolic link also passes here: stat gives ENOENT, mkdir then gives EEXIST,
        // and the second stat fails, so the answer is ENOTDIR.
        if (errno != ENOENT) return failWith(errno);
        if (::mkdir(name.constData(), 0700) != 0) {
            // Another process may have made it meanwhile; only a folder this call made is chmodded.
            if (errno != EEXIST) return failWith(errno);
            if (::stat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) return failWith(ENOTDIR);
            continue;
        }
        // The umask may have cut mkdir's mode, so 0700 is set again. A failure leaves the folders
        // already made in place.
        if (::chmod(name.constData(), 0700) != 0) return failWith(errno);
    }
    return true;
}

}  // namespace KestPaths
