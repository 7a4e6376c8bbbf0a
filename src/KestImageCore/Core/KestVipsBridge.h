#pragma once
// The one crossing between QImage (the decoded image type of the whole system: RGBA8888
// premultiplied, sRGB) and vips::VImage. Conversions copy only where the pixel layout differs.
// Threading: safe from any thread. Failure: a null QImage or an empty optional, never an exception.
//
// Ownership: a QImage made here owns its pixels (the buffer libvips rendered into, adopted without a
// copy). A VImage made here keeps the QImage pixels it reads alive for as long as libvips needs them,
// so the caller may drop its QImage at once.
#include <QImage>
#include <optional>
#include <vips/vips8>

namespace KestVipsBridge {

// Initialises libvips once per process: operation cache off (files change under the program, and
// a cached load would return the old pixels), libvips warnings routed to a silent log category.
void ensureStarted();
// How many libvips workers each pipeline may start (libvips' own default is one per core). A program that
// already runs many decodes at once, one file per thread, gains no speed from more (JPEG and PNG decode
// serially) and pays for each with a thread, its pixel buffers and a malloc arena.
void setWorkersPerPipeline(int workers);

// Any vips image (any band count, format or interpretation) to RGBA8888 premultiplied sRGB.
// An embedded ICC profile ("icc-profile-data") is honoured: the pixels are transformed to sRGB;
// without one, CMYK goes through libvips' built-in CMYK profile and every other colour space
// through vips colourspace. 16-bit and float inputs are brought to 8 bits.
QImage toQImage(const vips::VImage& image);
// The conversion of `toQImage` as a pipeline step: the image as 8-bit sRGB (3 bands, 4 with alpha),
// computed as it is read.
vips::VImage toSRGB8(const vips::VImage& image);
// A QImage to an unpremultiplied 4-band sRGB uchar vips image that owns its pixels.
std::optional<vips::VImage> fromQImage(const QImage& image);

// For linear operations that are correct on premultiplied data (resampling): the QImage as a
// 4-band uchar image of its premultiplied bytes, shared, not converted.
std::optional<vips::VImage> premultipliedView(const QImage& image);
// The inverse of `premultipliedView`: 4-band premultiplied pixels back to a QImage. Channels that
// resampling pushed above their alpha are clamped, so the result is valid premultiplied data.
QImage fromPremultiplied(const vips::VImage& image);

// True when every pixel's alpha is 255, so a saver may drop the alpha band. Large images are
// scanned in bands over the thread pool, stopping at the first translucent band.
bool isOpaque(const QImage& image);

}  // namespace KestVipsBridge
