#pragma once
// Stripping a file's metadata in place where it needs no decoder, without Qt: which road a format
// takes, the symbolic link followed to the real file, and the lossless road itself (JPEG and PNG
// by ContainerMetadataStripping, TIFF and WebP by exiv2; only the orientation stays), written
// with KestPlainAtomicFile. ImageMetadataService takes this road through these functions and keeps
// the re-encoding roads; the command-line program's thin front end strips with them directly.
// Threading: as the metadata service (exiv2 started with ExivStart first). Failure: a Failure with
// the metadata error's code, or a KestPlainAtomicFileError with the file system's reason when the
// new file cannot be put in place (or, for a strip, not written at all).
#include "LensmereCore/Services/Formats/ImageContainerSniffing.h"
#include "LensmereCore/Services/Metadata/LensmereMetadataErrorCodes.h"
#include "LensmereCore/Services/Metadata/MetadataReading.h"

#include <exception>
#include <exiv2/image.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace MetadataStripping {

class Failure : public std::exception {
public:
    explicit Failure(LensmereMetadataErrorCodes::Code code) : code_(code) {}
    LensmereMetadataErrorCodes::Code code() const { return code_; }
    const char* what() const noexcept override { return LensmereMetadataErrorCodes::descriptionOf(code_); }

private:
    LensmereMetadataErrorCodes::Code code_;
};

// How a format's metadata is changed in place.
enum class Road { lossless, reencode, refused };
Road writeRoad(ImageContainer container);
Road stripRoad(ImageContainer container);

// The regular file `path` leads to, symbolic links resolved; none for anything else.
std::optional<std::string> resolveTarget(const std::string& path);
// The road a strip of `path` takes; none when it leads to no regular file that can be read.
std::optional<Road> stripRoadOf(const std::string& path);

// Replaces the target all at once with the target's mode (and owner, where allowed); until then the
// target is untouched, and no temporary outlives a failure or a killed process. `writeFailure` is
// thrown when the new contents cannot be written whole, except for a strip, which says which file
// and why; a failure to put them in place reports the file system's reason.
void replaceTarget(const std::string& target, const char* prefix, std::string_view bytes,
                   LensmereMetadataErrorCodes::Code writeFailure);

// The lossless strip of the real file `target` (resolved) of a container whose strip road is
// lossless, `head` its first bytes; `pixels` says whether it decodes where the header does not.
void stripLossless(const std::string& target, ImageContainer container, std::string_view head,
                   const MetadataReading::Pixels& pixels);

inline constexpr const char* kStripTemporaryPrefix = ".lensmere_clean_";

// The file's bytes whole; none when it cannot be read.
std::optional<std::string> readWhole(const std::string& path);
// exiv2's image of bytes in memory (null when exiv2 does not know them; it may throw Exiv2::Error).
Exiv2::Image::AutoPtr openInMemory(const std::string& bytes);
// What an image in memory holds after writeMetadata; throws Exiv2::Error when it cannot be read.
std::string memoryBytes(Exiv2::Image& image);

}  // namespace MetadataStripping
