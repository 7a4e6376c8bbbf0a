#pragma once
// What the editor needs from the folder browser and the metadata reader: which files are images,
// the listing and sorting of a folder, one file's facts and metadata, and upright decodes (whole or
// bounded). `ServiceImageLoading` is the program's adapter over the core's services; tests wrap it
// to count decodes or to make files disappear at the right moment.
//
// Threading: implementations are safe from any thread (the editor decodes on its pools).
// Failure: nothing throws; see FolderBrowserService and ImageMetadataService.
#include "KestImageCore/Decode/KestDecodeFailure.h"
#include "LensmereCore/Models/ExifMetadataReport.h"
#include "LensmereCore/Models/ImageDocumentInfo.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

class ImageLoading {
public:
    virtual ~ImageLoading() = default;
    virtual bool isSupportedImage(const QString& path) const = 0;
    virtual FolderBrowserService::SiblingImages siblingImages(const QString& path, bool includeSubfolders) const = 0;
    virtual QStringList sortImages(const QStringList& images, FolderSortOrder order,
                                   const QHash<QString, int>& ratings) const = 0;
    virtual std::optional<ImageDocumentInfo> readDocumentInfo(const QString& path) const = 0;
    virtual ExifMetadataReport inspect(const QString& path) const = 0;
    // Upright; null when the file cannot be decoded.
    virtual QImage loadOrientedImage(const QString& path, std::optional<int> maxPixelSize) const = 0;
    // Why `loadOrientedImage` with the same bound gives no picture (none when it gives one). Asked only
    // after a decode failed, so a file that shows costs nothing more.
    virtual KestDecodeFailure decodeFailure(const QString& path, std::optional<int> maxPixelSize) const;
};

// Owns its own folder browser and metadata reader (both hold no state), so a background task that
// keeps this adapter alive never reaches into a view model that has gone.
class ServiceImageLoading final : public ImageLoading {
public:
    bool isSupportedImage(const QString& path) const override;
    FolderBrowserService::SiblingImages siblingImages(const QString& path, bool includeSubfolders) const override;
    QStringList sortImages(const QStringList& images, FolderSortOrder order,
                           const QHash<QString, int>& ratings) const override;
    std::optional<ImageDocumentInfo> readDocumentInfo(const QString& path) const override;
    ExifMetadataReport inspect(const QString& path) const override;
    QImage loadOrientedImage(const QString& path, std::optional<int> maxPixelSize) const override;

private:
    FolderBrowserService browser_;
    ImageMetadataService metadata_;
};
