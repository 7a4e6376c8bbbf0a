/*
 * Keeps favourites, ratings, colour labels and edit presets in memory and in one JSON file that
 * other windows may write too. A setter hands its change over as a function: under the mutex and a
 * lock on a file beside the library, the store rereads the library if its stamp moved, applies the
 * change and writes the whole state back. Changes whose write failed wait in unsaved_ and run
 * again on whatever newer file is read. A library that cannot be read is renamed out of the way
 * before anything is written in its place. Getters answer from memory, and signals go out after
 * the mutex is released.
 */
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"

#include "KestKit/Utilities/KestAtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QString fileName = QStringLiteral("library_state.json");

// Narrows without wrapping: 3000000000 becomes 2147483647 instead of a negative number.
int clampedToInt(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A name beside the library file that nothing holds yet.
QString freeSetAsideName(const QString& file) {
    const QString base = file + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    // exists() follows links and is false for a dangling one, hence the separate link test. When
    // the plain name is taken, -2 is tried, then -3 and so on.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n) {
        candidate = base + QLatin1Char('-') + QString::number(n);
    }
    return candidate;
}

// Holds the exclusive lock on the lock file beside the library while it lives. Without a lock
// file (a folder that cannot be written), the write that follows fails and says why.
class LibraryFileLock {
public:
    explicit LibraryFileLock(const QString& libraryFile) {
        // The lock has a file of its own because the library file may be missing, or be renamed
        // aside while the lock is held. O_CLOEXEC keeps a started child program from inheriting
        // the descriptor, and with it the lock.
        fd_ = ::open(QFile::encodeName(libraryFile + QStringLiteral(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        // Blocks until the other holder lets go. A signal can interrupt the wait with EINTR, which
        // only means asking again.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~LibraryFileLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    // A copy would close the same descriptor a second time.
    LibraryFileLock(const LibraryFileLock&) = delete;
    LibraryFileLock& operator=(const LibraryFileLock&) = delete;

private:
    int fd_ = -1;
};

// Gives none alike for something that is not a regular file, a file over the size limit, one that
// cannot be opened or read, and bytes that do not decode. The size is checked before reading so
// that an oversized file is not loaded.
std::optional<PersistedLibraryState> readLibrary(const QString& path) {
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > FavoritesAndPresetsStore::maximumFileBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before an error, so a partial read has to be turned away here,
    // before decoding.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return PersistedLibraryState::decode(bytes);
}

}  // namespace

// Identifies one state of the file by device, inode, size and modification time, so a file swapped
// in by renaming is noticed even when its size is the same. None when stat fails, as for a missing
// file.
std::optional<FavoritesAndPresetsStore::FileStamp> FavoritesAndPresetsStore::stampOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    // Seconds and nanoseconds become one number: 5 s and 20 ns give 5000000020.
    return FileStamp{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                     qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

QString FavoritesAndPresetsStore::defaultDirectory() {
    QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (support.isEmpty()) support = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(support + QStringLiteral("/Lensmere"));
}

// The key under which marks are stored. With /photos as the current folder, "a/../b.jpg" becomes
// "/photos/b.jpg". Links are not resolved, so a photo reached through two link names has separate
// marks for each.
QString FavoritesAndPresetsStore::pathKey(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

FavoritesAndPresetsStore::FavoritesAndPresetsStore(const QString& directory, QObject* parent)
    : QObject(parent),
      directory_(directory.isEmpty() ? defaultDirectory() : QDir::cleanPath(directory)),
      fileURL_(QDir(directory_).filePath(fileName)) {
    ensureFolder();
    const QFileInfo info(fileURL_);
    // A dangling link does not count as existing, but something does hold the name; it goes on to
    // the failed read below and is set aside before the first save.
    if (!info.exists() && !info.isSymLink()) return;  // a first launch: the first change creates it
    // Stamped before reading: if the file is replaced in between, the stamp is the older one and
    // the next change rereads. The other way round, the replacement would go unnoticed.
    knownStamp_ = stampOf(fileURL_);
    std::optional<PersistedLibraryState> decoded = readLibrary(fileURL_);
    if (decoded) {
        state_ = std::move(*decoded);
    } else {
        // Start empty, as if there were no file, but keep what is there out of the first save's way.
        mustSetAside_ = true;
    }
}

void FavoritesAndPresetsStore::ensureFolder() const {
    const QDir dir(directory_);
    if (dir.exists()) return;
    // mkdir makes one level only, so the parents have to exist first.
    QDir().mkpath(QFileInfo(directory_).absolutePath());
    // Private to the user (mode 0700); a failure shows up as a failed save.
    QDir().mkdir(directory_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Brings state_ up to date with the file. The caller holds the mutex and the file lock.
void FavoritesAndPresetsStore::refreshLocked() {
    const std::optional<FileStamp> stamp = stampOf(fileURL_);
    // Unchanged since this store read or wrote it; or gone, when what is in memory is all there is.
    if (!stamp || stamp == knownStamp_) return;
    // Recorded even if the read below fails, so the same unreadable file is not read again at each
    // change.
    knownStamp_ = stamp;
    std::optional<PersistedLibraryState> decoded = readLibrary(fileURL_);
    if (!decoded) {
        // Another program left a file that cannot be read: it is set aside before this store
        // writes. Anything else in its place (a folder) is left alone, and the write says why.
        if (QFileInfo(fileURL_).isFile()) mustSetAside_ = true;
        return;
    }
    // A readable file has taken the place of any unreadable one seen earlier, so nothing needs to
    // be moved away now.
    mustSetAside_ = false;
    state_ = std::move(*decoded);
    // The state just read lacks the changes that never reached the disk, so they are applied again
    // in their original order.
    for (const Change& change : unsaved_)
        change(state_);
}

FavoritesAndPresetsStore::SaveOutcome FavoritesAndPresetsStore::update(const Change& change) {
    return updateDeciding([&change](const PersistedLibraryState&) { return change; });
}

// Called with the mutex held. The file lock lives until the return, so reading, deciding and
// writing are one step for other stores that take the same lock. `decide` runs after the refresh
// and once per call.
FavoritesAndPresetsStore::SaveOutcome FavoritesAndPresetsStore::updateDeciding(
    const std::function<Change(const PersistedLibraryState&)>& decide) {
    ensureFolder();
    const LibraryFileLock fileLock(fileURL_);
    refreshLocked();
    const Change change = decide(state_);
    change(state_);
    // Queued before the write, so a failed write leaves it waiting. A successful one has put the
    // whole state on disk, including earlier leftovers, and the queue can be emptied.
    unsaved_.push_back(change);
    SaveOutcome outcome = writeLocked();
    if (!outcome.error) unsaved_.clear();
    return outcome;
}

// Writes state_ as a whole, first moving an unreadable file away if one is there. Needs the mutex
// and the file lock. On failure the change stays in memory and in unsaved_.
FavoritesAndPresetsStore::SaveOutcome FavoritesAndPresetsStore::writeLocked() {
    SaveOutcome outcome;
    if (mustSetAside_) {
        const QString target = freeSetAsideName(fileURL_);
        if (!QFile::rename(fileURL_, target)) {
            // Writing now would replace the only copy of the user's marks: refuse until it can be moved.
            outcome.error = QStringLiteral(
                                "The library file \"%1\" could not be read and could not be set aside; "
                                "changes are kept until the program ends.")
                                .arg(fileURL_);
            lastSaveError_ = outcome.error;
            return outcome;
        }
        // Cleared as soon as the rename succeeds: if the write below fails, the next attempt must
        // not try to move a file that is already gone.
        mustSetAside_ = false;
        setAsideFile_ = target;
        outcome.setAside = target;
    }
    try {
        KestAtomicFile::write(fileURL_, state_.encoded());
    } catch (const KestAtomicFileError& error) {
        outcome.error =
            QStringLiteral("The library file \"%1\" could not be written: %2").arg(fileURL_, error.reason());
    }
    // Taken while the file lock is still held, so the store recognises its own write and does not
    // reread it at the next change.
    if (!outcome.error) knownStamp_ = stampOf(fileURL_);
    lastSaveError_ = outcome.error;
    return outcome;
}

// Both signals can come from one save, when the old file was moved but the new one could not be
// written. Callers release the mutex first, so a slot that calls back into the store does not find
// it held.
void FavoritesAndPresetsStore::report(const SaveOutcome& outcome) {
    if (outcome.setAside) Q_EMIT unreadableFileSetAside(*outcome.setAside);
    if (outcome.error) Q_EMIT saveFailed(*outcome.error);
}

// Answers from memory; what another window wrote shows up after this store's next change.
bool FavoritesAndPresetsStore::isFavorite(const QString& path) const {
    const QString key = pathKey(path);
    QMutexLocker locker(&lock_);
    return state_.favoritePaths.contains(key);
}

// Returns the new state of the mark, even when saving it failed.
bool FavoritesAndPresetsStore::toggleFavorite(const QString& path) {
    const QString key = pathKey(path);
    QMutexLocker locker(&lock_);
    bool nowFavorite = false;
    // Judged on the file as it is now, which another window may have changed.
    const SaveOutcome outcome = updateDeciding([&](const PersistedLibraryState& state) -> Change {
        nowFavorite = !state.favoritePaths.contains(key);
        if (nowFavorite) {
            // Sets the mark rather than flipping it: run again on a file where another window
            // already added the path, it leaves the favourite in place. The key is copied in, as
            // the change may outlive this call in unsaved_.
            return [key](PersistedLibraryState& s) {
                if (!s.favoritePaths.contains(key)) s.favoritePaths.append(key);
            };
        }
        // The first occurrence only, as a hand-made file may list it twice.
        return [key](PersistedLibraryState& s) { s.favoritePaths.removeOne(key); };
    });
    locker.unlock();
    report(outcome);
    return nowFavorite;
}

QSet<QString> FavoritesAndPresetsStore::allFavoritePaths() const {
    QMutexLocker locker(&lock_);
    return QSet<QString>(state_.favoritePaths.begin(), state_.favoritePaths.end());
}

int FavoritesAndPresetsStore::rating(const QString& path) const {
    const QString key = pathKey(path);
    QMutexLocker locker(&lock_);
    return clampedToInt(state_.ratings.value(key, 0));
}

// Ratings are held to 0 to 5, so 7 is stored as 5. Zero, or anything below it, removes the entry,
// and rating() reads a missing entry as 0.
void FavoritesAndPresetsStore::setRating(int rating, const QString& path) {
    const QString key = pathKey(path);
    const int clamped = std::clamp(rating, 0, 5);
    QMutexLocker locker(&lock_);
    const SaveOutcome outcome = update([key, clamped](PersistedLibraryState& s) {
        if (clamped == 0) {
            s.ratings.remove(key);
        } else {
            s.ratings.insert(key, clamped);
        }
    });
    locker.unlock();
    report(outcome);
}

QHash<QString, int> FavoritesAndPresetsStore::allRatings() const {
    QMutexLocker locker(&lock_);
    QHash<QString, int> ratings;
    ratings.reserve(state_.ratings.size());
    for (auto it = state_.ratings.begin(); it != state_.ratings.end(); ++it)
        ratings.insert(it.key(), clampedToInt(it.value()));
    return ratings;
}

PhotoColorLabel FavoritesAndPresetsStore::colorLabel(const QString& path) const {
    const QString key = pathKey(path);
    QMutexLocker locker(&lock_);
    return state_.colorLabels.value(key, PhotoColorLabel::none);
}

void FavoritesAndPresetsStore::setColorLabel(PhotoColorLabel label, const QString& path) {
    const QString key = pathKey(path);
    QMutexLocker locker(&lock_);
    const SaveOutcome outcome = update([key, label](PersistedLibraryState& s) {
        // No label is stored as no entry, which colorLabel() reads back as none.
        if (label == PhotoColorLabel::none) {
            s.colorLabels.remove(key);
        } else {
            s.colorLabels.insert(key, label);
        }
    });
    locker.unlock();
    report(outcome);
}

// Carries marks from old paths to new ones, given as pairs of old and new. Pairs whose two paths
// have the same key are dropped, and nothing is written if none remain.
void FavoritesAndPresetsStore::moveMarks(const QList<QPair<QString, QString>>& moves) {
    QList<QPair<QString, QString>> keys;
    for (const auto& move : moves) {
        const QString from = pathKey(move.first), to = pathKey(move.second);
        if (from != to) keys.append({from, to});
    }
    if (keys.isEmpty()) return;
    QMutexLocker locker(&lock_);
    // On what the file holds now (another window may have written it), as every change is.
    const SaveOutcome outcome = update([&](PersistedLibraryState& s) {
        // Every old path's marks are read before any is written, so a chain or a swap of names moves each once.
        struct Marks {
            std::optional<qint64> rating;
            std::optional<PhotoColorLabel> label;
            qsizetype favoriteAt = -1;
        };
        QList<Marks> taken;
        // For a swap of a (rated 3) and b (rated 5), this collects 3 and 5, the next loop clears
        // both paths, and the last one gives b the 3 and a the 5.
        for (const auto& [from, to] : keys) {
            Marks marks;
            if (const auto it = s.ratings.constFind(from); it != s.ratings.constEnd()) marks.rating = *it;
            if (const auto it = s.colorLabels.constFind(from); it != s.colorLabels.constEnd()) marks.label = *it;
            marks.favoriteAt = s.favoritePaths.indexOf(from);
            taken.append(marks);
        }
        for (const auto& [from, to] : keys) {
            s.ratings.remove(from);
            s.colorLabels.remove(from);
            // The new path's former marks go too, so a photo does not inherit those of a file that
            // had its name before.
            s.ratings.remove(to);
            s.colorLabels.remove(to);
        }
        // The favourites list is rebuilt: a moved favourite takes its new name at its old place.
        QHash<QString, QString> renamedFavorites;
        // Both names of each pair. A listed path found here but not in renamedFavorites is left
        // out of the new list. Moving a to b in [a, x, b] gives [b, x]: a turns into b in first
        // place, and the old b is dropped.
        QSet<QString> losing;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            losing.insert(keys.at(i).first);
            losing.insert(keys.at(i).second);
            if (taken.at(i).favoriteAt >= 0) renamedFavorites.insert(keys.at(i).first, keys.at(i).second);
        }
        QStringList favorites;
        for (const QString& path : s.favoritePaths) {
            if (const auto it = renamedFavorites.constFind(path); it != renamedFavorites.constEnd()) {
                // Two favourites moved to one name, or a path listed twice, still give a single
                // entry.
                if (!favorites.contains(*it)) favorites.append(*it);
            } else if (!losing.contains(path)) {
                favorites.append(path);
            }
        }
        s.favoritePaths = favorites;
        // Written in pair order, so if two pairs share a new path, the later one's rating and
        // label win where it has them.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString& to = keys.at(i).second;
            if (taken.at(i).rating) s.ratings.insert(to, *taken.at(i).rating);
            if (taken.at(i).label) s.colorLabels.insert(to, *taken.at(i).label);
        }
    });
    locker.unlock();
    report(outcome);
}

QHash<QString, PhotoColorLabel> FavoritesAndPresetsStore::allColorLabels() const {
    QMutexLocker locker(&lock_);
    return state_.colorLabels;
}

QList<CustomEditPreset> FavoritesAndPresetsStore::customPresets() const {
    QMutexLocker locker(&lock_);
    return state_.customPresets;
}

// Stores the adjustments without rotation, straightening, flips or crop. The preset is returned
// even if saving fails, and a blank name becomes "Preset".
CustomEditPreset FavoritesAndPresetsStore::savePreset(const QString& name, const EditAdjustments& adjustments) {
    const QString trimmedName = name.trimmed();
    CustomEditPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = trimmedName.isEmpty() ? QStringLiteral("Preset") : trimmedName;
    preset.adjustments = adjustments;
    preset.adjustments.quarterTurns = 0;
    preset.adjustments.straightenDegrees = 0;
    preset.adjustments.flipHorizontal = false;
    preset.adjustments.flipVertical = false;
    preset.adjustments.cropRect = NormalizedCropRect::full;

    QMutexLocker locker(&lock_);
    const SaveOutcome outcome = update([preset](PersistedLibraryState& s) {
        // The id was made outside this function, so running the change again finds a preset that
        // is already stored and does not add it twice.
        const bool stored = std::any_of(s.customPresets.begin(), s.customPresets.end(),
                                        [&](const CustomEditPreset& p) { return p.id == preset.id; });
        if (!stored) s.customPresets.prepend(preset);
        // New presets go in front, so the cut takes the ones at the far end, the earliest added.
        if (s.customPresets.size() > maximumPresetCount) s.customPresets.resize(maximumPresetCount);
    });
    locker.unlock();
    report(outcome);
    return preset;
}

// An unknown id removes nothing, though the file is still written.
void FavoritesAndPresetsStore::deletePreset(const QUuid& id) {
    QMutexLocker locker(&lock_);
    const SaveOutcome outcome = update([id](PersistedLibraryState& s) {
        s.customPresets.removeIf([&](const CustomEditPreset& preset) { return preset.id == id; });
    });
    locker.unlock();
    report(outcome);
}

// The outcome of the latest write attempt: none before the first and again after a success.
std::optional<QString> FavoritesAndPresetsStore::lastSaveError() const {
    QMutexLocker locker(&lock_);
    return lastSaveError_;
}

// Where the latest unreadable file was moved to; later successful saves do not clear it.
std::optional<QString> FavoritesAndPresetsStore::setAsideFile() const {
    QMutexLocker locker(&lock_);
    return setAsideFile_;
}
