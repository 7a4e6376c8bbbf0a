#pragma once
// The error of a file move that failed: both paths, the system's error number and its text. A batch
// that failed part-way lists in `remainingMoves` what it could not take back.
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
