/*
 * Builds the strip in two passes over the files. The first reads sizes from the headers and
 * refuses a strip that would be too large; the second decodes the pixels, scaled when a common
 * size is set, and the strip is then measured again from the real images and painted in list
 * order. Workers return values, and only the consuming callbacks store them in `planned` and
 * `images`. A file that fails in either pass is dropped, and the call throws when none is left.
 */
#include "LensmereCore/Services/Creative/ImageStripBuilder.h"

#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "LensmereCore/Services/Creative/CreativeOutputsError.h"
#include "LensmereCore/Services/Creative/CreativeSupport.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

using namespace CreativeSupport;

namespace {

struct StripSize {
    qint64 width = 0;
    qint64 height = 0;
};

// The size an image of `width` × `height` takes in the strip: its own, or scaled so that its side
// across the strip is `uniform` (each side at least 1, halves rounded away from zero).
StripSize sizeInStrip(qint64 width, qint64 height, StripDirection direction, std::optional<int> uniform) {
    if (!uniform) return {width, height};
    const double side = *uniform;
    // A vertical strip fixes the width: a 4000×3000 image with a uniform size of 1000 becomes
    // 1000×750. In a horizontal strip the height is fixed instead, giving 1333×1000.
    if (direction == StripDirection::vertical)
        return {std::max<qint64>(1, *uniform),
                std::max<qint64>(1, std::llround(side / double(std::max<qint64>(width, 1)) * double(height)))};
    return {std::max<qint64>(1, std::llround(side / double(std::max<qint64>(height, 1)) * double(width))),
            std::max<qint64>(1, *uniform)};
}

// Lengths add up along the strip, while the largest image sets the other side. Images of 400×300
// and 200×500 laid horizontally with spacing 10 and padding 20 give 600 + 40 + 10 = 650 by 500 +
// 40 = 540.
StripSize canvasSize(const std::vector<StripSize>& sizes, StripDirection direction, qint64 spacing, qint64 padding) {
    qint64 along = 0;
    qint64 across = 0;
    for (const StripSize& size : sizes) {
        along += direction == StripDirection::horizontal ? size.width : size.height;
        across = std::max(across, direction == StripDirection::horizontal ? size.height : size.width);
    }
    // Spacing falls only between images, hence one less than their number. An empty list would
    // subtract one spacing, so `stitch` calls this only with at least one size.
    along += 2 * padding + (qint64(sizes.size()) - 1) * spacing;
    across += 2 * padding;
    return direction == StripDirection::horizontal ? StripSize{along, across} : StripSize{across, along};
}

// A side of exactly 24,000 passes. Both sides are checked, since padding and a wide image can push
// the cross side over as well.
void refuseOversized(const StripSize& canvas) {
    if (canvas.width > kStripMaximumSide || canvas.height > kStripMaximumSide) {
        throw CreativeOutputsError::renderFailed(
            QStringLiteral("Stitched canvas (%1×%2) exceeds 24,000px safety limit. Enable uniform size.")
                .arg(canvas.width)
                .arg(canvas.height));
    }
}

}  // namespace

