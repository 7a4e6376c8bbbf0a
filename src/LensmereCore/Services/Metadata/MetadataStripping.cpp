#include "LensmereCore/Services/Metadata/MetadataStripping.h"

#include "KestKit/Utilities/KestPlainAtomicFile.h"
#include "KestKit/Utilities/KestPlainPaths.h"
#include "LensmereCore/Services/Formats/ContainerMetadataStripping.h"
#include "LensmereCore/Services/Formats/ExivStart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

using Codes = LensmereMetadataErrorCodes;

namespace MetadataStripping {

// The whole file, read into one buffer of its size (a photo is megabytes: no growing copies); a
// file that grew meanwhile is read to its end.
std::optional<std::string> readWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::string bytes(::fstat(fd, &status) == 0 && status.st_size > 0 ? size_t(status.st_size) : 0, '\0');
    size_t got = 0;
    char more[1 << 16];
    while (true) {
        const bool full = got == bytes.size();
        const ssize_t n = full ? ::read(fd, more, sizeof more) : ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        if (full) bytes.append(more, size_t(n));
        got += size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

Exiv2::Image::AutoPtr openInMemory(const std::string& bytes) {
    return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()), long(bytes.size()));
}

std::string memoryBytes(Exiv2::Image& image) {
    Exiv2::BasicIo& io = image.io();
    if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, "memory");
    const long size = long(io.size());
    std::string result(size_t(size), '\0');
    io.seek(0, Exiv2::BasicIo::beg);
    const long read = io.read(reinterpret_cast<Exiv2::byte*>(result.data()), size);
    io.close();
    if (read != size) throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    return result;
}

Road writeRoad(ImageContainer container) {
    switch (container) {
        case ImageContainer::jpeg:
        case ImageContainer::png:
        case ImageContainer::tiff:
        case ImageContainer::webp:
            return Road::lossless;
        case ImageContainer::heic:
        case ImageContainer::avif:
        case ImageContainer::jxl:
            return Road::reencode;
        default:
            return Road::refused;  // GIF holds none of the fields; raw and the rest cannot be written
    }
}

Road stripRoad(ImageContainer container) {
    if (container == ImageContainer::gif) return Road::reencode;
    return writeRoad(container);
}

std::optional<std::string> resolveTarget(const std::string& path) {
    const std::string absolute = KestPlainPaths::absolutePath(path);
    if (absolute.empty()) return std::nullopt;
    char resolved[PATH_MAX];
    if (!::realpath(absolute.c_str(), resolved)) return std::nullopt;
    struct stat status {};
    if (::stat(resolved, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return std::string(resolved);
}

std::optional<Road> stripRoadOf(const std::string& path) {
    const std::optional<std::string> target = resolveTarget(path);
    if (!target) return std::nullopt;
    const std::string head = ImageContainerSniffing::readHead(*target);
    return stripRoad(ImageContainerSniffing::sniff(head, *target));
}

void replaceTarget(const std::string& target, const char* prefix, std::string_view bytes, Codes::Code writeFailure) {
    try {
        KestPlainAtomicFile::write(target, bytes, {.hiddenPrefix = prefix});
    } catch (const KestPlainAtomicFileError& error) {
        // A strip says which file and why ("No space left on device"); a metadata write reports
        // its own code for the steps before the file is put in place.
        if (error.stage() != KestPlainAtomicFileError::Stage::commit &&
            writeFailure != Codes::failedToFinalizeCleanedImage)
            throw Failure(writeFailure);
        throw;
    }
}

void stripLossless(const std::string& target, ImageContainer container, std::string_view head,
                   const MetadataReading::Pixels& pixels) {
    const std::optional<std::string> original = readWhole(target);
    if (!original) throw Failure(Codes::couldNotReadImage);
    Exiv2::Image::AutoPtr image;
    try {
        image = openInMemory(*original);
    } catch (const Exiv2::AnyError&) {
    }
    // Known to exiv2 and an image of its kind: the header states a depth, or the decoder chain
    // opens it (TIFF states none in its first bytes).
    if (!image.get() || (!ImageContainerSniffing::headerBitDepth(container, head, target) && !pixels.open(target)))
        throw Failure(Codes::couldNotReadImage);

    // Stripped of everything but the orientation: the pixels are not re-encoded, so the tag is
    // what keeps the image upright.
    std::optional<int> orientation;
    bool metadataReadable = true;
    try {
        image->readMetadata();
        orientation = MetadataReading::orientationOf(image->exifData());
    } catch (const Exiv2::AnyError& error) {
        ExivStart::note("unreadable metadata in " + target + ": " + error.what());
        metadataReadable = false;
    }
    std::optional<std::string> cleaned;
    if (container == ImageContainer::jpeg || container == ImageContainer::png) {
        // A block exiv2 could not read may still have told the decoders how to turn the image.
        if (!metadataReadable)
            if (const std::optional<MetadataReading::PixelFacts> facts = pixels.open(target))
                orientation = facts->orientation;
        cleaned = container == ImageContainer::jpeg ? ContainerMetadataStripping::stripJpeg(*original, orientation)
                                                    : ContainerMetadataStripping::stripPng(*original, orientation);
    } else if (metadataReadable) {
        try {
            // Packet first, properties last: the XMP is then written from the (empty) properties.
            // The other order would make exiv2 write the packet it read back into a TIFF.
            image->clearExifData();
            image->clearIptcData();
            image->clearXmpPacket();
            image->clearXmpData();
            image->clearComment();
            if (orientation && *orientation != 1) image->exifData()["Exif.Image.Orientation"] = uint16_t(*orientation);
            image->writeMetadata();
            cleaned = memoryBytes(*image);
        } catch (const Exiv2::AnyError& error) {
            ExivStart::note("could not strip " + target + ": " + error.what());
        }
    }
    if (!cleaned) throw Failure(Codes::failedToFinalizeCleanedImage);
    replaceTarget(target, kStripTemporaryPrefix, *cleaned, Codes::failedToFinalizeCleanedImage);
}

}  // namespace MetadataStripping
