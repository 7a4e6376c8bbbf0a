#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include "KestImageCore/Decode/KestImageLoader.h"

#include <sys/stat.h>
#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The recursive walk stops here, counted before any filtering, so a huge tree cannot stall opening.
constexpr qsizetype kWalkLimit = 12000;

const QSet<QString>& supportedExtensionSet() {
    static const QSet<QString> set(FolderBrowserService::supportedExtensions().cbegin(),
                                   FolderBrowserService::supportedExtensions().cend());
    return set;
}

using KestPaths::lastPathComponent;

// File-name order as a file manager shows it: case-insensitive, digit runs by numeric value.
// Qt's collator ignores numeric mode under the C locale (it compares code points there), so the
// C and POSIX locales, common on servers and in containers, collate as English instead.
// A collator must not be shared between threads, so every sort makes its own.
QCollator makeNameCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Collation keys of the last path components, so a sort compares each name without re-collating.
std::vector<QCollatorSortKey> nameKeys(const QStringList& paths) {
    const QCollator collator = makeNameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths)
        keys.push_back(collator.sortKey(lastPathComponent(path)));
    return keys;
}

// Indices of `paths` in name order, equal names in the given order.
std::vector<qsizetype> nameOrder(const QStringList& paths, bool descending = false) {
    const std::vector<QCollatorSortKey> keys = nameKeys(paths);
    std::vector<qsizetype> order(static_cast<size_t>(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i)
        order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int comparison = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
        return descending ? comparison > 0 : comparison < 0;
    });
    return order;
}

struct FileTime {
    qint64 seconds = std::numeric_limits<qint64>::min();  // the distant past when unreadable
    qint64 nanoseconds = 0;
    auto operator<=>(const FileTime&) const = default;
};

// Read straight from stat: nanosecond precision, so files written within one millisecond still
// order by time rather than by name.
FileTime modificationTime(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {static_cast<qint64>(info.st_mtim.tv_sec), static_cast<qint64>(info.st_mtim.tv_nsec)};
}

qint64 fileSize(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<qint64>(info.st_size);
}

// Sorts by a key read once per file (higher first when `descending`), ties in ascending name
// order, remaining ties in the given order.
template <typename Key>
QStringList sortByKey(const QStringList& images, const std::vector<Key>& keys, bool descending) {
    const std::vector<QCollatorSortKey> names = nameKeys(images);
    std::vector<size_t> order(static_cast<size_t>(images.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (keys[a] != keys[b]) return descending ? keys[b] < keys[a] : keys[a] < keys[b];
        return names[a].compare(names[b]) < 0;
    });
    QStringList sorted;
    sorted.reserve(images.size());
    for (size_t i : order)
        sorted.append(images[static_cast<qsizetype>(i)]);
    return sorted;
}

}  // namespace

QString englishDisplayName(FolderSortOrder order) {
    switch (order) {
        case FolderSortOrder::nameAsc:
            return QStringLiteral("Name (A–Z)");
        case FolderSortOrder::nameDesc:
            return QStringLiteral("Name (Z–A)");
        case FolderSortOrder::dateNewest:
            return QStringLiteral("Newest First");
        case FolderSortOrder::dateOldest:
            return QStringLiteral("Oldest First");
        case FolderSortOrder::sizeLargest:
            return QStringLiteral("Largest Size");
        case FolderSortOrder::sizeSmallest:
            return QStringLiteral("Smallest Size");
        case FolderSortOrder::ratingHighest:
            return QStringLiteral("Highest Rating ★");
    }
    return {};
}

const QStringList& FolderBrowserService::supportedExtensions() {
    static const QStringList extensions{"jpg", "jpeg", "jpe",  "png", "heic", "heif", "webp", "avif", "jxl",
                                        "gif", "tif",  "tiff", "bmp", "ico",  "icns", "psd",  "exr",  "jp2",
                                        "svg", "dng",  "cr2",  "cr3", "nef",  "arw",  "orf",  "rw2",  "raf",
                                        "srw", "pef",  "iiq",  "3fr", "x3f",  "rwl"};
    return extensions;
}

bool FolderBrowserService::isSupportedImage(const QString& path) const {
    const QString extension = QFileInfo(lastPathComponent(path)).suffix().toLower();
    if (extension.isEmpty()) return false;
    if (supportedExtensionSet().contains(extension)) return true;
    // Ask about the bare extension so that whole-name globs ("Makefile", "*.tar.gz") play no part;
    // an extension shared-mime-info does not know comes back as the default type.
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return false;
    if (type.name().startsWith(QLatin1String("image/"))) return true;
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.cbegin(), ancestors.cend(),
                       [](const QString& ancestor) { return ancestor.startsWith(QLatin1String("image/")); });
}

namespace {

Q_LOGGING_CATEGORY(lcFolderListing, "lensmere.library.listing", QtWarningMsg)

// A listed name whose bytes are no valid UTF-8 reads with U+FFFD in their place, and as text it
// names another file or none: such an entry is left out (and logged), so it is never opened as
// its look-alike. The look-alike itself, when it exists, is listed once.
bool faithfulEntry(const QFileInfo& entry, QSet<QString>& lookAlikes) {
    const QString path = entry.filePath();
    if (!path.contains(QChar::ReplacementCharacter)) return true;
    struct stat status {};
    const bool exists = ::lstat(QFile::encodeName(path).constData(), &status) == 0;
    if (exists && !lookAlikes.contains(path)) {
        lookAlikes.insert(path);
        return true;
    }
    qCWarning(lcFolderListing) << "skipped an entry whose name is not valid UTF-8, shown as" << path;
    return false;
}

}  // namespace

