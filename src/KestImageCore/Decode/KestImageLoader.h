#pragma once
// The one way into pixels from a file: upright or as stored, whole or bounded to a size, any
// frame, and the frames of an animation, over the decoder chain of KestImageSource and the
// animation readers. Every answer says why it failed, so a caller can tell a missing file from a
// corrupt one.
//
// Only regular files are opened (a symbolic link to one counts): a FIFO named like an image would
// block its reader for ever, and a device node has no end. The check runs on the path's status,
// before anything is opened.
//
// Ownership: the loader holds nothing; results own their pixels. Threading: safe from any thread,
// calls are independent. Failure: never throws; every library error ends as a failure value.
#include "KestImageCore/Decode/KestDecodeFailure.h"
#include "KestImageCore/Decode/KestImageSource.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

struct KestDecodeResult {
    QImage image;  // RGBA8888 premultiplied sRGB; null exactly when `failure` is not none
    KestDecodeFailure failure = KestDecodeFailure::none;
    int imageCount = 0;              // frames or pages of the file, when it opened
    KestImageProperties properties;  // of the stored frame 0, when the file opened

    bool ok() const { return failure == KestDecodeFailure::none; }
};

struct KestDecodeRequest {
    // A bounded decode: the longer side at most this many pixels, never enlarged (frame 0, upright).
    std::optional<int> maxPixelSize = std::nullopt;
    int frame = 0;
    // Frame 0 with the file's orientation applied; the other frames are always as stored.
    bool upright = true;
};

// One frame of an animation as the file states it.
struct KestAnimationFrame {
    QImage image;  // the whole canvas after this frame
    // The frame's delay in seconds, as stored; none where the format stated none.
    std::optional<double> delaySeconds;
};

struct KestAnimation {
    // Where the frames came from: an animation format, or the pages of a multi-image file.
    enum class Format { gif, webp, apng, pages };
    Format format = Format::pages;
    std::vector<KestAnimationFrame> frames;
};

class KestImageLoader final {
public:
    // Whether `path` may be opened at all, from its status alone: none, missing, notRegularFile,
    // unreadable or empty.
    static KestDecodeFailure checkFile(const QString& path);

    // The opened file (header read, no pixels), or the reason there is none.
    static std::optional<KestImageSource> open(const QString& path, KestDecodeFailure* failure = nullptr);

    static KestDecodeResult load(const QString& path, const KestDecodeRequest& request = {});

    // The frames of an animated GIF, WebP or PNG, composited onto the canvas, or of a multi-page
    // file (stills without a delay), at most `maxFrames` and `maxBytes` of pixels; a frame that
    // cannot be decoded is left out. Empty for a still image, a PDF or any failure.
    static KestAnimation loadFrames(const QString& path, int maxFrames, qint64 maxBytes);
};
