#pragma once
// Moving a file to a new path without ever replacing what is there: renameat2 with
// RENAME_NOREPLACE, or, on a file system without that flag, a hard link to the new path followed
// by removing the old one (the link itself refuses an existing path). Only where the file system
// offers neither (no hard links, as on FAT) is the path checked and then renamed, which leaves a
// moment in which another program could create it.
//
// Threading: safe from any thread. Failure: `move` throws `FileMoveError` carrying the system's
// error number and its text; the file is then where it was.
#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Models/BatchRenameOutcome.h"

#include <QList>
#include <QString>

class FileMoveError : public KestError {
public:
    FileMoveError(const QString& from, const QString& to, int errorNumber);

    int errorNumber() const { return errorNumber_; }
    const QString& from() const { return from_; }
    const QString& to() const { return to_; }

    // Moves of a failed batch that could not be taken back, old path → where the file now is; an
    // undo of these pairs restores the files. Empty when the batch was rolled back completely.
    QList<RenameUndoPair> remainingMoves;

private:
    QString from_;
    QString to_;
    int errorNumber_;
};

namespace NoReplaceMove {

// Moves `from` to `to` (absolute paths, same file system); throws FileMoveError, among others when
// `to` already exists (EEXIST).
void move(const QString& from, const QString& to);

}  // namespace NoReplaceMove
