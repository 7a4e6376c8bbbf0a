// libFuzzer target for the animation readers of our own (animated PNG chunks, the GIF block
// structure): any bytes must give frames or nothing, within the frame and memory bounds asked for.
#include "KestImageCore/Decode/AnimationFormats/APNGDecoder.h"
#include "KestImageCore/Decode/AnimationFormats/GIFFrameTable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    constexpr int maxFrames = 8;
    constexpr qint64 maxBytes = qint64(16) << 20;
    const std::vector<APNGDecoder::Frame> frames = APNGDecoder::decode(bytes, maxFrames, maxBytes);
    if (frames.size() > size_t(maxFrames)) __builtin_trap();
    qint64 total = 0;
    for (const APNGDecoder::Frame& frame : frames) {
        if (frame.image.isNull() || frame.image.format() != QImage::Format_RGBA8888_Premultiplied) __builtin_trap();
        total += frame.image.sizeInBytes();
    }
    if (total > maxBytes) __builtin_trap();
    APNGDecoder::announcedFrameCount(bytes);
    const std::vector<GIFFrameInfo> table = GIFFrameTable::scan(bytes);
    if (table.size() > size) __builtin_trap();
    return 0;
}
