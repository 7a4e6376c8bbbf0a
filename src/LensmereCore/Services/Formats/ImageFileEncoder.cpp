#include "LensmereCore/Services/Formats/ImageFileEncoder.h"

#include "KestImageCore/Encode/KestImageEncoder.h"
#include "LensmereCore/Services/Formats/ExivRuntime.h"

#include <QColorSpace>
#include <algorithm>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// Exiv2's Exif block as the bytes of a TIFF structure (what follows "Exif\0\0" in a JPEG).
QByteArray exifTiffBytes(const Exiv2::ExifData& exif) {
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

QByteArray xmpPacket(const Exiv2::XmpData& xmp) {
    if (xmp.empty()) return {};
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0) return {};
    return QByteArray::fromStdString(packet);
}

void setRational(Exiv2::ExifData& exif, const char* key, qint64 value) {
    exif[key] = Exiv2::URational(uint32_t(std::clamp<qint64>(value, 0, UINT32_MAX)), 1);
}

// The Exif block as this file will carry it: upright (Orientation 1), the pixel-dimension tags
// of the pixels written, no thumbnail, and the requested resolution.
Exiv2::ExifData uprightExif(Exiv2::ExifData exif, QSize pixels, std::optional<qint64> dpi, bool resolutionNeedsExif) {
    for (auto it = exif.begin(); it != exif.end();) {
        const std::string group = it->groupName();
        // IFD1 (the thumbnail) and the offsets of a thumbnail kept inside IFD0.
        if (group == "Thumbnail" || (group == "Image" && (it->tag() == 0x0201 || it->tag() == 0x0202)))
            it = exif.erase(it);
        else
            ++it;
    }
    if (dpi && (resolutionNeedsExif || !exif.empty())) {
        setRational(exif, "Exif.Image.XResolution", *dpi);
        setRational(exif, "Exif.Image.YResolution", *dpi);
        exif["Exif.Image.ResolutionUnit"] = uint16_t(2);  // inches
    }
    if (exif.empty()) return exif;
    exif["Exif.Image.Orientation"] = uint16_t(1);
    const auto rewrite = [&exif](const char* key, int value) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it != exif.end()) *it = uint32_t(value);
    };
    rewrite("Exif.Photo.PixelXDimension", pixels.width());
    rewrite("Exif.Photo.PixelYDimension", pixels.height());
    return exif;
}

// Writes the blocks into an encoded file in memory, replacing whatever the saver put there (its own
// Exif block of defaults, for JPEG and WebP); the colour profile the saver embedded is kept.
// exiv2 rewrites only the metadata segments and copies the image data as it is.
std::optional<QByteArray> injectMetadata(QByteArray encoded, const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                                         const Exiv2::XmpData& xmp, bool holdsIim) {
    Exiv2::Image::AutoPtr file =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(encoded.constData()), long(encoded.size()));
    if (!file.get()) return std::nullopt;
    file->readMetadata();
    file->setExifData(exif);
    if (holdsIim) file->setIptcData(iptc);
    file->setXmpData(xmp);
    file->writeMetadata();
    // exiv2 wrote the file anew into a buffer of its own: the encoder's copy goes before the result
    // is taken out, so a large file is held twice at most, not three times.
    encoded = QByteArray();
    Exiv2::BasicIo& io = file->io();
    if (io.open() != 0) return std::nullopt;
    const long size = long(io.size());
    QByteArray result(qsizetype(size), Qt::Uninitialized);
    io.seek(0, Exiv2::BasicIo::beg);
    const long read = io.read(reinterpret_cast<Exiv2::byte*>(result.data()), size);
    io.close();
    if (read != size) return std::nullopt;
    return result;
}

// What the upright rules write beside `size` pixels, and the request the pixels' encoder gets (with the blocks
// for the formats whose encoder writes them). Throws exiv2's errors.
struct UprightBlocks {
    KestImageEncoder::Request pixels;
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;  // the IPTC fields mirrored in
    bool encoderWritesBlocks = false;
};

UprightBlocks uprightBlocks(QSize size, const ImageEncodeRequest& request) {
    const ImageExportFormat format = request.format;
    const KestImageEncoder::Format pixelsFormat = format;  // one enumeration: the export format is the encoder's
    UprightBlocks blocks;
    blocks.pixels = {.format = pixelsFormat, .quality = request.quality};
    // The XMP carries the IPTC fields too, for every format (and is how four of them carry IPTC).
    blocks.xmp = request.metadata.xmp;
    if (!request.metadata.iptc.empty()) Exiv2::copyIptcToXmp(request.metadata.iptc, blocks.xmp);
    // PNG and TIFF state a resolution of their own; the others only in the Exif block.
    const bool nativeResolution = format == ImageExportFormat::png || format == ImageExportFormat::tiff;
    blocks.exif = uprightExif(request.metadata.exif, size, request.dpi, !nativeResolution);
    if (nativeResolution && request.dpi) blocks.pixels.dpi = double(*request.dpi);
    blocks.encoderWritesBlocks = KestImageEncoder::writesMetadataBlocks(pixelsFormat);
    if (blocks.encoderWritesBlocks) {
        if (!blocks.exif.empty()) blocks.pixels.exif = exifTiffBytes(blocks.exif);
        blocks.pixels.xmp = xmpPacket(blocks.xmp);
    }
    return blocks;
}

// A JPEG, PNG, TIFF or WebP file with the blocks written in through exiv2, which rewrites only the metadata
// segments. `saverBlock`: the saver wrote an Exif block of its own defaults, which is replaced even when there is
// nothing to write. Throws exiv2's errors.
std::optional<QByteArray> withBlocks(QByteArray bytes, const UprightBlocks& blocks, const ImageEncodeRequest& request,
                                     bool saverBlock) {
    if (blocks.exif.empty() && blocks.xmp.empty() && request.metadata.iptc.empty() && !saverBlock) return bytes;
    const bool holdsIim = request.format != ImageExportFormat::webp;
    return injectMetadata(std::move(bytes), blocks.exif, holdsIim ? request.metadata.iptc : Exiv2::IptcData(),
                          blocks.xmp, holdsIim);
}

