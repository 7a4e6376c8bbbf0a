#include "LensmereCore/Services/Render/AnimatedImageService.h"

#include "KestImageCore/Decode/KestImageSource.h"
#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Decode/AnimationFormats/APNGDecoder.h"
#include "KestImageCore/Decode/AnimationFormats/GIFFrameTable.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <vips/vips8>

using vips::VImage;

AnimatedFrame::AnimatedFrame(QImage frameImage, double delay)
    : image(std::move(frameImage)),
      delaySeconds(std::isnan(delay) ? 0.1 : std::max(std::min(delay, kLongestDelay), kShortestDelay)) {}

double AnimatedImageService::frameDelay(const std::optional<FrameTiming>& timing) {
    constexpr double kDefaultDelay = 0.1;
    // Zero and near-zero durations are how files say "as fast as you like"; they fall through.
    constexpr double kShortestStatedDelay = 0.01;
    if (!timing) return kDefaultDelay;
    const auto usable = [](const std::optional<double>& value) { return value && *value > kShortestStatedDelay; };
    for (const auto& [unclamped, stored] :
         {std::pair{timing->gifUnclampedDelay, timing->gifDelay}, std::pair{timing->webpUnclampedDelay, timing->webpDelay},
          std::pair{timing->apngUnclampedDelay, timing->apngDelay}}) {
        if (usable(unclamped)) return *unclamped;
        if (usable(stored)) return *stored;
    }
    return kDefaultDelay;
}

namespace {

enum class Container { gif, webp, png, pdf, other };

Container containerOf(QByteArrayView bytes) {
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return Container::gif;
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == QByteArrayView("WEBP"))
        return Container::webp;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return Container::png;
    if (bytes.startsWith("%PDF")) return Container::pdf;
    return Container::other;
}

void releaseShared(void* holder) { delete static_cast<QImage*>(holder); }

// Page `index` of a tall image of stacked pages, sharing its pixels (no copy).
QImage pageOf(const QImage& pages, int index, int pageHeight) {
    const uchar* start = pages.constBits() + qsizetype(index) * pageHeight * pages.bytesPerLine();
    return QImage(start, pages.width(), pageHeight, pages.bytesPerLine(), pages.format(), releaseShared,
                  new QImage(pages));
}

// The compressed file is held in memory while its frames are decoded.
constexpr qint64 kMaxAnimationFileBytes = qint64(1) << 30;

// How many frames of `frameBytes` each may be decoded within the frame and memory bounds.
int framesWithinBounds(int wanted, qint64 frameBytes) {
    if (frameBytes <= 0) return 0;
    return int(std::min<qint64>(wanted, kMaxAnimationBytes / frameBytes));
}

struct StackedPages {
    QImage pages;  // `count` pages one above the other
    int count = 0;
    int pageHeight = 0;
    std::vector<int> delaysMs;  // as libvips reports them, when it does
};

