/*
 * Splits an animated PNG into its frames and composites them into full canvas images. `readLayout`
 * walks the chunks once and records, without copying image data, where each frame's compressed
 * pieces lie. `decodeFrame` then wraps those pieces into a standalone PNG in memory and lets
 * libpng decode it. `APNGDecoder::decode` draws the results in order onto one running canvas and
 * keeps a copy of it per frame. The recorded pointers lead into the caller's bytes, which must
 * therefore outlive the whole decode.
 */
#include "KestImageCore/Decode/AnimationFormats/APNGDecoder.h"

#include <png.h>
#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr std::array<unsigned char, 8> kSignature{137, 80, 78, 71, 13, 10, 26, 10};

// Packs the four letters with the first in the top byte, as `be32` reads them from the file, so
// types compare as plain integers: "IHDR" is 0x49484452.
constexpr quint32 chunkType(const char (&name)[5]) {
    return (quint32(uchar(name[0])) << 24) | (quint32(uchar(name[1])) << 16) | (quint32(uchar(name[2])) << 8) |
           quint32(uchar(name[3]));
}
constexpr quint32 kIHDR = chunkType("IHDR");
constexpr quint32 kIDAT = chunkType("IDAT");
constexpr quint32 kIEND = chunkType("IEND");
constexpr quint32 kacTL = chunkType("acTL");
constexpr quint32 kfcTL = chunkType("fcTL");
constexpr quint32 kfdAT = chunkType("fdAT");

// Chunks before the image data that every frame needs to decode with the right colours.
bool isSharedChunk(quint32 type) {
    return type == chunkType("PLTE") || type == chunkType("tRNS") || type == chunkType("gAMA") ||
           type == chunkType("cHRM") || type == chunkType("sRGB") || type == chunkType("iCCP") ||
           type == chunkType("sBIT");
}

// Compared with the raw bytes from the frame control chunk. An unknown dispose value acts as none,
// and an unknown blend value as source.
enum : quint8 { kDisposeNone = 0, kDisposeBackground = 1, kDisposePrevious = 2 };
enum : quint8 { kBlendSource = 0, kBlendOver = 1 };

// Built byte by byte, so `p` needs no alignment; the caller must have checked that four bytes are
// there.
quint32 be32(const uchar* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}
quint16 be16(const uchar* p) {
    return quint16((p[0] << 8) | p[1]);
}

void putBE32(QByteArray& out, quint32 v) {
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// Table-driven CRC-32 with the reflected polynomial. The final inversion is left to the caller, so
// a returned value can be passed back in as `crc` to continue over more data.
quint32 crc32(const uchar* data, qsizetype size, quint32 crc = 0xFFFFFFFFU) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            // Each entry is the effect of pushing one byte value through eight single-bit steps.
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void appendChunk(QByteArray& out, quint32 type, const uchar* data, quint32 length) {
    putBE32(out, length);
    // An offset rather than a pointer, because the appends below may move the buffer.
    const qsizetype typeAt = out.size();
    putBE32(out, type);
    out.append(reinterpret_cast<const char*>(data), qsizetype(length));
    // The CRC covers the type and the data but not the length field: for the 13-byte IHDR that is
    // 17 bytes.
    const quint32 crc = crc32(reinterpret_cast<const uchar*>(out.constData()) + typeAt, qsizetype(length) + 4);
    putBE32(out, crc ^ 0xFFFFFFFFU);
}

// A view into the bytes being read; it owns nothing.
struct Chunk {
    quint32 type = 0;
    const uchar* data = nullptr;
    quint32 length = 0;
    const uchar* raw = nullptr;  // from the length field to the end of the CRC
    qsizetype rawSize = 0;
};

// The chunks in order; stops at the first one that does not fit in the bytes.
class ChunkReader {
public:
    // Starts at 8, just past the signature, which the callers check beforehand.
    explicit ChunkReader(QByteArrayView bytes)
        : data_(reinterpret_cast<const uchar*>(bytes.data())), size_(bytes.size()), at_(8) {}
    bool next(Chunk& chunk) {
        // 12 bytes are the least a chunk takes: length, type and CRC, four each.
        if (at_ + 12 > size_) return false;
        const quint32 length = be32(data_ + at_);
        // The remaining space is worked out by subtraction, so a huge length cannot overflow the
        // sum. In a 33-byte input the first chunk starts at 8 and may hold 33 - 8 - 12 = 13 bytes,
        // just enough for an IHDR.
        if (length > 0x7FFFFFFFU || qsizetype(length) > size_ - at_ - 12) return false;
        chunk.type = be32(data_ + at_ + 4);
        chunk.data = data_ + at_ + 8;
        chunk.length = length;
        chunk.raw = data_ + at_;
        chunk.rawSize = qsizetype(length) + 12;
        at_ += chunk.rawSize;
        return true;
    }

private:
    const uchar* data_;
    qsizetype size_;
    qsizetype at_;
};

// The rectangle a frame covers on the canvas, stored as read; `decodeFrame` checks it before use.
struct FrameControl {
    quint32 width = 0;
    quint32 height = 0;
    quint32 x = 0;
    quint32 y = 0;
    double delay = 0;
    quint8 dispose = kDisposeNone;
    quint8 blend = kBlendSource;
};

struct FramePlan {
    FrameControl control;
    std::vector<std::pair<const uchar*, quint32>> data;  // compressed image data, in order
};

// Everything `decode` needs from the file. The pointers in `shared` and in the frames lead into
// the input bytes.
struct Layout {
    std::array<uchar, 13> header{};  // the IHDR fields
    quint32 width = 0;
    quint32 height = 0;
    std::vector<std::pair<const uchar*, qsizetype>> shared;  // raw chunks to copy into every frame
    quint32 announcedFrames = 0;
    std::vector<FramePlan> frames;
};

bool hasSignature(QByteArrayView bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature.data(), 8) == 0;
}

