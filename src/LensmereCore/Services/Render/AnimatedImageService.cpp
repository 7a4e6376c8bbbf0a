/*
 * Turns the frames KestImageLoader decodes into a sequence with a usable display time per frame. A
 * duration the loader found goes into the slots of its format, frameDelay chooses a slot or the
 * default, and the AnimatedFrame constructor limits the result. A sequence of fewer than two
 * frames is dropped.
 */
#include "LensmereCore/Services/Render/AnimatedImageService.h"

#include "KestImageCore/Decode/KestImageLoader.h"

#include <algorithm>
#include <cmath>

// NaN is tested first because std::min and std::max would both pass it through unchanged.
AnimatedFrame::AnimatedFrame(QImage frameImage, double delay)
    : image(std::move(frameImage)),
      delaySeconds(std::isnan(delay) ? 0.1 : std::max(std::min(delay, kLongestDelay), kShortestDelay)) {}

double AnimatedImageService::frameDelay(const std::optional<FrameTiming>& timing) {
    constexpr double kDefaultDelay = 0.1;
    // Zero and near-zero durations are how files say "as fast as you like"; they fall through.
    constexpr double kShortestStatedDelay = 0.01;
    if (!timing) return kDefaultDelay;
    // The comparison is strict, so exactly 0.01 falls back to 0.1, while 0.015 is accepted here
    // and raised to 0.02 by AnimatedFrame. NaN fails it too.
    const auto usable = [](const std::optional<double>& value) { return value && *value > kShortestStatedDelay; };
    for (const auto& [unclamped, stored] : {std::pair{timing->gifUnclampedDelay, timing->gifDelay},
                                            std::pair{timing->webpUnclampedDelay, timing->webpDelay},
                                            std::pair{timing->apngUnclampedDelay, timing->apngDelay}}) {
        if (usable(unclamped)) return *unclamped;
        if (usable(stored)) return *stored;
    }
    return kDefaultDelay;
}

std::optional<AnimatedImageSequence> AnimatedImageService::loadAnimationIfAnimated(const QString& path,
                                                                                   int maxFrames) const {
    if (maxFrames < 2) return std::nullopt;
    AnimatedImageSequence sequence;
    try {
        KestAnimation animation =
            KestImageLoader::loadFrames(path, std::min(maxFrames, kMaxAnimationFrames), kMaxAnimationBytes);
        for (KestAnimationFrame& frame : animation.frames) {
            std::optional<FrameTiming> timing;
            if (frame.delaySeconds) {
                timing = FrameTiming{};
                switch (animation.format) {
                    case KestAnimation::Format::gif:
                        timing->gifUnclampedDelay = timing->gifDelay = frame.delaySeconds;
                        break;
                    case KestAnimation::Format::webp:
                        timing->webpUnclampedDelay = timing->webpDelay = frame.delaySeconds;
                        break;
                    case KestAnimation::Format::apng:
                        timing->apngUnclampedDelay = timing->apngDelay = frame.delaySeconds;
                        break;
                    // Pages of a document-like file have no slot, so the empty timing leads to the
                    // default even when a duration was given.
                    case KestAnimation::Format::pages:
                        break;
                }
            }
            sequence.frames.append(AnimatedFrame(std::move(frame.image), frameDelay(timing)));
        }
    } catch (const std::bad_alloc&) {
        // Frames gathered before memory ran out are discarded; a partial animation is not
        // returned.
        return std::nullopt;
    }
    if (!sequence.isAnimated()) return std::nullopt;
    return sequence;
}
