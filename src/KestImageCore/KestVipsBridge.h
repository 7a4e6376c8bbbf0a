#pragma once
// The one crossing between QImage (the decoded image type of the whole system: RGBA8888
// premultiplied, sRGB) and vips::VImage. Conversions copy only where the pixel layout differs.
// Threading: safe from any thread. Failure: a null QImage or an empty optional, never an exception.
#include <QImage>
#include <optional>
#include <vips/vips8>

namespace KestVipsBridge {

// Initialises libvips once per process (operation cache off for loads: files change under us).
void ensureStarted();

// Any vips image (any band count, format or interpretation) to RGBA8888 premultiplied sRGB.
QImage toQImage(const vips::VImage& image);
// A QImage to an unpremultiplied 4-band sRGB uchar vips image that owns its pixels.
std::optional<vips::VImage> fromQImage(const QImage& image);

}  // namespace KestVipsBridge
