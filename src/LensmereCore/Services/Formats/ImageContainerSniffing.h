#pragma once
// What kind of file an image is and the bit depth its header states, on the file's bytes without
// Qt: the command-line program's thin front end sniffs with these, and ImageContainer.h's Qt forms
// call them. Pure functions except the reads; safe from any thread; nothing throws.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class ImageContainer { jpeg, png, tiff, webp, heic, avif, jxl, gif, cameraRaw, other };

// Enough leading bytes for sniffing and the header's bit depth in the usual case.
inline constexpr std::size_t kImageContainerSniffBytes = 64 * 1024;

namespace ImageContainerSniffing {

// `path` (the file system's bytes) tells camera raw files, which are TIFF containers, from TIFF.
ImageContainer sniff(std::string_view head, std::string_view path);
// The first `kImageContainerSniffBytes` of a readable regular file (fewer when it is shorter);
// empty when it cannot be read.
std::string readHead(const std::string& path);
// Bits per component as the header of a JPEG (frame header), PNG (IHDR), GIF or WebP states it;
// a JPEG whose frame header lies beyond `head` is read further from `path`.
std::optional<int> headerBitDepth(ImageContainer container, std::string_view head, const std::string& path);

}  // namespace ImageContainerSniffing
