#include "LensmereApp/ViewModels/Seams/ImageLoading.h"

#include "KestImageCore/Decode/KestImageLoader.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"

#include <vips/vips.h>

namespace {
// Each thread that decodes keeps libvips' pixel buffers of its last pipelines for the next one. The view
// model's decodes run on many pool threads, a file at a time, so those buffers add up to hundreds of megabytes
// over a folder of large photos: each decode lets its thread's go once its picture is out.
struct ReleaseThreadBuffers {
    ~ReleaseThreadBuffers() { vips_thread_shutdown(); }
};
}  // namespace

KestDecodeFailure ImageLoading::decodeFailure(const QString& path, std::optional<int> maxPixelSize) const {
    return KestImageLoader::load(path, {.maxPixelSize = maxPixelSize}).failure;
}

bool ServiceImageLoading::isSupportedImage(const QString& path) const {
    return browser_.isSupportedImage(path);
}

FolderBrowserService::SiblingImages ServiceImageLoading::siblingImages(const QString& path,
                                                                       bool includeSubfolders) const {
    return browser_.siblingImages(path, includeSubfolders);
}

QStringList ServiceImageLoading::sortImages(const QStringList& images, FolderSortOrder order,
                                            const QHash<QString, int>& ratings) const {
    return browser_.sortImages(images, order, ratings);
}

std::optional<ImageDocumentInfo> ServiceImageLoading::readDocumentInfo(const QString& path) const {
    return browser_.readDocumentInfo(path);
}

ExifMetadataReport ServiceImageLoading::inspect(const QString& path) const {
    return metadata_.inspect(path);
}

QImage ServiceImageLoading::loadOrientedImage(const QString& path, std::optional<int> maxPixelSize) const {
    const ReleaseThreadBuffers release;
    return browser_.loadOrientedImage(path, maxPixelSize);
}
