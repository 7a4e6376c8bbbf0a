#include "LensmereCore/Services/Formats/ImageContainerSniffing.h"

#include "KestKit/Utilities/KestPlainPaths.h"
#include "KestKit/Utilities/KestPlainText.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

bool startsWith(std::string_view bytes, size_t offset, const char* magic, size_t length) {
    return bytes.size() >= offset + length && std::memcmp(bytes.data() + offset, magic, length) == 0;
}

std::uint32_t bigEndian32(std::string_view bytes, size_t offset) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

// The brands of an ISO media file's "ftyp" box: the major brand and the compatible ones.
ImageContainer isoMediaKind(std::string_view head) {
    if (!startsWith(head, 4, "ftyp", 4)) return ImageContainer::other;
    const std::uint32_t boxSize = bigEndian32(head, 0);
    const size_t end = std::min<size_t>(head.size(), boxSize < 16 ? 16 : size_t(boxSize));
    bool avif = false;
    bool heif = false;
    const auto brandAt = [&](size_t at) { return at + 4 <= head.size() ? head.substr(at, 4) : head.substr(at); };
    const auto note = [&](size_t at) {
        const std::string_view brand = brandAt(at);
        if (brand == "avif" || brand == "avis") avif = true;
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
            brand == "hevx" || brand == "mif1" || brand == "msf1")
            heif = true;
    };
    note(8);
    for (size_t at = 16; at + 4 <= end; at += 4)
        note(at);
    // The major brand decides first: an AVIF file lists "mif1" among its compatible brands too.
    const std::string_view major = brandAt(8);
    if (major == "avif" || major == "avis") return ImageContainer::avif;
    if (heif && major != "mif1" && major != "msf1") return ImageContainer::heic;
    if (avif) return ImageContainer::avif;
    if (heif) return ImageContainer::heic;
    return ImageContainer::other;
}

bool isRawExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 22> extensions{"dng", "cr2", "cr3", "nef", "arw", "orf", "rw2", "raf",
                                                                 "srw", "pef", "iiq", "3fr", "x3f", "rwl", "nrw", "erf",
                                                                 "kdc", "dcr", "mrw", "mos", "sr2", "srf"};
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// The file's bytes at `offset`, fewer at its end; the file is opened on the first call.
class FileBytes {
public:
    explicit FileBytes(const std::string& path) : path_(path) {}
    ~FileBytes() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string at(std::int64_t offset, size_t count) {
        if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || offset < 0) return {};
        std::string bytes(count, '\0');
        size_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(fd_, bytes.data() + got, count - got, off_t(offset) + off_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes.resize(got);
        return bytes;
    }

private:
    const std::string& path_;
    int fd_ = -1;
};

// Walks the JPEG markers up to the first frame header, whose first byte is the sample precision.
// Metadata segments before it can be large (an ICC profile of megabytes), so the walk reads the
// file once it passes the bytes already read; it gives up after 64 segments.
std::optional<int> jpegPrecision(std::string_view head, const std::string& path) {
    FileBytes file(path);
    const auto bytesAt = [&](std::int64_t offset, size_t count) -> std::string {
        if (offset + std::int64_t(count) <= std::int64_t(head.size()))
            return std::string(head.substr(size_t(offset), count));
        return file.at(offset, count);
    };
    std::int64_t at = 2;
    for (int segment = 0; segment < 64; ++segment) {
        const std::string marker = bytesAt(at, 5);
        if (marker.size() < 4 || static_cast<unsigned char>(marker[0]) != 0xFF) return std::nullopt;
        const auto code = static_cast<unsigned char>(marker[1]);
        if (code == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (code == 0xD9 || code == 0xDA) return std::nullopt;
        const std::int64_t length =
            (std::int64_t(static_cast<unsigned char>(marker[2])) << 8) | static_cast<unsigned char>(marker[3]);
        if (length < 2) return std::nullopt;
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            if (marker.size() < 5) return std::nullopt;
            const int precision = static_cast<unsigned char>(marker[4]);
            if (precision >= 2 && precision <= 16) return precision;
            return std::nullopt;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

namespace ImageContainerSniffing {

ImageContainer sniff(std::string_view head, std::string_view path) {
    // Raw files are told by name: most are TIFF containers, and one (CR3) an ISO media file.
    if (isRawExtension(KestPlainText::asciiLower(KestPlainPaths::suffix(path)))) return ImageContainer::cameraRaw;
    if (startsWith(head, 0, "\xFF\xD8\xFF", 3)) return ImageContainer::jpeg;
    if (startsWith(head, 0, "\x89PNG\r\n\x1A\n", 8)) return ImageContainer::png;
    if (startsWith(head, 0, "II*\0", 4) || startsWith(head, 0, "MM\0*", 4)) return ImageContainer::tiff;
    if (startsWith(head, 0, "RIFF", 4) && startsWith(head, 8, "WEBP", 4)) return ImageContainer::webp;
    if (startsWith(head, 0, "GIF87a", 6) || startsWith(head, 0, "GIF89a", 6)) return ImageContainer::gif;
    if (startsWith(head, 0, "\xFF\x0A", 2) || startsWith(head, 0, "\0\0\0\x0CJXL \r\n\x87\n", 12))
        return ImageContainer::jxl;
    return isoMediaKind(head);
}

std::string readHead(const std::string& path) {
    // Only a regular file: opening a FIFO named like an image would wait for a writer for ever.
    if (!KestPlainPaths::isReadableRegularFile(path)) return {};
    FileBytes file(path);
    return file.at(0, kImageContainerSniffBytes);
}

std::optional<int> headerBitDepth(ImageContainer container, std::string_view head, const std::string& path) {
    switch (container) {
        case ImageContainer::png:
            // Signature, IHDR length and type, width, height, then the bit depth.
            if (head.size() >= 25 && startsWith(head, 12, "IHDR", 4)) {
                const int depth = static_cast<unsigned char>(head[24]);
                if (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16) return depth;
            }
            return std::nullopt;
        case ImageContainer::jpeg:
            return jpegPrecision(head, path);
        case ImageContainer::gif:
        case ImageContainer::webp:
            return 8;
        default:
            return std::nullopt;
    }
}

}  // namespace ImageContainerSniffing
