// The metadata service's pixel needs, served by the decoder chain and the file encoder.
#include "LensmereCore/Services/Metadata/MetadataPixels.h"

#include "KestImageCore/Decode/KestImageLoader.h"
#include "LensmereCore/Services/Formats/ExivRuntime.h"
#include "LensmereCore/Services/Formats/ImageFileEncoder.h"

#include <libheif/heif.h>
#include <QFile>
#include <mutex>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace MetadataPixels {

std::optional<Source> open(const QString& path) {
    const std::optional<KestImageSource> source = KestImageLoader::open(path);
    if (!source) return std::nullopt;
    return Source({source->properties().bitsPerComponent, source->properties().orientation}, source->imageCount());
}

Reencoded reencodeUpright(const QString& path, ImageExportFormat format, double quality,
                          const ImageRawProperties* metadata) {
    Reencoded result;
    const QImage upright = KestImageLoader::load(path).image;
    if (upright.isNull()) return result;
    result.decoded = true;
    ImageEncodeRequest request{format, quality, std::nullopt, {}};
    if (metadata) request.metadata = EmbeddedMetadata{metadata->exifData, metadata->iptcData, metadata->xmpData};
    result.bytes = ImageFileEncoder::encode(upright, request);
    return result;
}

// The Exif and XMP blocks of a HEIF or AVIF file as libheif finds them, for the files whose item
// layout exiv2's reader does not follow (images under 64 pixels on a side are stored as a derived
// image, for one).
void readHeifBlocks(const QString& path, ImageRawProperties& properties) {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
    heif_context* context = heif_context_alloc();
    if (!context) return;
    heif_image_handle* handle = nullptr;
    if (heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        const int count = heif_image_handle_get_number_of_metadata_blocks(handle, nullptr);
        std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
        heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), count);
        for (heif_item_id id : ids) {
            const QByteArray type = heif_image_handle_get_metadata_type(handle, id);
            const QByteArray contentType = heif_image_handle_get_metadata_content_type(handle, id);
            const size_t size = heif_image_handle_get_metadata_size(handle, id);
            if (size == 0 || size > (size_t(64) << 20)) continue;
            QByteArray data(qsizetype(size), Qt::Uninitialized);
            if (heif_image_handle_get_metadata(handle, id, data.data()).code != heif_error_Ok) continue;
            try {
                if (type == "Exif" && properties.exifData.empty() && data.size() >= 4) {
                    // A four-byte offset from its end to the TIFF header, then the Exif block.
                    const quint32 offset = (quint32(uchar(data[0])) << 24) | (quint32(uchar(data[1])) << 16) |
                                           (quint32(uchar(data[2])) << 8) | quint32(uchar(data[3]));
                    if (offset <= quint32(data.size() - 4)) {
                        const QByteArray tiff = data.mid(4 + qsizetype(offset));
                        Exiv2::ExifParser::decode(properties.exifData,
                                                  reinterpret_cast<const Exiv2::byte*>(tiff.constData()),
                                                  uint32_t(tiff.size()));
                    }
                } else if (type == "mime" && contentType == "application/rdf+xml" && properties.xmpData.empty()) {
                    if (Exiv2::XmpParser::decode(properties.xmpData, data.toStdString()) != 0)
                        properties.xmpData.clear();
                }
            } catch (const Exiv2::AnyError& error) {
                qCDebug(lcLensmereMetadata) << "unreadable HEIF metadata in" << path << error.what();
            }
        }
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
}

// The metadata blocks of a file, as much as exiv2 can read (a block it cannot decode is dropped

}  // namespace MetadataPixels
