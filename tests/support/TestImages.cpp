/*
 * Makes small synthetic pictures in memory and writes them out as image files with chosen
 * metadata. Most writers turn the QImage into a libvips image with toVips, alter its pixels or
 * header fields, and finish in save, where the path's extension picks the format. The DNG and
 * ImageMagick writers instead build the whole file in memory and hand it to writeBytes. libvips
 * must be running before it is used: toVips sees to that itself, and functions that create libvips
 * images directly call startVips first.
 */
#include "support/TestImages.h"

#include <Magick++.h>
#include <lcms2.h>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>
#include <vips/vips8>

using vips::VImage;

namespace TestImages {

namespace {

// Every path into libvips comes through here, and call_once makes concurrent first calls wait for
// one start. A cache size of zero stops libvips from keeping finished operations, so a path that
// is rewritten and loaded again is not answered from an old result.
void startVips() {
    static std::once_flag once;
    std::call_once(once, [] {
        VIPS_INIT("lensmere-tests");
        vips_cache_set_max(0);
    });
}

// Adapts g_free to the callback shape libvips expects, with two pointers in and an int out. It
// pairs with g_memdup2, which allocates with GLib, so the two must change together.
int freeCopy(void* data, void*) {
    g_free(data);
    return 0;
}

// Converts first, so that alpha is byte 3 of each pixel whatever layout the caller's image has.
// The scan stops at the first alpha below 255; an image without pixels counts as opaque.
bool isOpaque(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* p = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            if (p[4 * x + 3] != 255) return false;
    }
    return true;
}

// The image as straight (unpremultiplied) sRGB: 3 bands when opaque, else 4.
VImage toVips(const QImage& image) {
    startVips();
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // libvips takes the buffer as rows with no gaps, whereas QImage rows are addressed through a
    // stride. Copying width * 4 bytes per row drops any padding.
    QByteArray packed;
    packed.reserve(qsizetype(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y)
        packed.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), qsizetype(rgba.width()) * 4);
    // The copying constructor is needed because `packed` dies when this function returns, while
    // libvips reads pixels lazily, often not before save.
    VImage out = VImage(vips_image_new_from_memory_copy(packed.data(), size_t(packed.size()), rgba.width(),
                                                        rgba.height(), 4, VIPS_FORMAT_UCHAR));
    // Pixels from bare memory carry no colour meaning, so they are labelled sRGB here for later
    // conversions and savers.
    out = out.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // Keeps bands 0 to 2 and drops the constant alpha. Callers therefore check bands() before any
    // step that needs a fixed count.
    if (isOpaque(image)) out = out.extract_band(0, VImage::option()->set("n", 3));
    return out;
}

// Evaluation is lazy, so pixel work queued by the callers runs inside write_to_file, and its
// errors arrive here as VError along with those of the saver. encodeName gives the path in the
// file system's encoding.
bool save(VImage image, const QString& path, vips::VOption* options = nullptr) {
    try {
        image.write_to_file(QFile::encodeName(path).constData(), options);
        return true;
    } catch (const vips::VError&) {
        return false;
    }
}

// Little-endian TIFF writing for the DNG fixture.
class TiffWriter {
public:
    // One directory entry before layout. `count` is the number of values, not bytes: three shorts
    // have count 3 and six bytes of data. `data` must already be little-endian.
    struct Entry {
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray data;  // the value bytes, placed inline when they fit in four
    };

    static Entry shorts(quint16 tag, std::initializer_list<quint16> values) {
        QByteArray data;
        for (quint16 v : values)
            append16(data, v);
        return {tag, 3, quint32(values.size()), data};
    }
    static Entry longs(quint16 tag, std::initializer_list<quint32> values) {
        QByteArray data;
        for (quint32 v : values)
            append32(data, v);
        return {tag, 4, quint32(values.size()), data};
    }
    static Entry bytes(quint16 tag, std::initializer_list<quint8> values) {
        QByteArray data;
        for (quint8 v : values)
            data.append(char(v));
        return {tag, 1, quint32(values.size()), data};
    }
    // TIFF counts the terminating NUL as part of a string, so it is appended before the size is
    // taken: "abc" gives count 4.
    static Entry ascii(quint16 tag, const char* text) {
        QByteArray data(text);
        data.append('\0');
        return {tag, 2, quint32(data.size()), data};
    }
    // The caller passes the type because signed (10) and unsigned (5) rationals share one layout,
    // two 32-bit words each. The cast to quint32 keeps the bit pattern of negative numbers. Each
    // pair counts as one value.
    static Entry rationals(quint16 tag, quint16 type, std::initializer_list<std::pair<qint32, qint32>> values) {
        QByteArray data;
        for (const auto& [n, d] : values) {
            append32(data, quint32(n));
            append32(data, quint32(d));
        }
        return {tag, type, quint32(values.size()), data};
    }

