#include "KestKit/Utilities/KestPaths.h"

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

}  // namespace KestPaths
