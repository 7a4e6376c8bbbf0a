#pragma once
// Reads, writes and strips the metadata of image files (Exif, TIFF, GPS, IPTC and the XMP that
// stands for IPTC fields), on exiv2.
//
// - `inspect` turns a file's metadata into an ExifMetadataReport: ordered display entries (English
//   texts) and the count of privacy-sensitive tags. `readRawProperties` hands the raw properties
//   to whoever carries metadata into another file (the export service).
// - `writeMetadata` and `stripMetadataInPlace` change a file in place. Where exiv2 writes the
//   format (JPEG, PNG, TIFF, WebP) only the metadata changes: pixels, frames, ICC profile and bit
//   depth stay as they are; a stripped file keeps its orientation tag alone, so it still shows
//   upright. HEIC, AVIF and JPEG XL (and GIF, for stripping) are re-encoded from the upright
//   pixels; a multi-frame file of those is refused, never flattened. Other formats are refused.
//   The new file is built as a hidden temporary file beside the target (".lensmere_meta_" or
//   ".lensmere_clean_", a UUID, the extension) and renamed over it; a symbolic link is followed
//   to the real file, whose mode is kept. Until that rename the target is untouched, and every
//   failure removes the temporary file.
//
// Ownership: no state; create one and keep it. Threading: every operation may run on any thread
// (exiv2 is started once, under a lock, by the constructor). Two writes to the same file at once
// are not guarded against; each works on its own temporary file.
// Failure: `inspect` never fails (an unreadable file gives ExifMetadataReport::empty) and
// `readRawProperties` gives none; the writers throw LensmereMetadataError, or a KestError with
// the file system's reason when the temporary file cannot be renamed into place; a strip whose
// new file cannot be written at all (a full disk) also keeps the file system's reason.
#include "LensmereCore/Models/EditableImageMetadata.h"
#include "LensmereCore/Models/ExifMetadataReport.h"
#include "LensmereCore/Services/Metadata/ImageRawProperties.h"
#include "LensmereCore/Services/Metadata/LensmereMetadataError.h"
#include "LensmereCore/Services/Metadata/MetadataReading.h"
#include "LensmereCore/Services/Metadata/MetadataStripping.h"

#include <QString>
#include <optional>

class ImageMetadataService final {
public:
    ImageMetadataService();

    ExifMetadataReport inspect(const QString& path) const;
    // None when the file is no image (no decoder knows it).
    std::optional<ImageRawProperties> readRawProperties(const QString& path) const;

    void writeMetadata(const EditableImageMetadata& metadata, const QString& path) const;
    void stripMetadataInPlace(const QString& path) const;

    // The report of raw properties already read: what `inspect` makes of a file's properties.
    static ExifMetadataReport report(const ImageRawProperties& properties);
    // The decoders (MetadataPixels) as the plain reading takes them.
    static const MetadataReading::Pixels& readingPixels();

    // Temporary-file prefixes, in the target's own folder.
    static constexpr const char* kWriteTemporaryPrefix = ".lensmere_meta_";
    static constexpr const char* kStripTemporaryPrefix = MetadataStripping::kStripTemporaryPrefix;
    // Lossy quality of the re-encoding roads.
    static constexpr double kWriteReencodeQuality = 0.95;
    static constexpr double kStripReencodeQuality = 0.94;
};