FolderBrowserService::SiblingImages FolderBrowserService::siblingImages(const QString& path,
                                                                        bool includeSubfolders) const {
    const QString standardized = standardizedPath(path);
    const QFileInfo opened(standardized);
    const bool isFolder = opened.isDir();
    const QString folder = isFolder ? standardized : opened.path();

    // Without QDir::Hidden, hidden entries are neither listed nor descended into; System keeps
    // special files and dangling links in the count, as the walk yields them.
    const QDir::Filters filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    QFileInfoList collected;
    if (includeSubfolders) {
        // No FollowSymlinks: a link back up the tree would otherwise walk forever.
        QDirIterator walk(folder, filters, QDirIterator::Subdirectories);
        while (collected.size() < kWalkLimit && walk.hasNext())
            collected.append(walk.nextFileInfo());
    } else {
        collected = QDir(folder).entryInfoList(filters, QDir::NoSort);
    }

    QStringList images;
    QSet<QString> lookAlikes;
    for (const QFileInfo& entry : std::as_const(collected)) {
        if (entry.isFile() && isSupportedImage(entry.fileName()) && faithfulEntry(entry, lookAlikes))
            images.append(QDir::cleanPath(entry.filePath()));
    }
    QStringList sorted;
    sorted.reserve(images.size());
    for (qsizetype i : nameOrder(images))
        sorted.append(images[i]);

    if (isFolder) return {sorted, 0};
    const qsizetype index = sorted.indexOf(standardized);
    if (index >= 0) return {sorted, static_cast<int>(index)};
    // A hidden or vanished file is not among its folder's entries, but it is what was opened.
    if (isSupportedImage(standardized)) return {QStringList{standardized}, 0};
    return {sorted, 0};
}

QStringList FolderBrowserService::sortImages(const QStringList& images, FolderSortOrder order,
                                             const QHash<QString, int>& ratings) const {
    switch (order) {
        case FolderSortOrder::nameAsc:
        case FolderSortOrder::nameDesc: {
            QStringList sorted;
            sorted.reserve(images.size());
            for (qsizetype i : nameOrder(images, order == FolderSortOrder::nameDesc))
                sorted.append(images[i]);
            return sorted;
        }
        case FolderSortOrder::dateNewest:
        case FolderSortOrder::dateOldest: {
            std::vector<FileTime> dates;
            dates.reserve(static_cast<size_t>(images.size()));
            for (const QString& image : images)
                dates.push_back(modificationTime(image));
            return sortByKey(images, dates, order == FolderSortOrder::dateNewest);
        }
        case FolderSortOrder::sizeLargest:
        case FolderSortOrder::sizeSmallest: {
            std::vector<qint64> sizes;
            sizes.reserve(static_cast<size_t>(images.size()));
            for (const QString& image : images)
                sizes.push_back(fileSize(image));
            return sortByKey(images, sizes, order == FolderSortOrder::sizeLargest);
        }
        case FolderSortOrder::ratingHighest: {
            std::vector<int> values;
            values.reserve(static_cast<size_t>(images.size()));
            for (const QString& image : images)
                values.push_back(ratings.value(standardizedPath(image), 0));
            return sortByKey(images, values, true);
        }
    }
    return images;
}

std::optional<ImageDocumentInfo> FolderBrowserService::readDocumentInfo(const QString& path) const {
    const QString standardized = standardizedPath(path);
    const std::optional<KestImageSource> source = KestImageLoader::open(standardized);
    if (!source) return std::nullopt;
    const KestImageProperties& properties = source->properties();

    qint64 width = properties.pixelWidth;
    qint64 height = properties.pixelHeight;
    const int orientation = properties.orientation.value_or(1);
    if (orientation >= 5 && orientation <= 8)  // quarter-turned: record the upright size
        std::swap(width, height);

    // Size and date of the file the path leads to: a symbolic link reports its target, whose
    // pixels were read above, not the few bytes of the link itself.
    const QFileInfo file(standardized);
    qint64 size = 0;
    std::optional<QDateTime> modified;
    if (file.exists()) {
        size = file.size();
        const QDateTime date = file.lastModified();
        if (date.isValid()) modified = date;
    }

    // A resolution that is not a finite number within range is as good as none; converting it
    // would be undefined.
    std::optional<qint64> dpi;
    if (properties.dpiWidth && std::isfinite(*properties.dpiWidth) && std::fabs(*properties.dpiWidth) < 9.0e18)
        dpi = static_cast<qint64>(std::trunc(*properties.dpiWidth));

    const QString fileName = lastPathComponent(standardized);
    return ImageDocumentInfo{
        .url = standardized,
        .fileName = fileName,
        .fileExtension = QFileInfo(fileName).suffix().toUpper(),
        .fileSizeBytes = size,
        .pixelWidth = width,
        .pixelHeight = height,
        .colorModel = properties.colorModel,
        .colorProfile = properties.profileName,
        .dpi = dpi,
        .hasAlpha = properties.hasAlpha.value_or(false),
        .frameCount = source->imageCount(),
        .modifiedAt = modified,
    };
}

QImage FolderBrowserService::loadOrientedImage(const QString& path, std::optional<int> maxPixelSize) const {
    return KestImageLoader::load(path, {.maxPixelSize = maxPixelSize}).image;
}