    static void append16(QByteArray& out, quint16 v) {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    }
    static void append32(QByteArray& out, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    }
    // Overwrites four bytes in place without growing the array, so the slot must already exist. It
    // fills in offsets that were unknown when their entry was written.
    static void put32(QByteArray& out, qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char((v >> (8 * i)) & 0xFF);
    }

    // Appends an IFD (entries sorted by tag) with its out-of-line values; returns its offset.
    // `patch` receives, for each tag in `offsetTags`, the file offset of its 4-byte value.
    static quint32 writeIfd(QByteArray& file, std::vector<Entry> entries, quint32 nextIfd,
                            std::map<quint16, qsizetype>* patch = nullptr) {
        // TIFF requires ascending tags. Sorting the by-value copy here lets callers list or push
        // entries in whatever order reads best.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        // Directories must start on an even offset, so padding has to come before the offset is
        // taken.
        if (file.size() % 2) file.append('\0');
        const quint32 offset = quint32(file.size());
        // Two bytes for the entry count, twelve per entry and four for the next directory's
        // offset. Fourteen entries give 2 + 168 + 4 = 174 bytes. Knowing this up front lets value
        // offsets be computed while the table is still being built.
        const qsizetype tableSize = 2 + qsizetype(entries.size()) * 12 + 4;
        QByteArray table;
        QByteArray extra;
        append16(table, quint16(entries.size()));
        for (const Entry& entry : entries) {
            append16(table, entry.tag);
            append16(table, entry.type);
            append32(table, entry.count);
            // Tag, type and count are already in the table, so its end is where the value field
            // begins: offset + 10 for the first entry. Every tag is recorded. For a value over
            // four bytes the slot holds its offset, not the value itself.
            if (patch) (*patch)[entry.tag] = offset + table.size();
            if (entry.data.size() <= 4) {
                QByteArray inlineValue = entry.data;
                // Short values sit at the start of the field and are padded behind, as TIFF wants
                // them left-justified. A single short 16 becomes 10 00 00 00.
                inlineValue.append(QByteArray(4 - inlineValue.size(), '\0'));
                table.append(inlineValue);
            } else {
                // `extra` is appended straight after the table, so a value's place is the table's
                // end plus what `extra` holds so far. This must be computed before the value is
                // appended.
                append32(table, quint32(offset + tableSize + extra.size()));
                extra.append(entry.data);
                // Keeps the next out-of-line value on an even offset as well; the entry's count
                // does not include the pad byte.
                if (extra.size() % 2) extra.append('\0');
            }
        }
        append32(table, nextIfd);
        file.append(table);
        file.append(extra);
        return offset;
    }
};

}  // namespace

QImage makeGradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < width; ++x, p += 4) {
            // Integer scaling that reaches exactly 255 in the last column: with width 5, x = 2
            // gives 510 / 4 = 127 and x = 4 gives 255. A single column would divide by zero, so it
            // gets 0. As alpha is 255, these bytes are valid premultiplied values unchanged.
            p[0] = uchar(width > 1 ? x * 255 / (width - 1) : 0);
            p[1] = uchar(height > 1 ? y * 255 / (height - 1) : 0);
            p[2] = 128;
            p[3] = 255;
        }
    }
    return image;
}

QImage makeSolid(int width, int height, const QColor& color) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(color);
    return image;
}

QImage makeQuadrants(int width, int height, const QColor& topLeft, const QColor& topRight, const QColor& bottomLeft,
                     const QColor& bottomRight) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    // With odd sizes the right and bottom blocks take the extra pixel: width 5 splits into 2 and
    // 3. The rectangles thus cover the image with no gap or overlap.
    const int halfW = width / 2;
    const int halfH = height / 2;
    QPainter painter(&image);
    // The image's memory is uninitialised, so pixels must be replaced, not blended. With the
    // default mode a translucent colour would mix with leftover bytes.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, halfW, halfH, topLeft);
    painter.fillRect(halfW, 0, width - halfW, halfH, topRight);
    painter.fillRect(0, halfH, halfW, height - halfH, bottomLeft);
    painter.fillRect(halfW, halfH, width - halfW, height - halfH, bottomRight);
    return image;
}

