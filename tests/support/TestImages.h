#pragma once
// Deterministic image fixtures for the tests: pixel makers and file writers. Files are written with
// libvips (and Qt or ImageMagick where libvips has no saver), never with the decoders under test.
// Every writer returns false when it could not write the file. Safe from any thread.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace TestImages {

// RGBA8888 premultiplied, opaque: red rises left to right, green top to bottom, blue is 128.
QImage makeGradient(int width, int height);
// One colour everywhere (alpha allowed); RGBA8888 premultiplied.
QImage makeSolid(int width, int height, const QColor& color);
// Four equal blocks, for checking where pixels land (orientation, flips).
QImage makeQuadrants(int width, int height, const QColor& topLeft, const QColor& topRight, const QColor& bottomLeft,
                     const QColor& bottomRight);

// Any format libvips saves, chosen by the path's extension (.jpg .png .webp .tif .gif .heic
// .avif .jxl .jp2 .v …). `orientation` is written as the Exif/TIFF orientation tag where the
// format carries one (JPEG, TIFF, WebP, HEIF).
bool writeImage(const QString& path, const QImage& image, std::optional<int> orientation = {});
bool writeJpeg(const QString& path, const QImage& image, int quality = 90, std::optional<int> orientation = {});
// Several frames of one size as an animation or multi-page file (.gif, .webp, .tif).
bool writeFrames(const QString& path, const QList<QImage>& frames, int delayMs = 100);
// 16-bit RGB(A) PNG (the image's 8-bit values scaled by 257).
bool writePng16(const QString& path, const QImage& image);
// 8- or 16-bit greyscale PNG of a horizontal ramp.
bool writeGrayPng(const QString& path, int width, int height, bool sixteenBit);
// A CMYK JPEG or TIFF (by extension) of one ink mix everywhere, 0…255 per ink.
bool writeCmyk(const QString& path, int width, int height, int c, int m, int y, int k);
// The image with an ICC profile embedded (JPEG, PNG, TIFF … by extension).
bool writeWithProfile(const QString& path, const QImage& image, const QByteArray& iccProfile);
// The image with Exif camera model and, when `withGps`, a GPS block.
bool writeJpegWithExif(const QString& path, const QImage& image, const QString& cameraModel, bool withGps);
// The image with a stated resolution in dots per inch (JPEG, PNG, TIFF … by extension).
bool writeWithResolution(const QString& path, const QImage& image, double dpi);
// An RGB profile with sRGB primaries and a linear (gamma 1) tone curve, made with lcms2;
// its description is "Kest linear sRGB".
QByteArray makeLinearSRGBProfile();
// Through Qt's writers: "bmp", "ico", "png" …
bool writeWithQt(const QString& path, const QImage& image, const char* format);
// Through ImageMagick (Magick++): "PSD", "TGA" …
bool writeWithMagick(const QString& path, const QImage& image, const char* format);
// A minimal DNG: the image mosaicked as 16-bit RGGB raw data, an optional JPEG preview in IFD0,
// camera "Kestrolyn TestCam", and the TIFF orientation tag.
bool writeDng(const QString& path, const QImage& image, const std::optional<QImage>& preview, int orientation = 1);

bool writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);
// The first `keepBytes` bytes of `source` written to `destination`.
bool writeTruncatedCopy(const QString& source, const QString& destination, qint64 keepBytes);

// The colour at (x, y) of a premultiplied image, unpremultiplied, for comparisons.
QColor pixelAt(const QImage& image, int x, int y);
// Channel distance within `tolerance` (per channel, 0…255).
bool colorsClose(const QColor& a, const QColor& b, int tolerance);

}  // namespace TestImages