std::optional<Layout> readLayout(QByteArrayView bytes) {
    if (!hasSignature(bytes)) return std::nullopt;
    ChunkReader reader(bytes);
    Chunk chunk;
    if (!reader.next(chunk) || chunk.type != kIHDR || chunk.length != 13) return std::nullopt;
    Layout layout;
    std::memcpy(layout.header.data(), chunk.data, 13);
    layout.width = be32(chunk.data);
    layout.height = be32(chunk.data + 4);
    // Keeping both sides below 2^31 lets them convert to int and lets their product fit in a
    // qint64.
    if (layout.width == 0 || layout.height == 0 || layout.width > 0x7FFFFFFFU || layout.height > 0x7FFFFFFFU)
        return std::nullopt;
    bool seenImageData = false;
    bool animated = false;
    FramePlan* current = nullptr;
    while (reader.next(chunk)) {
        if (chunk.type == kIEND) break;
        // The animation control chunk counts only before the image data, the same rule as in
        // `announcedFrameCount`.
        if (chunk.type == kacTL && !seenImageData && chunk.length >= 8) {
            layout.announcedFrames = be32(chunk.data);
            animated = true;
        } else if (chunk.type == kfcTL && chunk.length >= 26) {
            // The first four bytes hold the sequence number. It is not read: frames and their data
            // are taken in file order.
            const uchar* d = chunk.data;
            FramePlan plan;
            plan.control.width = be32(d + 4);
            plan.control.height = be32(d + 8);
            plan.control.x = be32(d + 12);
            plan.control.y = be32(d + 16);
            const quint16 numerator = be16(d + 20);
            const quint16 denominator = be16(d + 22);
            // The delay in seconds: 3 over 100 gives 0.03, and 5 over 0 gives 0.05.
            plan.control.delay = double(numerator) / (denominator == 0 ? 100.0 : double(denominator));
            plan.control.dispose = d[24];
            plan.control.blend = d[25];
            layout.frames.push_back(std::move(plan));
            // `push_back` may move the vector's elements, so the pointer is taken anew after each
            // one.
            current = &layout.frames.back();
        } else if (chunk.type == kIDAT) {
            seenImageData = true;
            // Image data before any frame control is the default image, not part of the animation;
            // after the first frame control it is that frame's data.
            if (current) current->data.emplace_back(chunk.data, chunk.length);
        } else if (chunk.type == kfdAT && chunk.length > 4) {
            // The frame data after its sequence number.
            if (current) current->data.emplace_back(chunk.data + 4, chunk.length - 4);
        } else if (!seenImageData && isSharedChunk(chunk.type)) {
            // Kept whole, with length and CRC, so it can be copied into each rebuilt stream
            // unchanged.
            layout.shared.emplace_back(chunk.raw, chunk.rawSize);
        }
    }
    if (!animated) return std::nullopt;
    // Frames beyond the announced number are dropped; a file with fewer keeps those it has.
    // Trimming waits until the loop is over because `current` points into this vector.
    if (layout.announcedFrames < layout.frames.size()) layout.frames.resize(layout.announcedFrames);
    return layout;
}

