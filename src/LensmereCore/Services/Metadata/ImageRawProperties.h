#pragma once
// The raw properties of the first image of a file, as the metadata service reads them: the
// image's own facts and its metadata blocks as exiv2 decoded them. Four groups of it may travel
// into another file (the export service copies them): TIFF (the tags of the Exif block's first
// directory that describe the photo, not the pixel layout), Exif, GPS and IPTC (the IPTC-IIM
// datasets together with the XMP properties that stand for IPTC fields, the star rating among
// them). Nothing else of the file is ever copied.
//
// Value type: copying copies every datum. Safe from any thread once made (the metadata service
// starts exiv2 before it makes one).
#include <cstdint>
#include <optional>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exif.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/xmp_exiv2.hpp>
#pragma GCC diagnostic pop

struct ImageRawProperties {
    std::optional<int> depth;        // bits per component
    std::optional<int> orientation;  // the Exif orientation 1…8, when the file states one

    Exiv2::ExifData exifData;  // every Exif datum exiv2 decoded (thumbnail and maker notes included)
    Exiv2::IptcData iptcData;
    Exiv2::XmpData xmpData;

    // Exif IFD0 ("Exif.Image.*") without the tags that describe the stored pixels (size, layout,
    // strips, the embedded profile) or point at other blocks.
    Exiv2::ExifData tiffGroup() const;
    // "Exif.Photo.*" without the maker note and the pointer to the interoperability directory.
    Exiv2::ExifData exifGroup() const;
    // "Exif.GPSInfo.*".
    Exiv2::ExifData gpsGroup() const;
    // The IPTC-IIM datasets.
    Exiv2::IptcData iptcGroup() const { return iptcData; }
    // The XMP properties that stand for IPTC fields: headline, title, description, creator,
    // rights, subject (keywords) and rating.
    Exiv2::XmpData iptcXmpGroup() const;
};

// The XMP keys `iptcXmpGroup` keeps, which the metadata writer also keeps in step with IPTC.
namespace IptcXmpKeys {
inline constexpr const char* headline = "Xmp.photoshop.Headline";
inline constexpr const char* title = "Xmp.dc.title";
inline constexpr const char* description = "Xmp.dc.description";
inline constexpr const char* creator = "Xmp.dc.creator";
inline constexpr const char* rights = "Xmp.dc.rights";
inline constexpr const char* subject = "Xmp.dc.subject";
inline constexpr const char* rating = "Xmp.xmp.Rating";
}  // namespace IptcXmpKeys
