#pragma once
// Which command-line arguments the window opens: read after Qt has taken its own options (and their values) out
// of argv, every argument that does not begin with "-" and names an existing file or folder, in argument order,
// relative ones resolved against the current folder.
//
// Arguments are taken as bytes: one whose bytes do not survive the round trip to a file name and back (not valid
// in the file-name encoding) is skipped, so the program never opens a look-alike path that the user did not give.
// Pure apart from the existence check, which the caller passes; safe from any thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace LaunchArguments {

struct Selection {
    QStringList paths;            // absolute, cleaned paths to open
    QStringList skippedBadNames;  // arguments refused for their encoding, shown with replacement characters
};

// `arguments` excludes the program path.
Selection pathsToOpen(const QList<QByteArray>& arguments, const QString& currentFolder,
                      const std::function<bool(const QString&)>& exists);

}  // namespace LaunchArguments
