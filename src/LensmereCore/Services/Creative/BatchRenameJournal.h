#pragma once
// The journal of one rename batch in one folder: which file goes through which hidden name to which
// new name, and how far the batch got. It lets a batch that was killed half-way be finished or
// undone by the next start, so no file stays under a hidden name the user cannot find.
//
// The journal is a hidden file beside the files (".lensmere_rn_journal-<UUID>.json"): a first line
// of JSON listing the moves by file name, then one line per phase reached ("placing" once every file
// is at its hidden name, "rollback" once the batch failed and was taken back). It is written in
// full under a ".tmp" name and then renamed into place, so a journal under its real name is always
// complete. The batch holds an exclusive lock on it while it runs; the lock dies with the process,
// so a journal nobody holds belongs to a batch that ended without cleaning up.
//
// Threading: one journal object is used by one thread; `recover` is safe from any thread and never
// touches a batch that is still running (its journal is locked).
// Failure: `begin` throws FileMoveError with the system's reason, before any file is moved.
#include "LensmereCore/Services/Library/FileMoveError.h"

#include <QList>
#include <QString>
#include <memory>

// The start of every journal's name.
inline constexpr char kRenameJournalPrefix[] = ".lensmere_rn_journal-";

class BatchRenameJournal final {
public:
    // One move, by file name inside the journal's folder.
    struct Entry {
        QString source;
        QString temporary;
        QString destination;
    };

    // Writes the journal of `entries` (at least one) into `folder` and locks it. A failure is reported
    // as the failed move of the first entry, with the system's reason.
    static std::unique_ptr<BatchRenameJournal> begin(const QString& folder, const QList<Entry>& entries);

    // Every file is at its hidden name; an interrupted batch is finished from here on.
    void markPlacing();
    // The batch failed and was taken back; what stays hidden goes back to its old name.
    void markRollback();
    // The batch is over and nothing is hidden any more: the journal goes.
    void finish();
    // Lets go as a killed process would, leaving the journal for the next start. The destructor does
    // the same when neither was called.
    void abandon();
    ~BatchRenameJournal();

    BatchRenameJournal(const BatchRenameJournal&) = delete;
    BatchRenameJournal& operator=(const BatchRenameJournal&) = delete;

    // Brings back every file that an ended batch in `folder` left under a hidden name: to its new name
    // when the batch had reached its second phase, else to its old one (each falling back to the
    // other when that name is taken). Journals of running batches are left alone; a journal whose
    // files are all out of hiding is removed. Returns how many files were moved. Throws the
    // FileMoveError of a file that could go to neither name; its journal stays for a later try.
    static int recover(const QString& folder);

private:
    BatchRenameJournal(QString path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}
    void append(const char* line);

    QString path_;
    int descriptor_ = -1;
};
