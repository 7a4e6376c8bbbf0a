/*
 * Rebuilds a JPEG or PNG by walking its segments or chunks in order and copying the ones to keep,
 * byte for byte, without decoding pixels. Both walkers check each declared length against the
 * file's size before using it, and return none when the structure breaks. When the caller asks for
 * an orientation of 2 to 8, a fresh Exif block with that single tag is inserted near the start,
 * after the source's own Exif has been left out. The JPEG walker collects its output in two parts
 * so that this block can go between them.
 */
#include "LensmereCore/Services/Formats/ContainerMetadataStripping.h"

#include <array>
#include <cstdint>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exif.hpp>
#pragma GCC diagnostic pop

namespace {

using uchar = unsigned char;
using quint32 = std::uint32_t;
using qsizetype = std::ptrdiff_t;

// The length is passed in because some prefixes contain zero bytes, where strlen would stop. The
// bounds test comes first, so a position near the end gives false.
bool hasPrefix(std::string_view bytes, qsizetype at, const char* prefix, qsizetype length) {
    return qsizetype(bytes.size()) >= at + length && std::memcmp(bytes.data() + at, prefix, size_t(length)) == 0;
}

// Does no bounds check: callers make sure `count` bytes exist. The uchar cast keeps bytes from
// 0x80 up from being sign-extended.
quint32 bigEndian(std::string_view bytes, qsizetype at, int count) {
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | uchar(bytes[size_t(at + i)]);
    return value;
}

void appendBigEndian32(std::string& out, quint32 value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

// The Exif block of one tag, Orientation, as a TIFF structure.
std::string orientationTiff(int orientation) {
    Exiv2::ExifData exif;
    // The uint16_t type matters: Exiv2 picks the stored value type from it, and Orientation is an
    // unsigned short.
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, exif);
    return std::string(reinterpret_cast<const char*>(blob.data()), blob.size());
}

// Orientation 1 means upright, the same as having no tag, so it gets no block, and neither do
// undefined values.
bool keepsOrientation(std::optional<int> orientation) {
    return orientation && *orientation >= 2 && *orientation <= 8;
}

// MARK: - JPEG

// Application segments worth keeping: they describe how to show the pixels, not the photo.
bool keepJpegSegment(uchar marker, std::string_view file, qsizetype payload) {
    if (marker == 0xFE) return false;                 // comment
    // Tables, frame headers and scan headers fall here and are needed to decode the picture.
    if (marker < 0xE0 || marker > 0xEF) return true;  // not an application segment
    switch (marker) {
        case 0xE0:
            return hasPrefix(file, payload, "JFIF\0", 5);  // JFXX holds a thumbnail
        case 0xE2:
            return hasPrefix(file, payload, "ICC_PROFILE\0", 12);
        case 0xEE:
            return hasPrefix(file, payload, "Adobe", 5);  // colour transform of the scans
        default:
            return false;
    }
}

// MARK: - PNG

const std::array<quint32, 256>& crcTable() {
    // Built on first use; C++ makes the initialisation of a local static thread-safe.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

quint32 crc32(std::string_view bytes) {
    quint32 c = 0xFFFFFFFFu;
    for (char byte : bytes)
        c = crcTable()[(c ^ uchar(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string pngChunk(const char* type, std::string_view data) {
    std::string chunk;
    appendBigEndian32(chunk, quint32(data.size()));
    // The checksum covers type and data but not the length, so these two are joined first.
    const std::string typed = std::string(type, 4) + std::string(data);
    chunk.append(typed);
    appendBigEndian32(chunk, crc32(typed));
    return chunk;
}

// A list of what to drop: chunk types not named here, such as colour and transparency chunks,
// stay.
bool dropPngChunk(std::string_view type) {
    return type == "tEXt" || type == "zTXt" || type == "iTXt" || type == "eXIf" || type == "tIME";
}

}  // namespace

namespace ContainerMetadataStripping {

std::optional<std::string> stripJpeg(std::string_view file, std::optional<int> keepOrientation) {
    if (!hasPrefix(file, 0, "\xFF\xD8", 2)) return std::nullopt;
    std::string head;  // a leading JFIF segment, which must stay first
    std::string body;
    body.reserve(file.size());
    const qsizetype size = qsizetype(file.size());
    qsizetype at = 2;
    bool first = true;
    while (at < size) {
        if (uchar(file[size_t(at)]) != 0xFF || at + 1 >= size) return std::nullopt;
        // Stops on the last 0xFF of a run, so extra fill bytes are not copied.
        while (at + 1 < size && uchar(file[size_t(at + 1)]) == 0xFF)
            ++at;  // fill bytes
        if (at + 1 >= size) return std::nullopt;
        const uchar marker = uchar(file[size_t(at + 1)]);
        if (marker == 0xD9) {  // end of image: what follows (appended previews) is dropped
            body.append("\xFF\xD9", 2);
            break;
        }
        if (marker == 0xD8 || marker == 0x00) return std::nullopt;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // markers without a length
            body.append(file.data() + at, 2);
            at += 2;
            continue;
        }
        if (at + 4 > size) return std::nullopt;
        const qsizetype length = qsizetype(bigEndian(file, at + 2, 2));
        // The length counts its own two bytes but not the marker. A value of 16 means 18 bytes in
        // the file, and anything under 2 is invalid.
        if (length < 2 || at + 2 + length > size) return std::nullopt;
        if (keepJpegSegment(marker, file, at + 4)) {
            // Only a JFIF segment that opens the file goes to `head`; a later one keeps its place
            // in `body`.
            std::string& target = (first && marker == 0xE0) ? head : body;
            target.append(file.data() + at, size_t(2 + length));
        }
        first = false;
        at += 2 + length;
        // The scan header has been copied above, but the compressed data after it has no length
        // and must be searched for its end.
        if (marker == 0xDA) {
            // Entropy-coded data up to the next marker that is neither a stuffed byte nor a restart.
            qsizetype scan = at;
            while (true) {
                const void* found = std::memchr(file.data() + scan, 0xFF, size_t(size - scan));
                if (!found) {
                    scan = size;
                    break;
                }
                scan = static_cast<const char*>(found) - file.data();
                if (scan + 1 >= size) {
                    scan = size;
                    break;
                }
                const uchar next = uchar(file[size_t(scan + 1)]);
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                    // A stuffed byte or restart marker is skipped as a pair. After 0xFF 0xFF only
                    // one byte is skipped, since the second may begin a real marker.
                    scan += next == 0xFF ? 1 : 2;
                    continue;
                }
                break;
            }
            // Copies the scan unchanged, then the outer loop goes on at the marker found, which
            // may start another scan. Data that ends without a marker is kept to the end of the
            // file.
            body.append(file.data() + at, size_t(scan - at));
            at = scan;
        }
    }

    std::string out("\xFF\xD8", 2);
    out.append(head);
    if (keepsOrientation(keepOrientation)) {
        // The explicit 6 keeps the two zero bytes that end the Exif identifier.
        const std::string payload = std::string("Exif\0\0", 6) + orientationTiff(*keepOrientation);
        const qsizetype length = qsizetype(payload.size()) + 2;
        out.append("\xFF\xE1", 2);
        out += char(length >> 8);
        out += char(length & 0xFF);
        out.append(payload);
    }
    out.append(body);
    return out;
}

std::optional<std::string> stripPng(std::string_view file, std::optional<int> keepOrientation) {
    static const char signature[] = "\x89PNG\r\n\x1A\n";
    if (!hasPrefix(file, 0, signature, 8)) return std::nullopt;
    std::string out(signature, 8);
    out.reserve(file.size());
    qsizetype at = 8;
    bool sawHeader = false;
    bool ended = false;
    while (!ended) {
        // A chunk takes at least 12 bytes: length, type and checksum, four each. A file that stops
        // before IEND fails here.
        if (at + 12 > qsizetype(file.size())) return std::nullopt;
        const quint32 length = bigEndian(file, at, 4);
        // The test above keeps this subtraction from going below zero.
        if (length > quint32(qsizetype(file.size()) - at - 12)) return std::nullopt;
        const std::string_view type = file.substr(size_t(at + 4), 4);
        // An IHDR with 13 data bytes takes 25, so the next chunk starts at 8 + 25 = 33.
        const qsizetype whole = 12 + qsizetype(length);
        if (!dropPngChunk(type)) out.append(file.data() + at, size_t(whole));
        if (type == "IHDR" && !sawHeader) {
            sawHeader = true;
            // Placed straight after the header because eXIf has to come before the image data.
            if (keepsOrientation(keepOrientation)) out.append(pngChunk("eXIf", orientationTiff(*keepOrientation)));
        }
        // Ends the walk at IEND, so bytes after it are dropped.
        ended = type == "IEND";
        at += whole;
    }
    if (!sawHeader) return std::nullopt;
    return out;
}

}  // namespace ContainerMetadataStripping