// One frame's pixels, premultiplied RGBA, or none when its data does not decode.
std::optional<std::vector<uchar>> decodeFrame(const Layout& layout, const FramePlan& plan) {
    const FrameControl& c = plan.control;
    // The sizes are compared before the offsets, so the unsigned subtractions cannot wrap. On a
    // canvas 100 wide, a frame 40 wide may start at x = 60 at most.
    if (c.width == 0 || c.height == 0 || c.width > layout.width || c.height > layout.height ||
        c.x > layout.width - c.width || c.y > layout.height - c.height || plan.data.empty())
        return std::nullopt;
    QByteArray png(reinterpret_cast<const char*>(kSignature.data()), 8);
    std::array<uchar, 13> header = layout.header;
    // Only the width and height are replaced, in big-endian order; bit depth, colour type and
    // interlacing stay those of the file. A width of 300 is written as 0, 0, 1, 44.
    for (int i = 0; i < 4; ++i) {
        header[size_t(i)] = uchar(c.width >> (24 - 8 * i));
        header[size_t(4 + i)] = uchar(c.height >> (24 - 8 * i));
    }
    appendChunk(png, kIHDR, header.data(), 13);
    for (const auto& [raw, size] : layout.shared)
        png.append(reinterpret_cast<const char*>(raw), size);
    // Consecutive IDAT chunks form one compressed stream, so the pieces can be written one by one.
    // Pieces from fdAT have lost their sequence number and changed type, which is why a new CRC is
    // computed.
    for (const auto& [data, length] : plan.data)
        appendChunk(png, kIDAT, data, length);
    appendChunk(png, kIEND, nullptr, 0);

    png_image image;
    // libpng's simplified API expects the structure zeroed, with only the version filled in.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.constData(), size_t(png.size()))) return std::nullopt;
    // Asks libpng for 8-bit straight RGBA whatever the file stores, palette, grey or 16-bit.
    image.format = PNG_FORMAT_RGBA;
    // The buffer below is sized from the frame control, so the size libpng reports has to agree
    // with it.
    if (image.width != c.width || image.height != c.height) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::vector<uchar> pixels(std::size_t(c.width) * c.height * 4);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), png_int_32(c.width * 4), nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Premultiplies with rounding, as the compositing in `decode` expects: 200 at alpha 128 gives
    // (25600 + 127) / 255 = 100.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const uint a = pixels[i + 3];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k)
            pixels[i + size_t(k)] = uchar((pixels[i + size_t(k)] * a + 127) / 255);
    }
    return pixels;
}

}  // namespace

int APNGDecoder::announcedFrameCount(QByteArrayView bytes) {
    if (!hasSignature(bytes)) return 0;
    ChunkReader reader(bytes);
    Chunk chunk;
    while (reader.next(chunk)) {
        // Stops at the image data, so only the leading chunks are walked and no pixels are
        // decoded.
        if (chunk.type == kIDAT || chunk.type == kIEND) return 0;
        if (chunk.type == kacTL && chunk.length >= 8) return int(std::min<quint32>(be32(chunk.data), 0x7FFFFFFF));
    }
    return 0;
}

