#pragma once
// A file as a libvips pipeline read sequentially, for a conversion that never holds the decoded
// image: the decoder yields lines as the encoder pulls them, so decoding and encoding overlap and
// only a few lines are in memory at once.
//
// Only JPEG, PNG and WebP files libvips reads itself, stored upright (Orientation 1 or none),
// without alpha, and within the whole-frame bound of the decoder chain; for every other file `open`
// gives none and the caller takes the chain. The pixels are those of the chain: 8-bit sRGB, an
// embedded profile honoured. A file that ends early fails when the pipeline runs (libvips reads
// it as it is pulled), never as a picture padded with grey.
//
// Threading: safe from any thread; each pipeline belongs to its caller. Failure: none, never throws.
#include <QString>
#include <optional>
#include <vips/vips8>

namespace KestPipelineSource {

std::optional<vips::VImage> open(const QString& path);

}  // namespace KestPipelineSource
