#pragma once
// The user's culling marks and saved looks across launches: favourite files (in marking order),
// star ratings 1 to 5, colour labels, and up to 24 custom presets (newest first), all in one file,
// "library_state.json", in the folder given or else "Lensmere" in the user's data folder.
//
// Files are keyed by their cleaned absolute path ("." and ".." resolved, symbolic links kept): a
// file reached by another path, moved or renamed is another entry.
//
// The file is read at creation and queries are answered from memory. Several programs may share
// the file (two windows that could not reach each other): every change takes an exclusive lock on
// "library_state.json.lock" beside it, reads the file again when another program has written it
// since, makes its change on what it read, and rewrites the whole file atomically (a temporary
// file linked into place) before it returns, so no program's marks replace another's.
// Nothing on disk is ever lost:
//   - a file that exists but cannot be read or decoded (or is larger than any library) is renamed
//     "library_state.json.corrupt-{UTC yyyyMMdd-HHmmss}" just before the first save, and
//     `unreadableFileSetAside` reports that once; if it cannot be renamed, nothing is written;
//   - a failed write keeps the change in memory, emits `saveFailed` with the reason, and the next
//     change makes it again, with its own, on what the file then holds.
//
// Ownership: one owner (the editor view model), for the life of the program. Threading: safe from
// any thread; one lock is held for the whole of every operation, including encoding and writing,
// so saves never interleave. Signals are emitted on the calling thread after the lock is released.
#include "LensmereCore/Models/CustomEditPreset.h"
#include "LensmereCore/Models/PhotoColorLabel.h"
#include "LensmereCore/Services/Library/PersistedLibraryState.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class FavoritesAndPresetsStore final : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumPresetCount = 24;
    // Paths and at most 24 presets stay far below this; a larger file is not a library file.
    static constexpr qint64 maximumFileBytes = 64 * 1024 * 1024;

    // `directory` empty: the default folder, created (mode 0700) when missing. Reads the file.
    explicit FavoritesAndPresetsStore(const QString& directory = QString(), QObject* parent = nullptr);

    static QString defaultDirectory();
    // The key of a file: its cleaned absolute path.
    static QString pathKey(const QString& path);

    QString fileURL() const { return fileURL_; }

    bool isFavorite(const QString& path) const;
    // True when the file is now a favourite.
    bool toggleFavorite(const QString& path);
    QSet<QString> allFavoritePaths() const;

    // 0 when none is stored.
    int rating(const QString& path) const;
    // Clamped to 0…5; 0 removes the rating.
    void setRating(int rating, const QString& path);
    QHash<QString, int> allRatings() const;

    PhotoColorLabel colorLabel(const QString& path) const;
    // `none` removes the label.
    void setColorLabel(PhotoColorLabel label, const QString& path);
    QHash<QString, PhotoColorLabel> allColorLabels() const;

    // Files that moved, old path to new: each one's rating, colour label and favourite go to its new path
    // (where a favourite keeps its place in the marking order), replacing whatever the new path had, and the
    // old path has none left, unless another move brings marks to it (names may be swapped). One save; moves
    // between equal keys are ignored.
    void moveMarks(const QList<QPair<QString, QString>>& moves);

    QList<CustomEditPreset> customPresets() const;
    // A blank name becomes "Preset"; the stored adjustments lose rotation, straightening, flips
    // and crop. The new preset goes first; the 25th oldest falls off.
    CustomEditPreset savePreset(const QString& name, const EditAdjustments& adjustments);
    // Removes every preset with that identifier (none is fine) and saves.
    void deletePreset(const QUuid& id);

    // The reason the last save failed, or none when it succeeded (or nothing was saved yet).
    std::optional<QString> lastSaveError() const;
    // Where an unreadable library file was put aside, once that has happened.
    std::optional<QString> setAsideFile() const;

Q_SIGNALS:
    void saveFailed(const QString& description);
    void unreadableFileSetAside(const QString& setAsidePath);

private:
    struct SaveOutcome {
        std::optional<QString> error;
        std::optional<QString> setAside;
    };
    // One change to the document, made so that making it again changes nothing more.
    using Change = std::function<void(PersistedLibraryState&)>;
    // Under `lock_`: takes the file lock, brings `state_` up to date with the file, asks `decide`
    // for the change to make on it, makes it and writes the file.
    SaveOutcome updateDeciding(const std::function<Change(const PersistedLibraryState&)>& decide);
    SaveOutcome update(const Change& change);
    // Reads the file again when it is not the one last read or written here.
    void refreshLocked();
    SaveOutcome writeLocked();
    void report(const SaveOutcome& outcome);
    void ensureFolder() const;

    const QString directory_;
    const QString fileURL_;
    mutable QMutex lock_;
    PersistedLibraryState state_;
    // The file on disk held something this store could not take; it must be moved before a save.
    bool mustSetAside_ = false;
    std::optional<QString> lastSaveError_;
    std::optional<QString> setAsideFile_;
    // Changes not yet on disk (their save failed), made again on a newer file.
    std::vector<Change> unsaved_;
    // The file as last read or written here: device, inode, size and modification time.
    struct FileStamp {
        quint64 device = 0, inode = 0;
        qint64 size = -1, modifiedNs = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    static std::optional<FileStamp> stampOf(const QString& path);
    std::optional<FileStamp> knownStamp_;
};
