/*
 * Walks the block structure of a GIF without decoding pixels and lists each image with its delay
 * and whether its data is all there. `GIFFrameTable::scan` checks the header, then goes from block
 * to block through `Reader`, which holds the position. The scan ends at the trailer, at an unknown
 * block or where the bytes run out, and keeps the entries found so far.
 */
#include "KestImageCore/Decode/AnimationFormats/GIFFrameTable.h"

namespace {

constexpr unsigned char kExtensionIntroducer = 0x21;
constexpr unsigned char kImageSeparator = 0x2C;
constexpr unsigned char kTrailer = 0x3B;
constexpr unsigned char kGraphicControlLabel = 0xF9;
constexpr unsigned char kHasColourTable = 0x80;

// A cursor over the bytes. `byte` and `skip` do no bounds check, so `has` must confirm the range
// first.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}
    bool has(qsizetype count) const { return at_ + count <= bytes_.size(); }
    unsigned char byte(qsizetype offset = 0) const { return static_cast<unsigned char>(bytes_[at_ + offset]); }
    void skip(qsizetype count) { at_ += count; }
    // Skips a run of data sub-blocks up to and including the empty one; false when the file ends first.
    bool skipSubBlocks() {
        for (;;) {
            if (!has(1)) return false;
            const qsizetype length = byte();
            skip(1);
            if (length == 0) return true;
            if (!has(length)) return false;
            skip(length);
        }
    }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

}  // namespace

std::vector<GIFFrameInfo> GIFFrameTable::scan(QByteArrayView bytes) {
    std::vector<GIFFrameInfo> frames;
    // 13 bytes are the 6-byte signature and the 7-byte screen descriptor.
    if (bytes.size() < 13 || !(bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))) return frames;
    Reader in(bytes);
    in.skip(6);
    const unsigned char screenFlags = in.byte(4);
    in.skip(7);
    if (screenFlags & kHasColourTable) {
        // The low three bits give the number of colours as a power of two, three bytes each: a
        // value of 7 means 256 colours, 768 bytes.
        const qsizetype table = 3 * (qsizetype(1) << ((screenFlags & 7) + 1));
        if (!in.has(table)) return frames;
        in.skip(table);
    }
    // A graphic control extension comes before its image, so its delay waits here for the next
    // image and is then reset.
    int pendingDelay = 0;
    while (in.has(1)) {
        const unsigned char introducer = in.byte();
        in.skip(1);
        if (introducer == kTrailer) break;
        if (introducer == kExtensionIntroducer) {
            if (!in.has(1)) break;
            const unsigned char label = in.byte();
            in.skip(1);
            // Byte 0 is the block size and bytes 2 and 3 the delay, low byte first: 0x0A 0x00 is
            // 10 hundredths. The position does not move, so `skipSubBlocks` passes over this block
            // as well.
            if (label == kGraphicControlLabel && in.has(5) && in.byte() >= 4)
                pendingDelay = int(in.byte(2)) | (int(in.byte(3)) << 8);
            if (!in.skipSubBlocks()) break;
            continue;
        }
        if (introducer != kImageSeparator) break;
        GIFFrameInfo frame;
        frame.delayCentiseconds = pendingDelay;
        pendingDelay = 0;
        // An image whose descriptor is cut off still gets an entry, and the scan ends there.
        if (!in.has(9)) {
            frames.push_back(frame);
            break;
        }
        const unsigned char imageFlags = in.byte(8);
        in.skip(9);
        bool complete = true;
        if (imageFlags & kHasColourTable) {
            const qsizetype table = 3 * (qsizetype(1) << ((imageFlags & 7) + 1));
            if (in.has(table))
                in.skip(table);
            else
                complete = false;
        }
        // The LZW minimum code size, then the data sub-blocks.
        complete = complete && in.has(1);
        if (complete) {
            in.skip(1);
            complete = in.skipSubBlocks();
        }
        frame.complete = complete;
        frames.push_back(frame);
        // After cut-off data there is no known position at which another block could start.
        if (!complete) break;
    }
    return frames;
}
