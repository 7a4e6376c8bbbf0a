#pragma once
// An opened image file: its frame count, the properties of each frame and decodes of it, through
// the one decoder chain of the engines (libvips, then libraw for camera raw, then QImageReader,
// then Magick++). Every caller that needs pixels or image properties from a file comes here.
//
// Ownership: a source holds the path and what it learned when it was opened; it keeps no file open
// and no decoded pixels. Threading: safe from any thread; sources are independent.
// Failure: `open` returns none for anything that is not a readable image; decodes return a null
// QImage. Nothing here throws or aborts, whatever the file holds: every library error is caught
// at this border.
#include "KestImageCore/Decode/KestDecodeFailure.h"

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

struct KestImageProperties {
    // Size of the stored pixels, before the orientation is applied.
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    std::optional<int> orientation;  // Exif orientation 1…8, when the file states one
    std::optional<double> dpiWidth;  // horizontal resolution in dots per inch
    std::optional<bool> hasAlpha;
    std::optional<QString> colorModel;   // "RGB", "Gray", "CMYK" or "Lab"
    std::optional<QString> profileName;  // the description of the embedded ICC profile
    bool hasGPS = false;                 // the file carries a GPS block, whatever it holds
    std::optional<QString> cameraModel;  // Exif/TIFF model, as stored
    int bitsPerComponent = 8;
};

class KestImageSource {
public:
    // None when the path cannot be read or holds no image any decoder of the chain knows.
    static std::optional<KestImageSource> open(const QString& path);
    // The same, with the reason for none in `failure` (KestImageLoader checks the path first).
    static std::optional<KestImageSource> open(const QString& path, KestDecodeFailure& failure);

    const QString& path() const { return path_; }
    // Frames of an animation, pages of a TIFF or PDF; at least 1.
    int imageCount() const { return imageCount_; }
    const KestImageProperties& properties() const { return properties_; }

    // The stored pixels of frame `index`, not rotated, as RGBA8888 premultiplied sRGB.
    QImage createImage(int index = 0) const;
    // An upright decode of frame 0 whose longer side is at most `maxPixelSize` (never enlarged),
    // decoded with shrink-on-load from the full image, never from an embedded thumbnail — except
    // for camera raw files, whose embedded preview serves when it is at least as large as asked.
    QImage createThumbnail(int maxPixelSize) const;
    // The whole frame 0 with its orientation applied.
    QImage createOrientedImage() const;

    // The stated canvas is beyond what is decoded whole, or as a thumbnail.
    bool tooLargeToDecode() const { return properties_.pixelWidth * properties_.pixelHeight > maxImagePixels_; }
    bool tooLargeForThumbnail() const { return properties_.pixelWidth * properties_.pixelHeight > maxThumbnailPixels_; }

private:
    KestImageSource() = default;
    enum class Decoder { Vips, Raw, Qt, Magick };
    QString path_;
    Decoder decoder_ = Decoder::Vips;
    int imageCount_ = 1;
    KestImageProperties properties_;
    // Stored pixel counts above which decodes are refused: a tiny file can claim a huge canvas.
    qint64 maxImagePixels_ = 0;
    qint64 maxThumbnailPixels_ = 0;
};