std::vector<APNGDecoder::Frame> APNGDecoder::decode(QByteArrayView bytes, int maxFrames, qint64 maxBytes) {
    std::vector<Frame> frames;
    const std::optional<Layout> layout = readLayout(bytes);
    if (!layout || maxFrames <= 0) return frames;
    // Both sides are below 2^31, so their product fits; the header alone can claim far more than
    // any bound, so it is checked before anything is allocated.
    if (qint64(layout->width) * qint64(layout->height) > maxBytes / 4) return frames;
    const qint64 canvasBytes = qint64(layout->width) * qint64(layout->height) * 4;
    const std::size_t width = layout->width;
    // The canvas starts fully transparent and carries over from frame to frame.
    std::vector<uchar> canvas(std::size_t(canvasBytes), 0);
    std::vector<uchar> saved;
    qint64 kept = 0;
    const int count = int(std::min<std::size_t>(layout->frames.size(), std::size_t(maxFrames)));
    for (int index = 0; index < count; ++index) {
        // Checked before decoding, so the limit is never passed. A 100 x 50 canvas takes 20,000
        // bytes; with a limit of 50,000 two frames are kept and the third would make 60,000.
        if (kept + canvasBytes > maxBytes) break;
        const FramePlan& plan = layout->frames[size_t(index)];
        const std::optional<std::vector<uchar>> pixels = decodeFrame(*layout, plan);
        if (!pixels) continue;
        const FrameControl& c = plan.control;
        const std::size_t rowBytes = std::size_t(c.width) * 4;
        // The top left corner of the frame's rectangle: on a canvas 100 wide, x = 10 and y = 2
        // give byte (200 + 10) * 4 = 840. `decodeFrame` has already made sure that the rectangle
        // lies inside the canvas.
        uchar* origin = canvas.data() + (std::size_t(c.y) * width + c.x) * 4;
        quint8 dispose = c.dispose;
        // Before the first frame that decodes, the canvas is still empty, so clearing the
        // rectangle equals restoring it and nothing needs saving.
        if (dispose == kDisposePrevious && frames.empty()) dispose = kDisposeBackground;
        if (dispose == kDisposePrevious) {
            // Has to happen before the frame is drawn; only the frame's rectangle is saved, since
            // nothing else changes.
            saved.resize(rowBytes * c.height);
            for (quint32 y = 0; y < c.height; ++y)
                std::memcpy(saved.data() + y * rowBytes, origin + y * width * 4, rowBytes);
        }
        for (quint32 y = 0; y < c.height; ++y) {
            uchar* dst = origin + std::size_t(y) * width * 4;
            const uchar* src = pixels->data() + std::size_t(y) * rowBytes;
            // Source blending replaces the pixels, alpha included, so a transparent source pixel
            // erases what was there.
            if (c.blend != kBlendOver) {
                std::memcpy(dst, src, rowBytes);
                continue;
            }
            // Source-over on premultiplied data, the same formula for colour and alpha. A channel
            // of 100 at alpha 128 over an opaque 200 gives 100 + (200 * 127 + 127) / 255 = 200,
            // and the alpha 128 + 127 = 255. As no source channel exceeds its alpha, the sum stays
            // within 255.
            for (quint32 x = 0; x < c.width; ++x) {
                const uint a = src[4 * x + 3];
                for (int k = 0; k < 4; ++k)
                    dst[4 * x + k] = uchar(src[4 * x + k] + (dst[4 * x + k] * (255 - a) + 127) / 255);
            }
        }
        QImage image(int(layout->width), int(layout->height), QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull()) break;
        // The frame gets its own copy, because later frames go on drawing on the canvas.
        for (quint32 y = 0; y < layout->height; ++y)
            std::memcpy(image.scanLine(int(y)), canvas.data() + std::size_t(y) * width * 4, width * 4);
        frames.push_back({std::move(image), c.delay});
        kept += canvasBytes;
        // Disposal comes after the copy: it prepares the canvas for the next frame and does not
        // show in this one.
        if (dispose == kDisposeBackground) {
            for (quint32 y = 0; y < c.height; ++y)
                std::memset(origin + std::size_t(y) * width * 4, 0, rowBytes);
        } else if (dispose == kDisposePrevious) {
            for (quint32 y = 0; y < c.height; ++y)
                std::memcpy(origin + std::size_t(y) * width * 4, saved.data() + y * rowBytes, rowBytes);
        }
    }
    return frames;
}