bool writeImage(const QString& path, const QImage& image, std::optional<int> orientation) {
    VImage vipsImage = toVips(image);
    if (orientation) {
        // libvips images can be shared, so header fields are set on a copy. The pixels are not
        // turned; only the tag is added.
        vipsImage = vipsImage.copy();
        vipsImage.set(VIPS_META_ORIENTATION, *orientation);
    }
    return save(vipsImage, path);
}

bool writeJpeg(const QString& path, const QImage& image, int quality, std::optional<int> orientation) {
    VImage vipsImage = toVips(image);
    // JPEG has no alpha channel. flatten blends translucent pixels onto its default black
    // background.
    if (vipsImage.bands() == 4) vipsImage = vipsImage.flatten();
    if (orientation) {
        vipsImage = vipsImage.copy();
        vipsImage.set(VIPS_META_ORIENTATION, *orientation);
    }
    return save(vipsImage, path, VImage::option()->set("Q", quality));
}

bool writeFrames(const QString& path, const QList<QImage>& frames, int delayMs) {
    // The page height below is read from the first frame, so an empty list must leave here.
    if (frames.isEmpty()) return false;
    std::vector<VImage> pages;
    for (const QImage& frame : frames) {
        VImage page = toVips(frame);
        // toVips drops alpha frame by frame, so opaque and translucent frames would differ in band
        // count. An opaque alpha band brings them all to four.
        if (page.bands() == 3) page = page.bandjoin_const({255});
        pages.push_back(page);
    }
    // One image across stacks the frames into a tall strip, the form in which libvips holds
    // animations: three frames 20 pixels high become 60. The page height set next tells the saver
    // where to cut, so all frames need the same size.
    VImage joined = VImage::arrayjoin(pages, VImage::option()->set("across", 1)).copy();
    joined.set(VIPS_META_PAGE_HEIGHT, frames.first().height());
    // One delay per frame, in milliseconds. A loop count of 0 below means repeat for ever.
    joined.set("delay", std::vector<int>(size_t(frames.size()), delayMs));
    joined.set("loop", 0);
    return save(joined, path);
}

bool writePng16(const QString& path, const QImage& image) {
    VImage vipsImage = toVips(image);
    // The factor 257 maps the 8-bit range exactly onto 16 bits: 255 becomes 65535 and 128 becomes
    // 32896. The multiplication yields floating point, hence the second cast. The RGB16 label says
    // that values span 0…65535.
    vipsImage = (vipsImage.cast(VIPS_FORMAT_USHORT) * 257)
                    .cast(VIPS_FORMAT_USHORT)
                    .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    return save(vipsImage, path);
}

bool writeGrayPng(const QString& path, int width, int height, bool sixteenBit) {
    startVips();
    // Band 0 of xyz holds each pixel's x coordinate. At width 256 the factor is 1 and the value
    // equals x; the max keeps a width of 1 from dividing by zero.
    VImage ramp = VImage::xyz(width, height)[0] * (255.0 / std::max(1, width - 1));
    VImage gray = ramp.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    // Widens the ramp already rounded to 8 bits, so the file holds at most 256 distinct levels,
    // all multiples of 257.
    if (sixteenBit)
        gray = (gray.cast(VIPS_FORMAT_USHORT) * 257)
                   .cast(VIPS_FORMAT_USHORT)
                   .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16));
    return save(gray, path);
}

bool writeCmyk(const QString& path, int width, int height, int c, int m, int y, int k) {
    startVips();
    // The black image is all zeros, so multiplying by 0 and adding the ink amount gives every
    // pixel the same four values. The CMYK label keeps the four bands from being taken for RGB
    // with alpha.
    VImage ink = VImage::black(width, height, VImage::option()->set("bands", 4))
                     .linear({0, 0, 0, 0}, {double(c), double(m), double(y), double(k)})
                     .cast(VIPS_FORMAT_UCHAR)
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
    return save(ink, path);
}

bool writeWithProfile(const QString& path, const QImage& image, const QByteArray& iccProfile) {
    VImage vipsImage = toVips(image).copy();
    // libvips takes ownership of the block it is given and releases it through freeCopy, so it
    // cannot be handed memory that belongs to the QByteArray.
    void* copy = g_memdup2(iccProfile.constData(), size_t(iccProfile.size()));
    vipsImage.set(VIPS_META_ICC_NAME, freeCopy, copy, size_t(iccProfile.size()));
    return save(vipsImage, path);
}

bool writeJpegWithExif(const QString& path, const QImage& image, const QString& cameraModel, bool withGps) {
    VImage vipsImage = toVips(image).copy();
    // libvips builds the Exif block from such "exif-ifd…" fields when it saves. ifd3 is its name
    // for the GPS directory; the hemisphere letter alone makes that directory exist, without any
    // coordinates.
    vipsImage.set("exif-ifd0-Model", cameraModel.toUtf8().constData());
    if (withGps) vipsImage.set("exif-ifd3-GPSLatitudeRef", "N");
    return save(vipsImage, path);
}

