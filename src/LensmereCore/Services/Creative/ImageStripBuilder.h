#pragma once
// Stitches images side by side (or one above the other) into one strip.
//
// Threading: no mutable state; safe from any thread. Files are decoded on a pool of the call's own;
// progress runs on the calling thread, in list order.
// Memory: the strip is sized from the files' headers and refused before any pixel is decoded when
// a side would pass 24,000 pixels. Needs no application object.
// Failure: throws `CreativeOutputsError`; a file that cannot be read is left out.
#include "LensmereCore/Models/ImageStripOptions.h"
#include "LensmereCore/Services/Creative/CreativeProgress.h"

#include <QImage>
#include <QStringList>

// No side of a stitched strip may pass this many pixels.
inline constexpr qint64 kStripMaximumSide = 24000;

namespace ImageStripBuilder {

QImage stitch(const QStringList& urls, const ImageStripOptions& options,
              const CreativeProgressCallback& onProgress = {}, const KestCancelToken& token = {});

}  // namespace ImageStripBuilder
