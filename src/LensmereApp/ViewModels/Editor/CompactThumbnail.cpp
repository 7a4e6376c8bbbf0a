#include "LensmereApp/ViewModels/Editor/CompactThumbnail.h"

#include "LensmereApp/ViewModels/Editor/ByteBoundedImageCache.h"

#include <QBuffer>
#include <QImageWriter>
#include <atomic>

struct CompactThumbnail::Data {
    QByteArray bytes;
    QSize size;
    qint64 key = 0;
    bool lossless = false;
};

namespace {

// Decoders hand opaque photos over in formats with alpha: what counts is whether a pixel is transparent.
bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return true;
    const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* line = alpha.constScanLine(y);
        for (int x = 0; x < alpha.width(); ++x)
            if (line[x] != 255) return false;
    }
    return true;
}

// At this quality a photo's thumbnail shows no loss at its own size, and takes a tenth of its pixels' bytes.
constexpr int kJpegQuality = 90;

std::atomic<qint64> nextKey{1};

// The pictures decoded last.
using DecodedSet = ByteBoundedImageCache<qint64>;

DecodedSet& decodedSet() {
    static DecodedSet set(CompactThumbnail::kDecodedByteBound);
    return set;
}

QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) return {};
    return bytes;
}

}  // namespace

CompactThumbnail CompactThumbnail::fromImage(const QImage& image) {
    if (image.isNull()) return {};
    auto data = std::make_shared<Data>();
    data->size = image.size();
    if (isOpaque(image)) data->bytes = encoded(image.convertToFormat(QImage::Format_RGB888), "jpeg", kJpegQuality);
    // PNG is built into Qt; the JPEG writer is a plugin an installation may lack.
    if (data->bytes.isEmpty()) {
        data->lossless = true;
        data->bytes = encoded(image, "png", -1);
    }
    if (data->bytes.isEmpty()) return {};
    data->bytes.squeeze();
    data->key = nextKey.fetch_add(1);
    CompactThumbnail thumbnail;
    thumbnail.d_ = std::move(data);
    return thumbnail;
}

QSize CompactThumbnail::size() const {
    return d_ ? d_->size : QSize();
}

qint64 CompactThumbnail::cacheKey() const {
    return d_ ? d_->key : 0;
}

qsizetype CompactThumbnail::byteSize() const {
    return d_ ? d_->bytes.size() : 0;
}

QImage CompactThumbnail::image() const {
    if (!d_) return {};
    if (QImage hit = decodedSet().find(d_->key); !hit.isNull()) return hit;
    QImage decoded = QImage::fromData(d_->bytes, d_->lossless ? "png" : "jpeg");
    if (!decoded.isNull()) decodedSet().insert(d_->key, decoded);
    return decoded;
}

QImage CompactThumbnail::decodedAtHand() const {
    return d_ ? decodedSet().find(d_->key) : QImage();
}

qint64 CompactThumbnail::decodedBytes() {
    return decodedSet().bytes();
}

void CompactThumbnail::clearDecoded() {
    decodedSet().clear();
}
