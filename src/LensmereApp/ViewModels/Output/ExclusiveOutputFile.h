#pragma once
// Writing files so that a failure never costs what was there, over the kit's one atomic write
// (KestAtomicFile): a new file never replaces another — it takes "name.ext", or "name-2.ext",
// "name-3.ext" … when that name is taken, linked into place only when complete — and a replaced
// file is swapped in whole. A failed write leaves nothing behind and changes nothing that was there;
// only a regular file or a new name is ever written.
//
// Threading: safe from any thread. Failure: throws KestAtomicFileError with the file system's reason.
#include <QByteArray>
#include <QString>

namespace ExclusiveOutputFile {

// "name.ext" for n = 1, else "name-n.ext" (no extension: "name-n").
QString numberedName(const QString& baseName, const QString& extension, int n);
// Writes `bytes` to the first free numbered name in `folder`, trying from number `firstNumber` on;
// returns the path written.
QString writeNew(const QString& folder, const QString& baseName, const QString& extension, const QByteArray& bytes,
                 int firstNumber = 1);
// Replaces (or creates) `path` with `bytes` at once, keeping the old file's permissions; a symbolic
// link is followed.
void replaceAtomically(const QString& path, const QByteArray& bytes);
// Makes the folder (and missing parents) with mode 0700 and tightens an existing one to 0700.
bool makePrivateFolder(const QString& folder);

}  // namespace ExclusiveOutputFile
