#pragma once
// Moving a file to a new path without ever replacing what is there: renameat2 with
// RENAME_NOREPLACE, or, on a file system without that flag, a hard link to the new path followed
// by removing the old one (the link itself refuses an existing path). Only where the file system
// offers neither (no hard links, as on FAT) is the path checked and then renamed, which leaves a
// moment in which another program could create it.
//
// Threading: safe from any thread. Failure: `move` throws `FileMoveError` carrying the system's
// error number and its text; the file is then where it was.
#include "LensmereCore/Services/Library/FileMoveError.h"

#include <QString>

namespace NoReplaceMove {

// Moves `from` to `to` (absolute paths, same file system); throws FileMoveError, among others when
// `to` already exists (EEXIST).
void move(const QString& from, const QString& to);

}  // namespace NoReplaceMove
