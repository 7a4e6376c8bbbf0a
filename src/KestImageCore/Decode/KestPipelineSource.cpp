/*
 * Picks the libvips loader from the file's content, builds a lazy image and gives nullopt as soon
 * as one check fails. Size and orientation are tested before the colour conversion is added, the
 * band count after it. A libvips exception ends in the same nullopt.
 */
#include "KestImageCore/Decode/KestPipelineSource.h"

#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestImageCore/Decode/KestImageDecoders.h"

#include <QFile>

namespace KestPipelineSource {

std::optional<vips::VImage> open(const QString& path) {
    KestVipsBridge::ensureStarted();
    try {
        // A source object rather than a name: libvips reads options out of a name ending in "]".
        const vips::VSource source = vips::VSource::new_from_file(QFile::encodeName(path).constData());
        const char* loader = vips_foreign_find_load_source(source.get_source());
        // Without a loader the nickname stays empty, matches none of the three names and leaves by
        // the same exit as an unwanted format.
        const char* nickname = loader ? vips_nickname_find(g_type_from_name(loader)) : nullptr;
        const QByteArray nick = nickname ? QByteArray(nickname) : QByteArray();
        if (nick != "jpegload_source" && nick != "pngload_source" && nick != "webpload_source") {
            vips_error_clear();
            return std::nullopt;
        }
        const vips::VImage image = vips::VImage::new_from_source(
            source, "",
            vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        // The product is taken in 64 bits: 70000 x 70000 is 4.9 billion, past the range of int.
        if (image.width() <= 0 || image.height() <= 0 || qint64(image.width()) * image.height() > kKestMaxDecodedPixels)
            return std::nullopt;
        if (image.get_typeof(VIPS_META_ORIENTATION) != 0 && image.get_int(VIPS_META_ORIENTATION) != 1)
            return std::nullopt;
        const vips::VImage pixels = KestVipsBridge::toSRGB8(image);
        if (pixels.bands() != 3) return std::nullopt;
        return pixels;
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "no pipeline for" << path << error.what();
        vips_error_clear();
        return std::nullopt;
    }
}

}  // namespace KestPipelineSource
