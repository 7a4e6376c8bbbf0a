#pragma once
// What the contact sheets, strips, albums and renames share: the path pieces they name files by,
// the canvas they draw on and the decode window that bounds their memory. Internal to the family.
// Threading: pure functions, safe from any thread.
#include "KestKit/Utilities/KestCancelToken.h"
#include "KestKit/Utilities/KestParallel.h"
#include "KestKit/Utilities/KestPaths.h"
#include "LensmereCore/Services/Creative/CreativeOutputsError.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <algorithm>
#include <climits>

namespace CreativeSupport {

// The last path component and the folder part of a cleaned path (the kit's path rules).
using KestPaths::folderOf;
inline QString lastComponent(const QString& path) {
    return KestPaths::lastPathComponent(path);
}

inline QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A transparent-capable canvas, or a null image when a side is out of range.
inline QImage newCanvas(qint64 width, qint64 height) {
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX) return {};
    return QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888_Premultiplied);
}

// Decoded pixels of a file kept in flight, per call, when the sizes are not known ahead.
inline constexpr qint64 kDecodeBudgetBytes = qint64(512) << 20;

// How many files may be decoded ahead when each holds `bytesPerItem`.
inline int windowForBytes(qint64 bytesPerItem) {
    const qint64 perItem = std::max<qint64>(bytesPerItem, 1);
    const qint64 window = kDecodeBudgetBytes / perItem;
    return static_cast<int>(std::clamp<qint64>(window, 1, KestParallel::defaultWindow()));
}

// Per-file work on the background pool, consumed in list order; a cancelled token ends the call
// with the cancelled error.
template <typename Work, typename Consume>
void mapFilesInOrder(int total, int window, const Work& work, const Consume& consume, const KestCancelToken& token) {
    if (KestParallel::orderedMap(KestParallel::Pool::background, total, window, work, consume, token) ==
        KestParallel::Status::cancelled)
        throw CreativeOutputsError::cancelled();
}

}  // namespace CreativeSupport
