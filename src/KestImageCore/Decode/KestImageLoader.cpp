/*
 * Turns a path into one decoded image or a list of animation frames, reporting each failure of a
 * single decode as a value. Single decodes go through an opened KestImageSource, whose header
 * facts decide whether the frame exists and whether its canvas is small enough before any pixels
 * are made. Animations are sorted by their first bytes: GIF and WebP become one tall stack of
 * frames cut into views, PNG goes to its own reader, and anything else is decoded page by page.
 * File bytes stay in memory until the frames are built, because the readers work on views of them.
 */
#include "KestImageCore/Decode/KestImageLoader.h"

#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Decode/AnimationFormats/APNGDecoder.h"
#include "KestImageCore/Decode/AnimationFormats/GIFFrameTable.h"
#include "KestImageCore/Decode/KestImageDecoders.h"
#include "KestImageCore/Decode/KestPNGChunkWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <vips/vips8>

using vips::VImage;

// The switch has no default, so a compiler that checks enum switches can point out a new
// enumerator without a text. The return after it serves values outside the enum.
QString kestDecodeFailureText(KestDecodeFailure failure) {
    switch (failure) {
        case KestDecodeFailure::none:
            return {};
        case KestDecodeFailure::missing:
            return QStringLiteral("No such file");
        case KestDecodeFailure::notRegularFile:
            return QStringLiteral("Not a regular file");
        case KestDecodeFailure::unreadable:
            return QStringLiteral("The file cannot be read");
        case KestDecodeFailure::empty:
            return QStringLiteral("The file is empty");
        case KestDecodeFailure::unsupported:
            return QStringLiteral("Not an image format that can be read");
        case KestDecodeFailure::corrupt:
            return QStringLiteral("The image data is damaged");
        case KestDecodeFailure::tooLarge:
            return QStringLiteral("The image is too large to decode");
        case KestDecodeFailure::noSuchFrame:
            return QStringLiteral("The file has no such frame");
    }
    return {};
}

