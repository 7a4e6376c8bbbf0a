#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"

#include "KestKit/Utilities/KestAtomicFile.h"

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

int clampedToInt(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A name beside the library file that nothing holds yet.
QString freeSetAsideName(const QString& file) {
    const QString base = file + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n) {
        candidate = base + QLatin1Char('-') + QString::number(n);
    }
    return candidate;
}

}  // namespace

QString FavoritesAndPresetsStore::defaultDirectory() {
    QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (support.isEmpty()) support = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(support + QStringLiteral("/Lensmere"));
}

QString FavoritesAndPresetsStore::pathKey(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

FavoritesAndPresetsStore::FavoritesAndPresetsStore(const QString& directory, QObject* parent)
    : QObject(parent),
      directory_(directory.isEmpty() ? defaultDirectory() : QDir::cleanPath(directory)),
      fileURL_(QDir(directory_).filePath(fileName)) {
    ensureFolder();
    const QFileInfo info(fileURL_);
    if (!info.exists() && !info.isSymLink()) return;  // a first launch: the first change creates it
    QFile file(fileURL_);
    std::optional<PersistedLibraryState> decoded;
    if (info.isFile() && info.size() <= maximumFileBytes && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) decoded = PersistedLibraryState::decode(bytes);
    }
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
    QDir().mkpath(QFileInfo(directory_).absolutePath());
    // Private to the user (mode 0700); a failure shows up as a failed save.
    QDir().mkdir(directory_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

FavoritesAndPresetsStore::SaveOutcome FavoritesAndPresetsStore::saveLocked() {
    SaveOutcome outcome;
    ensureFolder();
    if (mustSetAside_) {
        const QString target = freeSetAsideName(fileURL_);
        if (!QFile::rename(fileURL_, target)) {
            // Writing now would replace the only copy of the user's marks: refuse until it can be moved.
            outcome.error = QStringLiteral("The library file \"%1\" could not be read and could not be set aside; "
                                           "changes are kept until the program ends.")
                                .arg(fileURL_);
            lastSaveError_ = outcome.error;
            return outcome;
        }
        mustSetAside_ = false;
        setAsideFile_ = target;
        outcome.setAside = target;
    }
    try {
        KestAtomicFile::write(fileURL_, state_.encoded());
    } catch (const KestAtomicFileError& error) {
        outcome.error = QStringLiteral("The library file \"%1\" could not be written: %2").arg(fileURL_, error.reason());
    }
    lastSaveError_ = outcome.error;
    return outcome;
}

void FavoritesAndPresetsStore::report(const SaveOutcome& outcome) {
    if (outcome.setAside) Q_EMIT unreadableFileSetAside(*outcome.setAside);
    if (outcome.error) Q_EMIT saveFailed(*outcome.error);
}

bool FavoritesAndPresetsStore::isFavorite(const QString& path) const {
    const QString key = pathKey(path);
    QMutexLocker locker(&lock_);
    return state_.favoritePaths.contains(key);
}

bool FavoritesAndPresetsStore::toggleFavorite(const QString& path) {
    const QString key = pathKey(path);
    QMutexLocker locker(&lock_);
    bool nowFavorite = false;
    if (state_.favoritePaths.contains(key)) {
        state_.favoritePaths.removeOne(key);  // the first occurrence only, as a hand-made file may list it twice
    } else {
        state_.favoritePaths.append(key);
        nowFavorite = true;
    }
    const SaveOutcome outcome = saveLocked();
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

void FavoritesAndPresetsStore::setRating(int rating, const QString& path) {
    const QString key = pathKey(path);
    const int clamped = std::clamp(rating, 0, 5);
    QMutexLocker locker(&lock_);
    if (clamped == 0) {
        state_.ratings.remove(key);
    } else {
        state_.ratings.insert(key, clamped);
    }
    const SaveOutcome outcome = saveLocked();
    locker.unlock();
    report(outcome);
}

QHash<QString, int> FavoritesAndPresetsStore::allRatings() const {
    QMutexLocker locker(&lock_);
    QHash<QString, int> ratings;
    ratings.reserve(state_.ratings.size());
    for (auto it = state_.ratings.begin(); it != state_.ratings.end(); ++it) ratings.insert(it.key(), clampedToInt(it.value()));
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
    if (label == PhotoColorLabel::none) {
        state_.colorLabels.remove(key);
    } else {
        state_.colorLabels.insert(key, label);
    }
    const SaveOutcome outcome = saveLocked();
    locker.unlock();
    report(outcome);
}

void FavoritesAndPresetsStore::moveMarks(const QList<QPair<QString, QString>>& moves) {
    QList<QPair<QString, QString>> keys;
    for (const auto& move : moves) {
        const QString from = pathKey(move.first), to = pathKey(move.second);
        if (from != to) keys.append({from, to});
    }
    if (keys.isEmpty()) return;
    QMutexLocker locker(&lock_);
    // Every old path's marks are read before any is written, so a chain or a swap of names moves each once.
    struct Marks {
        std::optional<qint64> rating;
        std::optional<PhotoColorLabel> label;
        qsizetype favoriteAt = -1;
    };
    QList<Marks> taken;
    for (const auto& [from, to] : keys) {
        Marks marks;
        if (const auto it = state_.ratings.constFind(from); it != state_.ratings.constEnd()) marks.rating = *it;
        if (const auto it = state_.colorLabels.constFind(from); it != state_.colorLabels.constEnd()) marks.label = *it;
        marks.favoriteAt = state_.favoritePaths.indexOf(from);
        taken.append(marks);
    }
    for (const auto& [from, to] : keys) {
        state_.ratings.remove(from);
        state_.colorLabels.remove(from);
        state_.ratings.remove(to);
        state_.colorLabels.remove(to);
    }
    // The favourites list is rebuilt: a moved favourite takes its new name at its old place.
    QHash<QString, QString> renamedFavorites;
    QSet<QString> losing;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        losing.insert(keys.at(i).first);
        losing.insert(keys.at(i).second);
        if (taken.at(i).favoriteAt >= 0) renamedFavorites.insert(keys.at(i).first, keys.at(i).second);
    }
    QStringList favorites;
    for (const QString& path : state_.favoritePaths) {
        if (const auto it = renamedFavorites.constFind(path); it != renamedFavorites.constEnd()) {
            if (!favorites.contains(*it)) favorites.append(*it);
        } else if (!losing.contains(path)) {
            favorites.append(path);
        }
    }
    state_.favoritePaths = favorites;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString& to = keys.at(i).second;
        if (taken.at(i).rating) state_.ratings.insert(to, *taken.at(i).rating);
        if (taken.at(i).label) state_.colorLabels.insert(to, *taken.at(i).label);
    }
    const SaveOutcome outcome = saveLocked();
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
    state_.customPresets.prepend(preset);
    if (state_.customPresets.size() > maximumPresetCount) state_.customPresets.resize(maximumPresetCount);
    const SaveOutcome outcome = saveLocked();
    locker.unlock();
    report(outcome);
    return preset;
}

void FavoritesAndPresetsStore::deletePreset(const QUuid& id) {
    QMutexLocker locker(&lock_);
    state_.customPresets.removeIf([&](const CustomEditPreset& preset) { return preset.id == id; });
    const SaveOutcome outcome = saveLocked();
    locker.unlock();
    report(outcome);
}

std::optional<QString> FavoritesAndPresetsStore::lastSaveError() const {
    QMutexLocker locker(&lock_);
    return lastSaveError_;
}

std::optional<QString> FavoritesAndPresetsStore::setAsideFile() const {
    QMutexLocker locker(&lock_);
    return setAsideFile_;
}
