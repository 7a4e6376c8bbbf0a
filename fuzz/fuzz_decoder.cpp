// Fuzzes the decoder chain: the input becomes a file, which is opened (header sniffing by every
// stage: libvips, libraw, Qt's plugins, ImageMagick) and decoded whole, as a 64-pixel thumbnail
// and upright, exactly as the folder browser does with what it finds on disk.
//
// The file is named ".tga" so that inputs no stage recognises by content still reach the one
// reader chosen by extension. Seeds: small images of every format, as tests/support/TestImages
// writes them (fuzz/corpus-decoder, kept out of the repository). Run with -rss_limit_mb=4096:
// whole decodes are bounded at 2^28 pixels, and the libraries' own buffers come on top.
#include "KestImageCore/Decode/KestImageSource.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

namespace {

QString inputPath() {
    static const QString path = QDir::temp().filePath(QStringLiteral("lensmere-fuzz-decoder-%1.tga").arg(getpid()));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile file(inputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
        if (file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) abort();
    }
    if (const std::optional<KestImageSource> source = KestImageSource::open(inputPath())) {
        const KestImageProperties& properties = source->properties();
        if (properties.pixelWidth <= 0 || properties.pixelHeight <= 0 || source->imageCount() < 1) abort();
        const QImage whole = source->createImage(0);
        if (!whole.isNull() && whole.format() != QImage::Format_RGBA8888_Premultiplied) abort();
        const QImage thumbnail = source->createThumbnail(64);
        if (!thumbnail.isNull() && std::max(thumbnail.width(), thumbnail.height()) > 64) abort();
        (void)source->createOrientedImage();
        if (source->imageCount() > 1) (void)source->createImage(source->imageCount() - 1);
    }
    return 0;
}
