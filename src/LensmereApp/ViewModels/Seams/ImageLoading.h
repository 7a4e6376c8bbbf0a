#pragma once
// What the editor needs from the folder browser and the metadata reader: which files are images,
// the listing and sorting of a folder, one file's facts and metadata, and upright decodes (whole or
// bounded). `ServiceImageLoading` is the program's adapter over the core's services; tests wrap it
// to count decodes or to make files disappear at the right moment.
//
// Threading: implementations are safe from any thread (the editor decodes on its pools).
// Failure: nothing throws; see FolderBrowserService and ImageMetadataService.
#include "LensmereCore/Models/ExifMetadataReport.h"
#include "LensmereCore/Models/ImageDocumentInfo.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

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
};

class FolderBrowserService;
class ImageMetadataService;

// Borrows both services, which must outlive it.
class ServiceImageLoading final : public ImageLoading {
public:
    ServiceImageLoading(const FolderBrowserService& browser, const ImageMetadataService& metadata)
        : browser_(browser), metadata_(metadata) {}
    bool isSupportedImage(const QString& path) const override;
    FolderBrowserService::SiblingImages siblingImages(const QString& path, bool includeSubfolders) const override;
    QStringList sortImages(const QStringList& images, FolderSortOrder order,
                           const QHash<QString, int>& ratings) const override;
    std::optional<ImageDocumentInfo> readDocumentInfo(const QString& path) const override;
    ExifMetadataReport inspect(const QString& path) const override;
    QImage loadOrientedImage(const QString& path, std::optional<int> maxPixelSize) const override;

private:
    const FolderBrowserService& browser_;
    const ImageMetadataService& metadata_;
};
