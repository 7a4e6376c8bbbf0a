#pragma once
// Decides which files are images, lists the images beside an opened file or inside an opened
// folder, sorts such a list, reads one image's file and pixel facts, and decodes images upright.
//
// Ownership: the service holds nothing; create it once and keep it. Paths are QStrings; a
// "standardized" path is the cleaned absolute path (dot segments removed, symbolic links kept).
// Threading: no state and no locks; every operation may run on any thread, concurrently.
// Failure: nothing throws. A folder that cannot be read lists as empty, an unreadable file has no
// document information and decodes to a null QImage, unreadable dates and sizes sort as the
// distant past and 0.
#include "KestKit/Utilities/KestPaths.h"
#include "LensmereCore/Models/FolderSortOrder.h"
#include "LensmereCore/Models/ImageDocumentInfo.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

// The English caption; the interface shows the string table's caption for the current language.
QString englishDisplayName(FolderSortOrder order);

class FolderBrowserService final {
public:
    struct SiblingImages {
        QStringList images;     // standardized paths, in file-name order
        int selectedIndex = 0;  // the opened file's position; 0 for a folder or an empty list
    };

    FolderBrowserService() = default;

    // The 33 lower-case extensions always treated as images, in their defined order.
    static const QStringList& supportedExtensions();

    // Looks at the name only: the extension (in lower case) is one of `supportedExtensions`, or
    // shared-mime-info knows it as an image type. The file is neither opened nor checked.
    bool isSupportedImage(const QString& path) const;

    // The images of the folder `path` names, or of the folder holding the file `path` names (a
    // path that does not exist counts as a file). Hidden entries are skipped (Linux has no
    // packages to skip); with subfolders the walk, which never follows symbolic links to folders,
    // stops after 12,000 entries, folders included. Regular files only; a symbolic link to a
    // regular file is listed, as a file manager shows it.
    SiblingImages siblingImages(const QString& path, bool includeSubfolders) const;

    // A stable sort of `images` (returned unchanged, reordered); ties fall back to file-name
    // order, except under nameDesc, which compares names alone. `ratings` is keyed by
    // standardized path; a missing entry counts as 0.
    QStringList sortImages(const QStringList& images, FolderSortOrder order, const QHash<QString, int>& ratings) const;

    // None when the file cannot be opened as an image. The size held is the upright one.
    std::optional<ImageDocumentInfo> readDocumentInfo(const QString& path) const;

    // Frame 0 upright, decoded from `path` exactly as given. With a maximum, a thumbnail whose
    // longer side is at most that many pixels; without one, the whole image. Null on failure;
    // `KestImageLoader::load` tells why.
    QImage loadOrientedImage(const QString& path, std::optional<int> maxPixelSize) const;

    // The cleaned absolute form of `path` under which the system keys image files.
    static QString standardizedPath(const QString& path) { return KestPaths::standardizedPath(path); }
};