// The first frames (at most `wanted`) of a GIF or WebP, composited by libvips in one decode: the
// formats are sequential, so decoding page by page would decode every earlier page again.
std::optional<StackedPages> decodeStacked(QByteArrayView bytes, int wanted) {
    KestVipsBridge::ensureStarted();
    try {
        const VImage header = VImage::new_from_buffer(bytes.data(), size_t(bytes.size()), "",
                                                      VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        const int pageCount = header.get_typeof(VIPS_META_N_PAGES) != 0 ? header.get_int(VIPS_META_N_PAGES) : 1;
        const int count = framesWithinBounds(std::min(wanted, pageCount), qint64(header.width()) * header.height() * 4);
        if (count < 2) return std::nullopt;
        const VImage stacked = VImage::new_from_buffer(
            bytes.data(), size_t(bytes.size()), "",
            VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("n", count));
        StackedPages result;
        result.count = count;
        result.pageHeight = stacked.get_typeof(VIPS_META_PAGE_HEIGHT) != 0 ? stacked.get_int(VIPS_META_PAGE_HEIGHT)
                                                                           : stacked.height() / count;
        if (stacked.get_typeof("delay") != 0) result.delaysMs = stacked.get_array_int("delay");
        if (result.pageHeight <= 0 || qint64(result.pageHeight) * count != stacked.height()) return std::nullopt;
        result.pages = KestVipsBridge::toQImage(stacked);
        if (result.pages.isNull() || result.pages.height() != stacked.height()) return std::nullopt;
        return result;
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<AnimatedImageSequence> AnimatedImageService::loadAnimationIfAnimated(const QString& path,
                                                                                  int maxFrames) const {
    if (maxFrames < 2) return std::nullopt;
    const int wanted = std::min(maxFrames, kMaxAnimationFrames);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Read, not mapped: a file cut short by another program while mapped would end the process.
    const Container container = containerOf(file.peek(16));
    QByteArray data;
    if (container == Container::gif || container == Container::webp || container == Container::png) {
        if (info.size() > kMaxAnimationFileBytes) return std::nullopt;
        try {
            data = file.readAll();
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
        if (data.isEmpty()) return std::nullopt;
    }
    const QByteArrayView bytes(data);

    AnimatedImageSequence sequence;
    try {
        switch (container) {
        case Container::gif: {
            // A frame whose data is cut off is left out: libvips would fill it with what it has.
            const std::vector<GIFFrameInfo> table = GIFFrameTable::scan(bytes);
            if (table.size() < 2) return std::nullopt;
            const std::optional<StackedPages> stacked = decodeStacked(bytes, std::min<int>(wanted, int(table.size())));
            if (!stacked) return std::nullopt;
            for (int i = 0; i < stacked->count; ++i) {
                if (!table[size_t(i)].complete) continue;
                const double stored = table[size_t(i)].delayCentiseconds / 100.0;
                FrameTiming timing;
                timing.gifUnclampedDelay = stored;
                timing.gifDelay = stored;
                sequence.frames.append(AnimatedFrame(pageOf(stacked->pages, i, stacked->pageHeight), frameDelay(timing)));
            }
            break;
        }
        case Container::webp: {
            const std::optional<StackedPages> stacked = decodeStacked(bytes, wanted);
            if (!stacked) return std::nullopt;
            for (int i = 0; i < stacked->count; ++i) {
                std::optional<FrameTiming> timing;
                if (size_t(i) < stacked->delaysMs.size()) {
                    const double stored = stacked->delaysMs[size_t(i)] / 1000.0;
                    timing = FrameTiming{};
                    timing->webpUnclampedDelay = stored;
                    timing->webpDelay = stored;
                }
                sequence.frames.append(AnimatedFrame(pageOf(stacked->pages, i, stacked->pageHeight), frameDelay(timing)));
            }
            break;
        }
        case Container::png: {
            if (APNGDecoder::announcedFrameCount(bytes) < 2) return std::nullopt;
            for (APNGDecoder::Frame& frame : APNGDecoder::decode(bytes, wanted, kMaxAnimationBytes)) {
                FrameTiming timing;
                timing.apngUnclampedDelay = frame.delaySeconds;
                timing.apngDelay = frame.delaySeconds;
                sequence.frames.append(AnimatedFrame(std::move(frame.image), frameDelay(timing)));
            }
            break;
        }
        case Container::pdf: return std::nullopt;
        case Container::other: {
            // Multi-page TIFF, HEIF collections and the like: pages decode independently.
            const std::optional<KestImageSource> source = KestImageSource::open(path);
            if (!source || source->imageCount() < 2) return std::nullopt;
            qint64 kept = 0;
            const int count = std::min(wanted, source->imageCount());
            for (int i = 0; i < count; ++i) {
                QImage page = source->createImage(i);
                if (page.isNull()) continue;
                if (kept + page.sizeInBytes() > kMaxAnimationBytes) break;
                kept += page.sizeInBytes();
                sequence.frames.append(AnimatedFrame(std::move(page), frameDelay(FrameTiming{})));
            }
            break;
        }
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!sequence.isAnimated()) return std::nullopt;
    return sequence;
}