// The encode of `pixels` (the pixels' encoder, given the encoder's request) with the request's
// blocks by the upright rules. `saverBlock` as for withBlocks.
template <typename EncodePixels>
std::optional<QByteArray> encodeWithBlocks(QSize size, bool saverBlock, const ImageEncodeRequest& request,
                                           EncodePixels encodePixels) {
    ExivRuntime::ensureStarted();
    try {
        const UprightBlocks blocks = uprightBlocks(size, request);
        std::optional<QByteArray> bytes = encodePixels(blocks.pixels);
        if (!bytes || blocks.encoderWritesBlocks || request.format == ImageExportFormat::gif) return bytes;
        return withBlocks(std::move(*bytes), blocks, request, saverBlock);
    } catch (const Exiv2::AnyError& error) {
        qCDebug(lcLensmereMetadata) << "metadata could not be written:" << error.what();
    } catch (const std::exception& error) {
        qCDebug(lcLensmereMetadata) << "encode failed:" << error.what();
    }
    return std::nullopt;
}

}  // namespace

namespace ImageFileEncoder {

std::optional<QByteArray> encode(const QImage& image, const ImageEncodeRequest& request) {
    if (image.isNull() || request.format == ImageExportFormat::pdf) return std::nullopt;
    // libvips' WebP saver (used for a profile) adds an Exif block of its own defaults.
    const bool saverBlock = request.format == ImageExportFormat::webp && image.colorSpace().isValid();
    return encodeWithBlocks(image.size(), saverBlock, request, [&](const KestImageEncoder::Request& pixels) {
        return KestImageEncoder::encode(image, pixels);
    });
}

std::optional<QByteArray> encodePipeline(const vips::VImage& pixels, QSize size, const ImageEncodeRequest& request,
                                         QString* failure) {
    const ImageExportFormat format = request.format;
    if (format != ImageExportFormat::jpeg && format != ImageExportFormat::png && format != ImageExportFormat::tiff &&
        format != ImageExportFormat::webp)
        return std::nullopt;
    // Every WebP here is libvips' saver's.
    return encodeWithBlocks(size, format == ImageExportFormat::webp, request,
                            [&](const KestImageEncoder::Request& encoderRequest) {
                                return KestImageEncoder::encodePipeline(pixels, encoderRequest, failure);
                            });
}

KestTiffFile::Result writePipeline(const vips::VImage& pixels, QSize size, const ImageEncodeRequest& request,
                                   KestAtomicFile& file, QString& failure) {
    if (request.format != ImageExportFormat::jpeg && request.format != ImageExportFormat::png) {
        failure = QStringLiteral("no streaming saver for the format");
        return KestTiffFile::Result::encodeFailed;
    }
    ExivRuntime::ensureStarted();
    std::optional<UprightBlocks> blocks;
    try {
        blocks = uprightBlocks(size, request);
    } catch (const Exiv2::AnyError& error) {
        failure = QString::fromUtf8(error.what());
        return KestTiffFile::Result::encodeFailed;
    }
    // The blocks go onto the file's head as exiv2 would write them onto the whole file: it copies what follows the
    // head as it stands.
    const auto head = [&](QByteArray bytes, QString& reason) -> std::optional<QByteArray> {
        try {
            std::optional<QByteArray> written = withBlocks(std::move(bytes), *blocks, request, false);
            if (!written) reason = QStringLiteral("the metadata could not be written");
            return written;
        } catch (const Exiv2::AnyError& error) {
            reason = QString::fromUtf8(error.what());
        }
        return std::nullopt;
    };
    return KestImageEncoder::writePipeline(pixels, blocks->pixels, file, head, failure);
}

KestTiffFile::Result writePipelineTiff(const vips::VImage& pixels, QSize size, const ImageEncodeRequest& request,
                                       KestAtomicFile& file, QString& failure) {
    ExivRuntime::ensureStarted();
    KestImageEncoder::Request pixelsRequest{.format = KestImageEncoder::Format::tiff, .quality = request.quality};
    if (request.dpi) pixelsRequest.dpi = double(*request.dpi);
    try {
        // The same blocks the other TIFF road has exiv2 write: the XMP carries the IPTC fields too.
        Exiv2::XmpData xmp = request.metadata.xmp;
        if (!request.metadata.iptc.empty()) Exiv2::copyIptcToXmp(request.metadata.iptc, xmp);
        const Exiv2::ExifData exif = uprightExif(request.metadata.exif, size, request.dpi, false);
        if (!exif.empty()) pixelsRequest.exif = exifTiffBytes(exif);
        pixelsRequest.xmp = xmpPacket(xmp);
        if (!request.metadata.iptc.empty()) {
            const Exiv2::DataBuf iim = Exiv2::IptcParser::encode(request.metadata.iptc);
            pixelsRequest.iptc = QByteArray(reinterpret_cast<const char*>(iim.pData_), qsizetype(iim.size_));
        }
    } catch (const Exiv2::AnyError& error) {
        failure = QString::fromUtf8(error.what());
        return KestTiffFile::Result::encodeFailed;
    }
    return KestImageEncoder::writePipelineTiff(pixels, pixelsRequest, file, failure);
}

std::vector<ImageExportFormat> availableFormats() {
    return ::availableFormats([](ImageExportFormat format) { return KestImageEncoder::canEncode(format); });
}

}  // namespace ImageFileEncoder
