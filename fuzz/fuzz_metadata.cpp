// Fuzzes the metadata services: the input becomes a file whose metadata is inspected, and then
// stripped in place, as "lensmere-cli exif" and "strip" do with what they are given. The JPEG and
// PNG metadata strippers also run on the bytes in memory.
//
// The file is named ".jpg"; the services judge files by content. Seeds: JPEG, PNG, WebP, TIFF
// and HEIF files with Exif, IPTC and XMP blocks (fuzz/corpus-metadata, kept out of the repository;
// `exiv2 -M` on the decoder corpus makes good ones). Run with -rss_limit_mb=4096.
#include "LensmereCore/Services/Formats/ContainerMetadataStripper.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

namespace {

QString inputPath() {
    static const QString path = QDir::temp().filePath(QStringLiteral("lensmere-fuzz-metadata-%1.jpg").arg(getpid()));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(inputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
        if (file.write(bytes) != bytes.size()) abort();
    }
    const ImageMetadataService service;
    const ExifMetadataReport report = service.inspect(inputPath());
    if (report.sensitiveTagCount < 0) abort();
    try {
        service.stripMetadataInPlace(inputPath());
    } catch (const KestError&) {
        // Refusals are expected; the file must then be as it was.
        QFile file(inputPath());
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes) abort();
    }
    ContainerMetadataStripper::stripJpeg(bytes, 6);
    ContainerMetadataStripper::stripPng(bytes, 6);
    return 0;
}
