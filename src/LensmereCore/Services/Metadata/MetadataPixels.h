#pragma once
// What the metadata service needs from the decoders and encoders: whether a file decodes (and its
// depth, orientation and frame count), the HEIF metadata items that only libheif finds, and the
// re-encoding of a file from its upright pixels.
//
// It is a seam of its own so that reading and losslessly stripping metadata link without the
// pixel engines: LensmereCore implements it over KestImageSource, FolderBrowserService and
// ImageFileEncoder; the command line's thin front end implements it by loading its pixel module
// on first use. Threading: as the service. Failure: none of these throw, except in the front end,
// where a missing pixel module is a KestError that names it.
#include "LensmereCore/Models/ImageExportFormat.h"
#include "LensmereCore/Services/Metadata/ImageRawProperties.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace MetadataPixels {

// The decoder chain's facts about a file it opens, shaped like the image source they come from.
struct SourceProperties {
    int bitsPerComponent = 8;
    std::optional<int> orientation;
};
class Source {
public:
    Source(SourceProperties properties, int imageCount) : properties_(properties), imageCount_(imageCount) {}
    const SourceProperties& properties() const { return properties_; }
    int imageCount() const { return imageCount_; }

private:
    SourceProperties properties_;
    int imageCount_;
};

// None when no decoder opens the file.
std::optional<Source> open(const QString& path);

// Fills the empty Exif and XMP of `properties` from the file's HEIF metadata items, where it has them.
void readHeifBlocks(const QString& path, ImageRawProperties& properties);

struct Reencoded {
    bool decoded = false;             // false: the file's pixels could not be read
    std::optional<QByteArray> bytes;  // none: decoded, but not encoded
};
// The file's upright pixels encoded anew as `format`, carrying `metadata`'s blocks when given.
Reencoded reencodeUpright(const QString& path, ImageExportFormat format, double quality,
                          const ImageRawProperties* metadata);

}  // namespace MetadataPixels
