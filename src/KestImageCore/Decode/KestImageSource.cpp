#include "KestImageCore/Decode/KestImageSource.h"

#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestImageOrientation.h"
#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Decode/KestImageDecoders.h"
#include "KestImageCore/Decode/KestImageLoader.h"
#include "KestImageCore/Decode/KestPNGChunkWalk.h"

#include <exception>

std::optional<KestImageSource> KestImageSource::open(const QString& path) {
    KestDecodeFailure failure = KestDecodeFailure::none;
    return open(path, failure);
}

std::optional<KestImageSource> KestImageSource::open(const QString& path, KestDecodeFailure& failure) {
    failure = KestImageLoader::checkFile(path);
    if (failure != KestDecodeFailure::none) return std::nullopt;
    // Before any decoder: libpng would allocate what a chunk claims, however short the file.
    if (const KestPNGChunkWalk::Verdict verdict = KestPNGChunkWalk::checkFile(path);
        verdict == KestPNGChunkWalk::Verdict::chunkPastEnd || verdict == KestPNGChunkWalk::Verdict::badChunk) {
        qCDebug(lcKestImageCore) << "refused PNG whose chunks do not fit in the file:" << path;
        failure = KestDecodeFailure::corrupt;
        return std::nullopt;
    }
    failure = KestDecodeFailure::unsupported;
    try {
        // The chain is chosen by the file's bytes: libvips for what it reads natively; libraw for
        // camera raw (many raw files are TIFF containers libvips would read as their small
        // first page, so libraw looks at every TIFF first); then Qt's plugins; then ImageMagick.
        // A file is given to one stage only once an earlier one has found it is not its own.
        const KestVipsDecoder::Sniff sniff = KestVipsDecoder::sniff(path);
        std::optional<KestDecoderProbe> probe;
        Decoder decoder = Decoder::Vips;
        if (sniff != KestVipsDecoder::Sniff::Native) {
            probe = KestRawDecoder::probe(path);
            decoder = Decoder::Raw;
        }
        if (!probe && sniff != KestVipsDecoder::Sniff::NotVips) {
            probe = KestVipsDecoder::probe(path);
            decoder = Decoder::Vips;
            // libvips owns the format and could not read it: the later stages use the same
            // codec libraries and would only fail again, noisily.
            if (!probe) {
                failure = KestDecodeFailure::corrupt;
                return std::nullopt;
            }
        }
        if (!probe) {
            probe = KestQtDecoder::probe(path);
            decoder = Decoder::Qt;
        }
        if (!probe) {
            probe = KestMagickDecoder::probe(path);
            decoder = Decoder::Magick;
        }
        if (!probe) return std::nullopt;
        if (probe->properties.pixelWidth <= 0 || probe->properties.pixelHeight <= 0) {
            failure = KestDecodeFailure::corrupt;
            return std::nullopt;
        }

        KestImageSource source;
        source.path_ = path;
        source.decoder_ = decoder;
        source.imageCount_ = std::max(1, probe->imageCount);
        source.properties_ = probe->properties;
        source.maxImagePixels_ = probe->maxImagePixels;
        source.maxThumbnailPixels_ = probe->maxThumbnailPixels;
        failure = KestDecodeFailure::none;
        return source;
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "cannot open" << path << error.what();
        failure = KestDecodeFailure::corrupt;
        return std::nullopt;
    } catch (...) {
        failure = KestDecodeFailure::corrupt;
        return std::nullopt;
    }
}

QImage KestImageSource::createImage(int index) const {
    if (index < 0 || index >= imageCount_) return {};
    if (tooLargeToDecode()) return {};
    try {
        switch (decoder_) {
            case Decoder::Vips:
                return KestVipsDecoder::decode(path_, index, imageCount_);
            case Decoder::Raw:
                return index == 0 ? KestRawDecoder::decode(path_) : QImage();
            case Decoder::Qt:
                return KestQtDecoder::decode(path_, index);
            case Decoder::Magick:
                return index == 0 ? KestMagickDecoder::decode(path_) : QImage();
        }
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "cannot decode" << path_ << error.what();
    } catch (...) {
    }
    return {};
}

QImage KestImageSource::createThumbnail(int maxPixelSize) const {
    if (maxPixelSize <= 0) return {};
    if (tooLargeForThumbnail()) return {};
    try {
        const int orientation = properties_.orientation.value_or(1);
        switch (decoder_) {
            case Decoder::Vips:
                return KestVipsDecoder::thumbnail(path_, maxPixelSize);
            case Decoder::Raw:
                return KestRawDecoder::thumbnail(path_, maxPixelSize);
            case Decoder::Qt:
                return KestImageOrientation::apply(KestQtDecoder::thumbnail(path_, maxPixelSize), orientation);
            case Decoder::Magick:
                return KestImageOrientation::apply(
                    KestDecoderSupport::boundedScale(KestMagickDecoder::decode(path_), maxPixelSize), orientation);
        }
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "cannot make a thumbnail of" << path_ << error.what();
    } catch (...) {
    }
    return {};
}

QImage KestImageSource::createOrientedImage() const {
    return KestImageOrientation::apply(createImage(0), properties_.orientation.value_or(1));
}
