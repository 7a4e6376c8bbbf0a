/*
 * Filters raw arguments in one pass, dropping empty ones and options, setting undecodable names
 * aside and keeping absolute paths that exist.
 */
#include "LensmereApp/Presenters/Shell/LaunchArguments.h"

#include <QDir>
#include <QFile>

namespace LaunchArguments {

Selection pathsToOpen(const QList<QByteArray>& arguments, const QString& currentFolder,
                      const std::function<bool(const QString&)>& exists) {
    Selection selection;
    for (const QByteArray& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith('-')) continue;
        const QString name = QFile::decodeName(argument);
        // Decoding may replace invalid bytes, so a changed round trip reveals them before any path
        // is built or checked.
        if (QFile::encodeName(name) != argument) {
            selection.skippedBadNames.append(name);
            continue;
        }
        const QString path = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(name));
        if (exists(path)) selection.paths.append(path);
    }
    return selection;
}

}  // namespace LaunchArguments
