#pragma once
// Reading a file's metadata and making its report, without Qt: the rules of every row the metadata
// report shows (which tag, which fallback, how a value is written), the raw properties a file
// gives, and exiv2's values as text. ImageMetadataService wraps these for the Qt side (its
// ExifMetadataReport is this report in QStrings); the command-line program's thin front end prints
// them as they are. All texts are UTF-8.
// Threading: as the metadata service (exiv2 is started with ExivStart first). Failure: nothing here
// throws; a file that cannot be read gives none.
#include "LensmereCore/Services/Formats/ImageContainerSniffing.h"
#include "LensmereCore/Services/Metadata/ImageRawProperties.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace MetadataReading {

// The report of one image: summary fields, ordered display entries (English texts) and the count of
// privacy-sensitive tags.
struct Report {
    struct Entry {
        std::string group;  // "Camera", "EXIF", "Image", "GPS", "IPTC", "TIFF"
        std::string label;
        std::string value;
    };
    std::optional<std::string> cameraMake, cameraModel, lensModel;
    std::optional<std::string> captureDate;  // as stored in the file
    std::optional<std::string> focalLength, aperture, shutterSpeed, iso;
    std::optional<double> latitude;   // negative south of the equator
    std::optional<double> longitude;  // negative west of Greenwich
    std::optional<std::string> title, caption, author, copyright;
    std::vector<std::string> keywords;
    std::optional<std::int64_t> rating;  // 0…5
    std::int64_t sensitiveTagCount = 0;
    std::vector<Entry> entries;

    bool hasGPS() const { return latitude.has_value() && longitude.has_value(); }
};

Report report(const ImageRawProperties& properties);

// What the reading needs of the decoders (MetadataPixels): whether a file decodes, with its depth
// and orientation, and the HEIF metadata items only libheif finds. Paths are the file system's bytes.
struct PixelFacts {
    int bitsPerComponent = 8;
    std::optional<int> orientation;
    int imageCount = 1;
};
struct Pixels {
    std::function<std::optional<PixelFacts>(const std::string& path)> open;
    std::function<void(const std::string& path, ImageRawProperties& properties)> readHeifBlocks;
};

// None when the file is no image (no decoder knows it).
std::optional<ImageRawProperties> readRawProperties(const std::string& path, const Pixels& pixels);
// The metadata blocks of a file, as much as exiv2 can read (a block it cannot decode is dropped and
// the others kept). False when exiv2 does not know the file at all.
bool readBlocks(const std::string& path, ImageContainer container, ImageRawProperties& properties,
                const Pixels& pixels);

// An Exif ASCII datum as text (KestPlainText::decodeStoredText); none for another type.
std::optional<std::string> exifText(const Exiv2::ExifData& exif, const char* key);
// Component `index` of a numeric value as a double, exactly for rationals and integers; none for
// other types, a missing component, or a value that is not finite (a zero denominator).
std::optional<double> numberAt(const Exiv2::Value& value, long index);
// A numeric datum of exactly one component (a list is not a number).
std::optional<double> exifNumber(const Exiv2::ExifData& exif, const char* key);
// A number read "as an integer": only a whole number that fits.
std::optional<std::int64_t> wholeNumber(std::optional<double> number);
// The Exif orientation 1…8, when the block states one.
std::optional<int> orientationOf(const Exiv2::ExifData& exif);

}  // namespace MetadataReading
