#pragma once
// Decides whether an image file is animated and, if it is, decodes its frames with their display
// durations: animated GIF and WebP (through libvips, frames already composited), animated PNG
// (through the project's own reader of the animation chunks over libpng), and any other file that
// holds more than one image (multi-page TIFF, HEIF collections …) at the default duration. A PDF is
// a document, not an animation, and is never offered as one.
//
// Every frame is decoded in full and kept in memory, so decoding stops at `kMaxAnimationFrames`
// frames or `kMaxAnimationBytes` of decoded pixels, whichever comes first, whatever the caller asks.
//
// Ownership: the service keeps no state; frames are QImages (RGBA8888 premultiplied sRGB) owned by
// the sequence. Threading: safe from any thread (the editor calls it from a background task).
// Failure: nothing is reported: an unreadable file, a still image, a single decodable frame or
// `maxFrames` below 2 all give none.
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

inline constexpr int kMaxAnimationFrames = 180;
inline constexpr qint64 kMaxAnimationBytes = qint64(1) << 30;

struct AnimatedFrame {
    QImage image;
    double delaySeconds = 0.1;

    // The delay is limited to 0.02…5 seconds (max(min(d, 5), 0.02)).
    AnimatedFrame(QImage frameImage, double delay);

    static constexpr double kShortestDelay = 0.02;
    static constexpr double kLongestDelay = 5.0;
};

struct AnimatedImageSequence {
    QList<AnimatedFrame> frames;  // in file order

    bool isAnimated() const { return frames.size() > 1; }
    int frameCount() const { return int(frames.size()); }
};

class AnimatedImageService final {
public:
    AnimatedImageService() = default;

    // The frames of an animated file (at least two), or none. At most min(maxFrames, 180) frames
    // are decoded; a frame that cannot be decoded is left out and the next one is still tried.
    std::optional<AnimatedImageSequence> loadAnimationIfAnimated(const QString& path, int maxFrames) const;

    // What a format says about one frame's duration, in seconds. "Unclamped" is the value as
    // stored; the other is the same value as the format's readers usually report it.
    struct FrameTiming {
        std::optional<double> gifUnclampedDelay;
        std::optional<double> gifDelay;
        std::optional<double> webpUnclampedDelay;
        std::optional<double> webpDelay;
        std::optional<double> apngUnclampedDelay;
        std::optional<double> apngDelay;
    };

private:
    // The first of GIF, WebP and APNG values above 0.01 s (unclamped before stored), else 0.1 s.
    static double frameDelay(const std::optional<FrameTiming>& timing);
};
