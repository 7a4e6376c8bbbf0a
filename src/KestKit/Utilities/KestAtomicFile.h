#pragma once
// Replaces a file with new contents all at once: a reader sees the old file or the whole new one,
// never a part. The bytes go to an unnamed file in the destination's folder (O_TMPFILE) that is
// linked into place once complete; where the file system has no unnamed files, to a hidden name
// (`hiddenPrefix`, a UUID) held under an advisory lock, which the next write into that folder
// removes when its writer is gone. Either way a process killed half-way leaves no file its user
// must find and delete.
//
// Only a regular file or a new name is ever written: a FIFO, device node, socket or folder at the
// destination is an error and stays as it was (opening a FIFO would block, and replacing a device
// node by a regular file is never what was meant). A symbolic link is followed to the file it
// names, which is replaced in place; the link stays. A replaced file keeps its permission bits
// (and its owner and group, where the user may give them).
//
// Failure: every step throws KestAtomicFileError, whose description is "Could not write “path”:
// reason" with the system's own reason ("No space left on device", "Permission denied"); nothing
// is left behind and the old file is untouched.
// Threading: one object belongs to one thread; independent objects may write at once (also into
// one folder). The rules live in KestPlainAtomicFile, which this wraps for Qt's types.
#include "KestKit/Utilities/KestError.h"
#include "KestKit/Utilities/KestPlainAtomicFile.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

class KestAtomicFileError : public KestError {
public:
    // open: the destination or its folder refused; write and flush: the bytes did not reach the
    // disk; commit: the finished file could not be put in place.
    enum class Stage { open, write, flush, commit };
    KestAtomicFileError(Stage stage, const QString& path, QString reason);
    // The same failure of the plain core, for a caller that wrote with it directly.
    static KestAtomicFileError fromPlain(const KestPlainAtomicFileError& error);

    Stage stage() const { return stage_; }
    // The system's reason alone, without the path.
    const QString& reason() const { return reason_; }
    // A write that may not replace found the name taken (see Options::neverReplace).
    bool nameTaken() const { return nameTaken_; }

private:
    friend class KestAtomicFile;
    static KestAtomicFileError converted(const KestPlainAtomicFileError& error, const QString& path);
    Stage stage_;
    QString reason_;
    bool nameTaken_ = false;
};

class KestAtomicFile final {
public:
    struct Options {
        // Create missing parent folders first.
        bool createFolders = false;
        // The hidden name used where no unnamed file can be made, and swept from the folder.
        QString hiddenPrefix = QStringLiteral(".kest_write_");
        // Only a new name is written: an existing file (or one that appears meanwhile) is an error
        // whose `nameTaken()` is true, and stays as it was.
        bool neverReplace = false;
        // The file's permission bits from its first byte on (e.g. 0600 for a secret), whatever the
        // umask, and kept when it replaces a file of other bits. Unset: a new file gets 0666 less
        // the umask and a replaced file keeps its own bits.
        std::optional<unsigned> creationMode = std::nullopt;
    };

    explicit KestAtomicFile(QString path);
    KestAtomicFile(QString path, Options options);
    ~KestAtomicFile();  // an uncommitted write is discarded
    KestAtomicFile(const KestAtomicFile&) = delete;
    KestAtomicFile& operator=(const KestAtomicFile&) = delete;

    void open();
    void write(QByteArrayView bytes);
    // The open file (readable too), for a writer that places its bytes itself (pwrite), or -1.
    int descriptor() const { return core_.descriptor(); }
    // Such a writer's word that the file's bytes before `end` are written (write() says it
    // itself), so their write-back may start. It may come from the thread the writer runs on while
    // this object's thread waits for it. Never fails: the flush at commit reports what did not reach the disk.
    void writtenThrough(qint64 end) noexcept { core_.writtenThrough(end); }
    // Flushes to disk and puts the file in place.
    void commit();
    void cancel() noexcept;

    // open, write, commit in one call.
    static void write(const QString& path, QByteArrayView bytes, const Options& options);
    static void write(const QString& path, QByteArrayView bytes);

    // "Could not write “path”: reason" — the one text of a failed write.
    static QString errorText(const QString& path, const QString& reason);

private:
    void rethrow(const KestPlainAtomicFileError& error) const;

    QString path_;  // as given, for the error text
    KestPlainAtomicFile core_;
};