namespace {

using Container = KestAnimation::Format;

// Needs at most the first 12 bytes, so the 16 that loadFrames peeks are enough. A still PNG also
// answers apng; framesOf sorts it out by its announced frame count.
Container containerOf(QByteArrayView bytes) {
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return Container::gif;
    // The size test comes first because sliced(8, 4) requires 12 bytes to be there.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == QByteArrayView("WEBP"))
        return Container::webp;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return Container::apng;
    return Container::pages;
}

// QImage calls this when the last copy of a page view goes. The deleted holder is a QImage sharing
// the stack's pixels, so the whole stack stays in memory while any one page lives.
void releaseShared(void* holder) {
    delete static_cast<QImage*>(holder);
}

// Page `index` of a tall image of stacked pages, sharing its pixels (no copy).
QImage pageOf(const QImage& pages, int index, int pageHeight) {
    // With 1600 bytes per line and pages 100 rows high, page 2 starts at byte 2 * 100 * 1600 =
    // 320000.
    const uchar* start = pages.constBits() + qsizetype(index) * pageHeight * pages.bytesPerLine();
    return QImage(start, pages.width(), pageHeight, pages.bytesPerLine(), pages.format(), releaseShared,
                  new QImage(pages));
}

// The compressed file is held in memory while its frames are decoded.
constexpr qint64 kMaxAnimationFileBytes = qint64(1) << 30;

// When decodeStacked returns one, the height of `pages` is exactly count * pageHeight, which
// pageOf relies on for its pointers.
struct StackedPages {
    QImage pages;  // `count` pages one above the other
    int count = 0;
    int pageHeight = 0;
    std::vector<int> delaysMs;  // as libvips reports them, when it does
};

// The first frames (at most `wanted`) of a GIF or WebP, composited by libvips in one decode: the
// formats are sequential, so decoding page by page would decode every earlier page again.
std::optional<StackedPages> decodeStacked(QByteArrayView bytes, int wanted, qint64 maxBytes) {
    KestVipsBridge::ensureStarted();
    try {
        const VImage header = VImage::new_from_buffer(bytes.data(), size_t(bytes.size()), "",
                                                      VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        const int pageCount = header.get_typeof(VIPS_META_N_PAGES) != 0 ? header.get_int(VIPS_META_N_PAGES) : 1;
        const qint64 frameBytes = qint64(header.width()) * header.height() * 4;
        if (frameBytes <= 0) return std::nullopt;
        // The byte budget is turned into a frame count before decoding: a 1000 x 500 canvas takes
        // 2,000,000 bytes, so a budget of 67,108,864 allows 33 frames. Fewer than two is no
        // animation and gives none.
        const int count = int(std::min<qint64>(std::min(wanted, pageCount), maxBytes / frameBytes));
        if (count < 2) return std::nullopt;
        // Opened a second time because the number of pages to stack is a load option, and it is
        // only known once the header has been read.
        const VImage stacked =
            VImage::new_from_buffer(bytes.data(), size_t(bytes.size()), "",
                                    VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("n", count));
        StackedPages result;
        result.count = count;
        result.pageHeight = stacked.get_typeof(VIPS_META_PAGE_HEIGHT) != 0 ? stacked.get_int(VIPS_META_PAGE_HEIGHT)
                                                                           : stacked.height() / count;
        if (stacked.get_typeof("delay") != 0) result.delaysMs = stacked.get_array_int("delay");
        // The stack must divide evenly: five pages of 120 rows need exactly 600. The product is
        // 64-bit so that it cannot wrap.
        if (result.pageHeight <= 0 || qint64(result.pageHeight) * count != stacked.height()) return std::nullopt;
        result.pages = KestVipsBridge::toQImage(stacked);
        // A QImage with fewer rows than the stack would let pageOf point past its pixels.
        if (result.pages.isNull() || result.pages.height() != stacked.height()) return std::nullopt;
        return result;
    } catch (const vips::VError&) {
        // libvips gathers error text in a process-wide buffer; left there, it would turn up in the
        // message of a later, unrelated error.
        vips_error_clear();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// `bytes` is empty for pages, which are read through `path` instead. An empty result stands for a
// still image as well as for a failure.
std::vector<KestAnimationFrame> framesOf(const QString& path, Container container, QByteArrayView bytes, int wanted,
                                         qint64 maxBytes) {
    std::vector<KestAnimationFrame> frames;
    switch (container) {
        case Container::gif: {
            // A frame whose data is cut off is left out: libvips would fill it with what it has.
            const std::vector<GIFFrameInfo> table = GIFFrameTable::scan(bytes);
            if (table.size() < 2) return {};
            const std::optional<StackedPages> stacked =
                decodeStacked(bytes, std::min<int>(wanted, int(table.size())), maxBytes);
            if (!stacked) return {};
            for (int i = 0; i < stacked->count; ++i) {
                // Skipped only after the stack is decoded, so index i means the same image in the
                // table and in the stack.
                if (!table[size_t(i)].complete) continue;
                frames.push_back(
                    {pageOf(stacked->pages, i, stacked->pageHeight), table[size_t(i)].delayCentiseconds / 100.0});
            }
            break;
        }
        case Container::webp: {
            const std::optional<StackedPages> stacked = decodeStacked(bytes, wanted, maxBytes);
            if (!stacked) return {};
            for (int i = 0; i < stacked->count; ++i) {
                std::optional<double> delay;
                // libvips gives milliseconds, so 40 becomes 0.04 s. A frame beyond the end of the
                // list keeps no delay.
                if (size_t(i) < stacked->delaysMs.size()) delay = stacked->delaysMs[size_t(i)] / 1000.0;
                frames.push_back({pageOf(stacked->pages, i, stacked->pageHeight), delay});
            }
            break;
        }
        case Container::apng: {
            // Stricter than KestImageSource::open, which refuses only two of the verdicts: here
            // anything but sound ends the read.
            if (KestPNGChunkWalk::check(bytes) != KestPNGChunkWalk::Verdict::sound) return {};
            if (APNGDecoder::announcedFrameCount(bytes) < 2) return {};
            for (APNGDecoder::Frame& frame : APNGDecoder::decode(bytes, wanted, maxBytes))
                frames.push_back({std::move(frame.image), frame.delaySeconds});
            break;
        }
        case Container::pages: {
            // Multi-page TIFF, HEIF collections and the like: pages decode independently.
            const std::optional<KestImageSource> source = KestImageSource::open(path);
            if (!source || source->imageCount() < 2) return {};
            qint64 kept = 0;
            const int count = std::min(wanted, source->imageCount());
            for (int i = 0; i < count; ++i) {
                QImage page = source->createImage(i);
                // A damaged page costs none of the byte budget but does use up one of the `count`
                // tries.
                if (page.isNull()) continue;
                // The first page that would exceed the budget ends the list, even if a smaller one
                // follows.
                if (kept + page.sizeInBytes() > maxBytes) break;
                kept += page.sizeInBytes();
                frames.push_back({std::move(page), std::nullopt});
            }
            break;
        }
    }
    return frames;
}

}  // namespace

KestDecodeFailure KestImageLoader::checkFile(const QString& path) {
    if (path.isEmpty()) return KestDecodeFailure::missing;
    // stat, not open: the status of a FIFO or device is read without touching what is behind it.
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    // ENOTDIR means that a part of the path used as a folder is not one, so nothing can exist
    // there. Other errors, such as a folder that may not be searched, count as unreadable.
    if (::stat(name.constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? KestDecodeFailure::missing : KestDecodeFailure::unreadable;
    if (!S_ISREG(status.st_mode)) return KestDecodeFailure::notRegularFile;
    if (::access(name.constData(), R_OK) != 0) return KestDecodeFailure::unreadable;
    if (status.st_size <= 0) return KestDecodeFailure::empty;
    return KestDecodeFailure::none;
}

std::optional<KestImageSource> KestImageLoader::open(const QString& path, KestDecodeFailure* failure) {
    KestDecodeFailure why = KestDecodeFailure::none;
    std::optional<KestImageSource> source = KestImageSource::open(path, why);
    // Written on success too, so a caller's variable never keeps an old reason.
    if (failure) *failure = why;
    return source;
}

KestDecodeResult KestImageLoader::load(const QString& path, const KestDecodeRequest& request) {
    KestDecodeResult result;
    const std::optional<KestImageSource> source = KestImageSource::open(path, result.failure);
    if (!source) return result;
    // Filled in before the checks below, so a refused or damaged image still reports its frame
    // count and properties.
    result.imageCount = source->imageCount();
    result.properties = source->properties();

    if (request.frame < 0 || request.frame >= source->imageCount()) {
        result.failure = KestDecodeFailure::noSuchFrame;
        return result;
    }
    // Only frame 0 has a thumbnail path, and it is upright whatever `upright` says. Other frames
    // are decoded whole and scaled afterwards.
    if (request.maxPixelSize && request.frame == 0) {
        if (source->tooLargeForThumbnail()) {
            result.failure = KestDecodeFailure::tooLarge;
            return result;
        }
        // createThumbnail returns a null image for sizes below 1, which would be reported as
        // corrupt; the clamp turns such a request into 1 pixel.
        result.image = source->createThumbnail(std::max(*request.maxPixelSize, 1));
    } else {
        // createImage refuses the same canvases, but only with a null image, which would end as
        // corrupt instead of tooLarge.
        if (source->tooLargeToDecode()) {
            result.failure = KestDecodeFailure::tooLarge;
            return result;
        }
        const int orientation = source->properties().orientation.value_or(1);
        if (request.frame == 0 && request.upright && orientation != 1) result.image = source->createOrientedImage();
        // Also the fallback when the oriented decode gave nothing: the stored pixels are then
        // returned unrotated.
        if (result.image.isNull()) result.image = source->createImage(request.frame);
        // Reached with a size only for frames after the first. A 4000 x 3000 page bounded to 1000
        // becomes 1000 x 750.
        if (request.maxPixelSize && !result.image.isNull())
            result.image = KestDecoderSupport::boundedScale(result.image, *request.maxPixelSize);
    }
    if (result.image.isNull()) result.failure = KestDecodeFailure::corrupt;
    return result;
}

KestAnimation KestImageLoader::loadFrames(const QString& path, int maxFrames, qint64 maxBytes) {
    if (maxFrames < 2 || maxBytes <= 0 || checkFile(path) != KestDecodeFailure::none) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Read, not mapped: a file cut short by another program while mapped would end the process.
    const QByteArray head = file.peek(16);
    if (head.startsWith("%PDF")) return {};  // a document, not an animation
    const Container container = containerOf(head);
    QByteArray data;
    try {
        if (container != Container::pages) {
            if (file.size() > kMaxAnimationFileBytes) return {};
            data = file.readAll();
            if (data.isEmpty()) return {};
        }
        // `data` must outlive this call, since framesOf and its readers hold only a view of it.
        // For pages it is empty.
        return {container, framesOf(path, container, data, maxFrames, maxBytes)};
    } catch (const std::bad_alloc&) {
        return {};
    }
}
