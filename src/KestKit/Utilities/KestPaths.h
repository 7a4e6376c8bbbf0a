#pragma once
// Path texts, worked out on the text alone (no file is touched): the last component, the folder
// holding a path, and the standardized form under which the system keys files.
// Threading: pure functions, safe from any thread.
#include <QString>

namespace KestPaths {
// The name after the last slash of the cleaned path ("b" for "/a/b/", "" for "/").
QString lastPathComponent(const QString& path);
// The cleaned path without its last component: "/" for "/a", "." for a bare name.
QString folderOf(const QString& path);
// The cleaned absolute path (relative paths against the working folder; dot segments removed,
// symbolic links kept).
QString standardizedPath(const QString& path);
// Whether the path names a regular file that can be read (by stat, never by opening it: a FIFO
// named like an image would block a reader for ever).
bool isReadableRegularFile(const QString& path);
// Makes the folder and any missing parents, each one this call creates with mode 0700 whatever the
// umask; folders that already exist keep their mode. False, with the system's reason, when a
// component is not a folder or cannot be made. (This one touches the disk.)
bool makePrivateFolder(const QString& path, QString* reason = nullptr);
}  // namespace KestPaths
