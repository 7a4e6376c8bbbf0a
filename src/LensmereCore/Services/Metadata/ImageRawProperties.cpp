#include "LensmereCore/Services/Metadata/ImageRawProperties.h"

#include <array>
#include <cstring>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// IFD0 tags that belong to the stored pixels or to the file's structure: copying them into
// another file would describe pixels it does not hold (or point at blocks it does not have).
bool isStructureTag(uint16_t tag) {
    static constexpr std::array<uint16_t, 36> tags{
        0x00fe, 0x00ff,                          // NewSubfileType, SubfileType
        0x0100, 0x0101, 0x0102, 0x0103, 0x0106,  // ImageWidth … PhotometricInterpretation
        0x0107, 0x0108, 0x0109, 0x010a,          // Threshholding, CellWidth, CellLength, FillOrder
        0x0111, 0x0115, 0x0116, 0x0117,          // StripOffsets, SamplesPerPixel, RowsPerStrip, StripByteCounts
        0x011c, 0x013d, 0x0140,                  // PlanarConfiguration, Predictor, ColorMap
        0x0142, 0x0143, 0x0144, 0x0145,          // tile layout
        0x014a, 0x0152, 0x0153,                  // SubIFDs, ExtraSamples, SampleFormat
        0x015b, 0x0201, 0x0202,                  // JPEGTables, JPEGInterchangeFormat(Length)
        0x0212, 0x02bc,                          // YCbCrSubSampling, XMLPacket
        0x83bb, 0x8649, 0x8773,                  // IPTCNAA, ImageResources, InterColorProfile
        0x8769, 0x8825, 0xa005,                  // Exif, GPS and interoperability pointers
    };
    for (uint16_t candidate : tags) {
        if (candidate == tag) return true;
    }
    return false;
}

Exiv2::ExifData groupOf(const Exiv2::ExifData& data, const char* group,
                        bool (*skip)(const Exiv2::Exifdatum&) = nullptr) {
    Exiv2::ExifData result;
    for (const Exiv2::Exifdatum& datum : data) {
        if (datum.groupName() != group) continue;
        if (skip && skip(datum)) continue;
        result.add(datum);
    }
    return result;
}

}  // namespace

Exiv2::ExifData ImageRawProperties::tiffGroup() const {
    return groupOf(exifData, "Image", [](const Exiv2::Exifdatum& datum) { return isStructureTag(datum.tag()); });
}

Exiv2::ExifData ImageRawProperties::exifGroup() const {
    return groupOf(exifData, "Photo", [](const Exiv2::Exifdatum& datum) {
        return datum.tag() == 0x927c /* MakerNote */ || datum.tag() == 0xa005 /* interoperability */;
    });
}

Exiv2::ExifData ImageRawProperties::gpsGroup() const {
    return groupOf(exifData, "GPSInfo");
}

Exiv2::XmpData ImageRawProperties::iptcXmpGroup() const {
    using namespace IptcXmpKeys;
    static constexpr std::array<const char*, 7> keys{headline, title, description, creator, rights, subject, rating};
    Exiv2::XmpData result;
    for (const Exiv2::Xmpdatum& datum : xmpData) {
        const std::string key = datum.key();
        for (const char* wanted : keys) {
            if (key == wanted) {
                result.add(datum);
                break;
            }
        }
    }
    return result;
}