bool writeWithResolution(const QString& path, const QImage& image, double dpi) {
    // libvips stores resolution in pixels per millimetre: 254 dpi becomes 10.
    const double perMillimetre = dpi / 25.4;
    return save(toVips(image).copy(VImage::option()->set("xres", perMillimetre)->set("yres", perMillimetre)), path);
}

QByteArray makeLinearSRGBProfile() {
    const cmsCIExyY whitePoint{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    // All three channels share one curve. lcms2 copies it into the profile, so it is freed once,
    // straight after creation, also when creation failed.
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&whitePoint, &primaries, curves);
    cmsFreeToneCurve(linear);
    if (!profile) return {};
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Kest linear sRGB");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsUInt32Number size = 0;
    // The first call has no buffer and only reports the size needed; the second fills an array of
    // that size. The description must be written before both, or it would be absent from the
    // bytes.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

bool writeWithQt(const QString& path, const QImage& image, const char* format) {
    QImageWriter writer(path, format);
    return writer.write(image.convertToFormat(QImage::Format_ARGB32));
}

bool writeWithMagick(const QString& path, const QImage& image, const char* format) {
    try {
        static std::once_flag once;
        // Magick++ has to be initialised before its first image is made, and once per process is
        // enough.
        std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        QByteArray packed;
        for (int y = 0; y < rgba.height(); ++y)
            packed.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), qsizetype(rgba.width()) * 4);
        Magick::Image magick(size_t(rgba.width()), size_t(rgba.height()), "RGBA", Magick::CharPixel,
                             packed.constData());
        // The image is encoded to memory, where no file extension can tell the format, so it is
        // named explicitly.
        magick.magick(format);
        Magick::Blob blob;
        magick.write(&blob);
        return writeBytes(path, QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
    } catch (const std::exception&) {
        return false;
    }
}

