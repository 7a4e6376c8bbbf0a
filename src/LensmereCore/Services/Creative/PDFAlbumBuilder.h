#pragma once
// Multi-page PDF albums: one page per image, in points as large as the image in pixels.
//
// Threading: no mutable state; safe from any thread. Files are decoded on a pool of the call's own,
// a few ahead (full-size decodes of camera files run to 100 MB each). Needs no application object.
// Failure: throws `CreativeOutputsError` (noImages when no page could be made).
#include "LensmereCore/Services/Creative/CreativeProgress.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>
#include <optional>

namespace PDFAlbumBuilder {

QByteArray build(const QList<QImage>& images);
// One page per file that loads, each upright and no longer than `maxEdge` (no limit when none).
QByteArray build(const QStringList& urls, std::optional<int> maxEdge, const CreativeProgressCallback& onProgress = {},
                 const KestCancelToken& token = {});

}  // namespace PDFAlbumBuilder
