#include "KestKit/Utilities/KestPaths.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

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
    if (path.isEmpty()) return false;
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    return ::stat(name.constData(), &status) == 0 && S_ISREG(status.st_mode) && ::access(name.constData(), R_OK) == 0;
}

}  // namespace KestPaths
