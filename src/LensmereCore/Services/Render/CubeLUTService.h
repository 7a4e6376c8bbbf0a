#pragma once
// 3D colour lookup tables from ".cube" text files: the parser, a small cache of parsed tables keyed
// by standardized path, and applying a table to an image with a strength between 0 and 1.
//
// Ownership: the service owns its cache; tables are values (their data is implicitly shared, so a
// copy costs nothing). Threading: every operation is safe from any thread. The cache is read and
// written only under the service's lock, which is never held while a file is read or parsed: two
// threads that miss on the same path both parse it and the later store wins, which is harmless.
// Failure: `loadCubeLUT` and `parse` throw `CubeLUTError` (a failed load leaves the cache as it was);
// `apply` never fails and returns its input image when it has nothing to do.
//
// Bounds on outside input: a table has 2…65 entries per axis, the parser never keeps more than
// 65³ entries whatever the file holds, and files larger than `kCubeLUTMaxFileBytes` are refused as
// unreadable before they are read.
#include "LensmereCore/Services/Render/CubeLUTError.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <mutex>

inline constexpr int kCubeLUTMinimumDimension = 2;
inline constexpr int kCubeLUTMaximumDimension = 65;
// Far above any real table (a 65³ table is about 8 MB of text), far below what would hurt (the
// text is held twice while it is decoded).
inline constexpr qint64 kCubeLUTMaxFileBytes = qint64(64) << 20;
// The cache is emptied entirely when a new table arrives and it already holds more than this many.
inline constexpr int kCubeLUTCacheClearThreshold = 15;

struct ParsedCubeLUT {
    QString title;      // the file's TITLE, else its file name without the extension
    int dimension = 0;  // entries per axis, 2…65
    // dimension³ entries in the file's order (red fastest, then green, then blue), each four floats
    // in machine byte order: red, green, blue in 0…1, then 1.0.
    QByteArray cubeData;

    friend bool operator==(const ParsedCubeLUT&, const ParsedCubeLUT&) = default;
};

class CubeLUTService final {
public:
    CubeLUTService() = default;
    CubeLUTService(const CubeLUTService&) = delete;
    CubeLUTService& operator=(const CubeLUTService&) = delete;

    // The table in the file at `path`, from the cache when that path (standardized: absolute,
    // "." and ".." removed) was loaded before — the file is then not read again, even if it changed.
    // Throws `unreadableFile` for a file that cannot be read or is not UTF-8, or what `parse` throws.
    ParsedCubeLUT loadCubeLUT(const QString& path) const;

    // Parses the text of a ".cube" file; `fallbackTitle` names the table when it has no TITLE.
    // Numbers are read the same way under every locale.
    static ParsedCubeLUT parse(const QString& cubeText, const QString& fallbackTitle);

    // The image with the table applied (trilinear interpolation in sRGB) and mixed with the input
    // by `intensity`, limited to 0…1. At 0.001 or below, or for a table that is not well formed,
    // returns `image` itself.
    QImage apply(const ParsedCubeLUT& table, double intensity, const QImage& image) const;

    // How many tables the cache holds (for the cache's own tests).
    int cachedTableCount() const;

private:
    mutable std::mutex lock_;
    mutable QHash<QString, ParsedCubeLUT> cache_;
};