namespace ImageStripBuilder {

QImage stitch(const QStringList& urls, const ImageStripOptions& options, const CreativeProgressCallback& onProgress,
              const KestCancelToken& token) {
    if (urls.isEmpty()) throw CreativeOutputsError::noImages();
    const StripDirection direction = options.direction;
    // Limited again here: the fields may have been assigned after construction.
    const qint64 spacing = std::clamp<qint64>(options.spacing, 0, kStripMaximumSide);
    const qint64 padding = std::clamp<qint64>(options.padding, 0, kStripMaximumSide);
    // A size below the minimum counts as no uniform size at all. A huge one is cut to 24,001, not
    // 24,000, so that it stays over the limit and is refused instead of being quietly reduced.
    const std::optional<int> uniform =
        options.uniformCrossAxisSize && *options.uniformCrossAxisSize >= kStripMinimumUniformSize
            ? std::optional<int>(std::min<qint64>(*options.uniformCrossAxisSize, kStripMaximumSide + 1))
            : std::nullopt;
    const int total = static_cast<int>(urls.size());
    const FolderBrowserService browser;
    const KestImageCodecEngine engine;

    // The strip is sized from the headers and refused before any pixel is decoded.
    std::vector<std::optional<StripSize>> planned(static_cast<size_t>(total));
    mapFilesInOrder(
        total, KestParallel::defaultWindow() * 4,
        [&](int index) -> std::optional<StripSize> {
            const std::optional<ImageDocumentInfo> info = browser.readDocumentInfo(urls[index]);
            if (!info || info->pixelWidth < 1 || info->pixelHeight < 1) return std::nullopt;
            return sizeInStrip(info->pixelWidth, info->pixelHeight, direction, uniform);
        },
        [&](int index, std::optional<StripSize> size) { planned[static_cast<size_t>(index)] = size; }, token);
    std::vector<StripSize> plannedSizes;
    qint64 largestDecode = 1;
    // `planned` keeps one slot per file so that the second pass can look sizes up by index;
    // unreadable files leave theirs empty and must not add a spacing here.
    for (const std::optional<StripSize>& size : planned) {
        if (!size) continue;
        plannedSizes.push_back(*size);
        largestDecode = std::max(largestDecode, size->width * size->height);
    }
    // With no readable header the check is skipped; the second pass then yields only null images,
    // still reports progress, and ends in `noImages`.
    if (!plannedSizes.empty()) refuseOversized(canvasSize(plannedSizes, direction, spacing, padding));

    // With a common size each file is decoded straight at about its size in the strip (shrink on
    // load), then brought to exactly that size; without one it is decoded whole.
    std::vector<QImage> images;
    // Whole decodes can be far larger than anything planned for, so just two are kept in flight.
    int window = 2;
    // Four bytes per pixel of the largest planned image: 24000×1000 needs 96,000,000 bytes, so the
    // 512 MiB budget allows 5 files ahead, or fewer if the pool's default window is smaller.
    if (uniform) window = windowForBytes(largestDecode * 4);
    mapFilesInOrder(
        total, window,
        [&](int index) -> QImage {
            const std::optional<StripSize>& size = planned[static_cast<size_t>(index)];
            if (!size) return {};
            if (!uniform) return browser.loadOrientedImage(urls[index], std::nullopt);
            // The decode limit applies to the longer side, whichever direction the strip runs.
            const int longest = static_cast<int>(std::min<qint64>(std::max(size->width, size->height), INT_MAX));
            const QImage decoded = browser.loadOrientedImage(urls[index], longest);
            if (decoded.isNull()) return {};
            return engine.resize(decoded, static_cast<int>(size->width), static_cast<int>(size->height));
        },
        [&](int index, QImage image) {
            // Results arrive in list order, so appending keeps the order of the files. Progress
            // counts dropped files too and therefore still reaches `total`.
            if (!image.isNull()) images.push_back(std::move(image));
            if (onProgress) onProgress(index + 1, total);
        },
        token);
    if (images.empty()) throw CreativeOutputsError::noImages();

    // Laid out from the pixels actually decoded.
    std::vector<StripSize> sizes;
    sizes.reserve(images.size());
    for (const QImage& image : images)
        sizes.push_back({image.width(), image.height()});
    const StripSize canvasExtent = canvasSize(sizes, direction, spacing, padding);
    // Checked a second time because a decoded image may differ in size from what its header
    // promised, and files may have dropped out.
    refuseOversized(canvasExtent);

    QImage canvas = newCanvas(canvasExtent.width, canvasExtent.height);
    if (canvas.isNull())
        throw CreativeOutputsError::renderFailed(QStringLiteral("Could not allocate stitched image canvas."));
    canvas.fill(options.darkBackground ? QColor::fromRgbF(0.08f, 0.09f, 0.11f) : QColor(Qt::white));
    QPainter painter;
    if (!painter.begin(&canvas))
        throw CreativeOutputsError::renderFailed(QStringLiteral("Failed to finalize stitched image."));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qint64 width = canvasExtent.width;
    const qint64 height = canvasExtent.height;
    // Starts after the leading padding; the spacing added after the last image is never used.
    qint64 along = padding;
    for (const QImage& image : images) {
        if (direction == StripDirection::horizontal) {
            // Centred across the strip, the halving truncating as on a canvas measured upwards.
            const qint64 bottom = (height - image.height()) / 2;
            // An odd spare pixel goes above the image: on a canvas 105 high, an image of 100 gets
            // `bottom` 2 and is drawn at y = 3.
            painter.drawImage(QPoint(int(along), int(height - bottom - image.height())), image);
            along += image.width() + spacing;
        } else {
            // Here the truncation puts the odd pixel on the right. `width` already includes the
            // padding on both sides, so centring needs no separate offset.
            const qint64 left = (width - image.width()) / 2;
            painter.drawImage(QPoint(int(left), int(along)), image);
            along += image.height() + spacing;
        }
    }
    // The painter must let go of the canvas before the image is handed to the caller.
    painter.end();
    if (canvas.isNull()) throw CreativeOutputsError::renderFailed(QStringLiteral("Failed to finalize stitched image."));
    return canvas;
}

}  // namespace ImageStripBuilder
