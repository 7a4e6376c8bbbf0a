#pragma once
// The suite's shared files, read and written the one safe way. Folders are made 0700 and files
// written 0600 from their first byte, replaced atomically (a reader sees the old file or the new one
// whole). Readers open only a regular file, never through a symbolic link, without blocking on a
// FIFO, and treat a file over 1 MiB as unreadable, since another program wrote it.
//
// Threading: safe from any thread; each call works on the calling thread.
#include <QByteArray>
#include <QString>
#include <optional>

namespace KestSuiteFiles {
inline constexpr qint64 maximumFileBytes = 1 << 20;

// The whole file; none when it is missing, not a regular file, a link, larger than the bound, or
// cannot be read.
std::optional<QByteArray> readBounded(const QString& path);
// The same for a name inside an open folder (a folder being listed), sparing the path walk.
std::optional<QByteArray> readBoundedAt(int folderDescriptor, const char* name, qint64 maximumBytes = maximumFileBytes);
// With a bound of the caller's (a downloaded document the suite caches).
std::optional<QByteArray> readBounded(const QString& path, qint64 maximumBytes);
// Makes the folder (0700 for each folder made) and replaces the file with the bytes (0600).
// False when either step fails; an earlier file then stays as it was.
bool writePrivate(const QString& folder, const QString& fileName, const QByteArray& bytes);
}  // namespace KestSuiteFiles
