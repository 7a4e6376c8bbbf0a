#pragma once
// Animated PNG: the animation chunks (acTL, fcTL, fdAT) read by the project's own code, each frame's
// data rebuilt into a plain PNG stream and decoded by libpng (whose Debian build does not apply the
// animation chunks), then composited onto the canvas with the frame's blend and dispose operations.
//
// Threading: pure functions, safe from any thread. Failure: bytes that are no PNG, or a PNG without
// animation chunks, give no frames; a frame whose chunks are missing, cut off or corrupt is left out
// (the canvas goes on from the frames that did decode); nothing throws and nothing is read beyond
// the bytes given.
#include <QByteArrayView>
#include <QImage>
#include <vector>

class APNGDecoder {
public:
    struct Frame {
        QImage image;         // the whole canvas after this frame, RGBA8888 premultiplied
        double delaySeconds;  // delay_num / delay_den as stored (a zero denominator means 100)
    };

    // The number of frames the animation control chunk announces (0 for a still or no PNG).
    static int announcedFrameCount(QByteArrayView bytes);
    // The decodable frames among the first `maxFrames`, in order; decoding stops before the frames
    // kept would pass `maxBytes` of pixels.
    static std::vector<Frame> decode(QByteArrayView bytes, int maxFrames, qint64 maxBytes);
};