bool writeDng(const QString& path, const QImage& image, const std::optional<QImage>& preview, int orientation) {
    using W = TiffWriter;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int width = rgba.width();
    const int height = rgba.height();

    // RGGB mosaic, 16 bits per sample.
    QByteArray raw;
    raw.reserve(qsizetype(width) * height * 2);
    for (int y = 0; y < height; ++y) {
        const uchar* p = rgba.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Picks the one colour a sensor would record at this site: even rows alternate red and
            // green, odd rows green and blue. At x = 3, y = 1 the channel is 2, so byte 4 * 3 + 2
            // = 14 is read. The pattern bytes 0, 1, 1, 2 in the raw directory must agree with
            // this.
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            W::append16(raw, quint16(p[4 * x + channel] * 257));
        }
    }

    QByteArray jpeg;
    int previewWidth = 0;
    int previewHeight = 0;
    if (preview) {
        startVips();
        VImage previewImage = toVips(*preview);
        if (previewImage.bands() == 4) previewImage = previewImage.flatten();
        // Stripping metadata leaves the orientation tag in the TIFF directory as the only one in
        // the file.
        VipsBlob* blob = previewImage.jpegsave_buffer(VImage::option()->set("Q", 90)->set("strip", true));
        size_t length = 0;
        const void* data = vips_blob_get(blob, &length);
        // Copies the bytes out before the blob is released on the next line.
        jpeg = QByteArray(static_cast<const char*>(data), qsizetype(length));
        vips_area_unref(VIPS_AREA(blob));
        previewWidth = preview->width();
        previewHeight = preview->height();
    }

    // "II" and 42 ("*") mark little-endian TIFF; the last four bytes are the first directory's
    // offset, filled in later. The explicit length is needed because the literal contains NULs.
    QByteArray file("II*\0\0\0\0\0", 8);
    // Tag 273, the position of the pixel data, is 0 until the samples are appended. It must stay a
    // single long, so that its value sits inline where put32 can overwrite it.
    const std::vector<W::Entry> rawEntries{
        W::longs(254, {0}),
        W::longs(256, {quint32(width)}),
        W::longs(257, {quint32(height)}),
        W::shorts(258, {16}),
        W::shorts(259, {1}),
        W::shorts(262, {32803}),
        W::longs(273, {0}),
        W::shorts(277, {1}),
        W::longs(278, {quint32(height)}),
        W::longs(279, {quint32(raw.size())}),
        W::shorts(284, {1}),
        W::shorts(33421, {2, 2}),
        W::bytes(33422, {0, 1, 1, 2}),
        W::longs(50717, {65535}),
    };
    std::map<quint16, qsizetype> rawPatch;
    // The raw directory goes first because tag 330 in the main one needs its offset.
    const quint32 rawIfd = W::writeIfd(file, rawEntries, 0, &rawPatch);

    std::vector<W::Entry> mainEntries{
        W::ascii(271, "Kestrolyn"),
        W::ascii(272, "Kestrolyn TestCam"),
        W::shorts(274, {quint16(orientation)}),
        W::longs(330, {rawIfd}),
        W::bytes(50706, {1, 4, 0, 0}),
        W::ascii(50708, "Kestrolyn TestCam"),
        W::rationals(50721, 10,
                     {{10000, 10000},
                      {0, 10000},
                      {0, 10000},
                      {0, 10000},
                      {10000, 10000},
                      {0, 10000},
                      {0, 10000},
                      {0, 10000},
                      {10000, 10000}}),
        W::shorts(50778, {21}),
        W::rationals(50728, 5, {{1, 1}, {1, 1}, {1, 1}}),
    };
    // The preview is stored as one strip holding a complete JPEG stream, so the strip's byte count
    // is the JPEG's size and not width * height * 3.
    if (preview) {
        mainEntries.push_back(W::longs(254, {1}));
        mainEntries.push_back(W::longs(256, {quint32(previewWidth)}));
        mainEntries.push_back(W::longs(257, {quint32(previewHeight)}));
        mainEntries.push_back(W::shorts(258, {8, 8, 8}));
        mainEntries.push_back(W::shorts(259, {7}));
        mainEntries.push_back(W::shorts(262, {6}));
        mainEntries.push_back(W::longs(273, {0}));
        mainEntries.push_back(W::shorts(277, {3}));
        mainEntries.push_back(W::longs(278, {quint32(previewHeight)}));
        mainEntries.push_back(W::longs(279, {quint32(jpeg.size())}));
    } else {
        // Without a preview, IFD0 is a one-pixel stand-in, as the raw data lives in the sub-IFD.
        mainEntries.push_back(W::longs(254, {1}));
        mainEntries.push_back(W::longs(256, {1}));
        mainEntries.push_back(W::longs(257, {1}));
        mainEntries.push_back(W::shorts(258, {8, 8, 8}));
        mainEntries.push_back(W::shorts(259, {1}));
        mainEntries.push_back(W::shorts(262, {2}));
        mainEntries.push_back(W::longs(273, {0}));
        mainEntries.push_back(W::shorts(277, {3}));
        mainEntries.push_back(W::longs(278, {1}));
        mainEntries.push_back(W::longs(279, {3}));
        // Three zero bytes are the single RGB pixel, matching the byte count of 3 above. Reusing
        // `jpeg` lets the appending code below serve both cases.
        jpeg = QByteArray(3, '\0');
    }
    std::map<quint16, qsizetype> mainPatch;
    const quint32 mainIfd = W::writeIfd(file, mainEntries, 0, &mainPatch);
    // Bytes 4 to 7 of the header now lead readers to the main directory, and from there through
    // tag 330 to the raw one.
    W::put32(file, 4, mainIfd);

    if (file.size() % 2) file.append('\0');
    // The patched offset is the file's current size, so it must be taken after padding and before
    // appending: 501 bytes are padded to 502, and 502 is stored. The preview below follows the
    // same order.
    W::put32(file, rawPatch[273], quint32(file.size()));
    file.append(raw);
    if (file.size() % 2) file.append('\0');
    W::put32(file, mainPatch[273], quint32(file.size()));
    file.append(jpeg);
    return writeBytes(path, file);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write counts as failure, as does an error, which returns -1.
    return file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool writeTruncatedCopy(const QString& source, const QString& destination, qint64 keepBytes) {
    const QByteArray bytes = readBytes(source);
    // A missing or empty source is refused. When `keepBytes` exceeds the size, left() returns
    // everything and the copy is complete.
    if (bytes.isEmpty()) return false;
    return writeBytes(destination, bytes.left(qsizetype(keepBytes)));
}

QColor pixelAt(const QImage& image, int x, int y) {
    // pixelColor undoes the premultiplication. At low alpha that loses precision, so comparisons
    // need some tolerance.
    return image.pixelColor(x, y).toRgb();
}

bool colorsClose(const QColor& a, const QColor& b, int tolerance) {
    // The limit is inclusive and applies to each channel alone, alpha included: with tolerance 2,
    // 100 matches 102 but not 103.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace TestImages
