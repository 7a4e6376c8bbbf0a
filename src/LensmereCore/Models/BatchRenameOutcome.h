#pragma once
// What a performed rename batch did: how many files reached their new names, how many plan items
// were left alone, and the moves to reverse for an undo (old path → new path, in the order
// performed). Two outcomes are equal when the counts and the number of undo pairs agree.
// Value type; safe from any thread.
#include <QList>
#include <QString>

struct RenameUndoPair {
    QString from;  // the location before the move
    QString to;    // the location after it
    friend bool operator==(const RenameUndoPair&, const RenameUndoPair&) = default;
};

struct BatchRenameOutcome {
    int renamedCount = 0;
    int skippedCount = 0;
    QList<RenameUndoPair> undoPairs;

    friend bool operator==(const BatchRenameOutcome& a, const BatchRenameOutcome& b) {
        return a.renamedCount == b.renamedCount && a.skippedCount == b.skippedCount &&
               a.undoPairs.size() == b.undoPairs.size();
    }
};
