#pragma once
// Writing files so that a failure never costs what was there. A new file never replaces another: the bytes go to a hidden temporary file in the
// destination folder, which is then moved to "name.ext", or "name-2.ext", "name-3.ext" … when that
// name is taken, with a move that refuses an existing path. A failed write removes the temporary
// file, so nothing is left behind and nothing that was there changes.
//
// Threading: safe from any thread. Failure: throws KestError with the file system's reason.
#include <QByteArray>
#include <QString>

namespace ExclusiveOutputFile {

// "name.ext" for n = 1, else "name-n.ext" (no extension: "name-n").
QString numberedName(const QString& baseName, const QString& extension, int n);
// Writes `bytes` to the first free numbered name in `folder`, trying from number `firstNumber` on;
// returns the path written.
QString writeNew(const QString& folder, const QString& baseName, const QString& extension, const QByteArray& bytes,
                 int firstNumber = 1);
// Replaces (or creates) `path` with `bytes` in one rename: the bytes go to a hidden temporary file
// beside it, every byte checked as written (a full disk ends a write part-way), and only a complete
// file is renamed over the path, with the old file's permissions. A symbolic link is followed.
void replaceAtomically(const QString& path, const QByteArray& bytes);
// Makes the folder (and missing parents) with mode 0700 and tightens an existing one to 0700.
bool makePrivateFolder(const QString& folder);

}  // namespace ExclusiveOutputFile
