// PNG and JPEG straight into a luminance plane, for `qr`: no decoder chain, no Qt Gui, no libvips.
#include "LensmereCLI/BarcodePixels.h"

#include "KestImageCore/Decode/KestImageDecoders.h"

#include <ZXing/ImageView.h>
#include <png.h>
#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// libjpeg's header needs FILE declared before it.
#include <jpeglib.h>

namespace {

bool startsWith(const QByteArray& head, const char* magic, size_t length) {
    return size_t(head.size()) >= length && std::memcmp(head.constData(), magic, length) == 0;
}

// The qint64 parameters widen the sizes before they are multiplied: 65536 × 65536 would wrap to 0
// in 32 bits and pass as small, but gives 4294967296 here.
bool withinBounds(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width * height <= kKestMaxDecodedPixels;
}

bool decodePng(const QByteArray& name, LuminancePlane& plane) {
    // libpng's simplified reader needs a zeroed struct with its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, name.constData())) return false;
    // libpng takes 16-bit files for linear light; the chain does not.
    if (!withinBounds(image.width, image.height) || image.warning_or_error != 0 ||
        (image.format & PNG_FORMAT_FLAG_LINEAR) != 0) {
        png_image_free(&image);
        return false;
    }
    // Asking for RGBA makes libpng expand palette, grey and opaque files to four 8-bit channels,
    // so one loop serves them all. It has to precede PNG_IMAGE_SIZE, which computes the buffer
    // size from this format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) || image.warning_or_error != 0) {
        png_image_free(&image);
        return false;
    }
    plane.width = int(image.width);
    plane.height = int(image.height);
    plane.pixels.resize(size_t(plane.width) * size_t(plane.height));
    // Over white, as the decoder chain's premultiplied pixels are read.
    const uint8_t* p = rgba.data();
    for (uint8_t& out : plane.pixels) {
        const unsigned alpha = p[3];
        const unsigned paper = 255u - alpha;
        // Blends one channel with white, rounding to nearest: c = 100 at alpha 128 gives (12800 +
        // 127) / 255 = 50, plus 127 of paper, so 177. Alpha 0 gives 255 and alpha 255 gives c
        // back, so the result never leaves 0 to 255.
        const auto over = [&](unsigned c) { return (c * alpha + 127u) / 255u + paper; };
        out = ZXing::RGBToLum(over(p[0]), over(p[1]), over(p[2]));
        p += 4;
    }
    return true;
}

// The Orientation of IFD0 in an APP1 Exif block; 1 when it has none.
int exifOrientation(const jpeg_saved_marker_ptr markers) {
    for (jpeg_saved_marker_ptr marker = markers; marker; marker = marker->next) {
        const uint8_t* data = marker->data;
        const size_t size = marker->data_length;
        // APP1 also carries other data, so the prefix is compared too. The minimum of 14 is the
        // 6-byte prefix plus the 8-byte TIFF header, which makes the reads of the byte order and
        // of the offset at 4 stay inside the block.
        if (marker->marker != JPEG_APP0 + 1 || size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) continue;
        const uint8_t* tiff = data + 6;
        const size_t length = size - 6;
        const bool little = tiff[0] == 'I';
        const auto u16 = [&](size_t at) -> unsigned {
            return little ? unsigned(tiff[at] | tiff[at + 1] << 8) : unsigned(tiff[at] << 8 | tiff[at + 1]);
        };
        const auto u32 = [&](size_t at) -> size_t {
            return little ? size_t(tiff[at]) | size_t(tiff[at + 1]) << 8 | size_t(tiff[at + 2]) << 16 |
                                size_t(tiff[at + 3]) << 24
                          : size_t(tiff[at]) << 24 | size_t(tiff[at + 1]) << 16 | size_t(tiff[at + 2]) << 8 |
                                size_t(tiff[at + 3]);
        };
        // Offsets count from the TIFF header, not from the start of the marker. The first Exif
        // block settles the answer: a broken or missing entry returns 1 without trying a later
        // block.
        const size_t ifd = u32(4);
        if (ifd + 2 > length) return 1;
        const unsigned count = u16(ifd);
        for (unsigned i = 0; i < count; ++i) {
            // Entries are 12 bytes after a 2-byte count, with the value at byte 8: for an IFD at
            // 8, entry 2 starts at 8 + 2 + 24 = 34 and its value at 42.
            const size_t entry = ifd + 2 + size_t(i) * 12;
            if (entry + 12 > length) return 1;
            if (u16(entry) != 0x0112) continue;
            const unsigned value = u16(entry + 8);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
        return 1;
    }
    return 1;
}

// `manager` must stay the first member: libjpeg hands the callbacks a pointer to it, and they cast
// that pointer back to the whole struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool warned = false;
};

// libjpeg requires that this handler does not return, and its default one ends the process. The
// jump lands in `decodeJpeg`, which cleans up and reports failure.
void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegMessage(j_common_ptr info, int level) {
    // A warning (corrupt or missing data) leaves grey where the picture was: the chain decides.
    if (level < 0) reinterpret_cast<JpegErrors*>(info->err)->warned = true;
}

bool decodeJpeg(const QByteArray& name, LuminancePlane& plane, int& orientation) {
    FILE* file = std::fopen(name.constData(), "rbe");
    if (!file) return false;
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegMessage;
    std::vector<uint8_t>& pixels = plane.pixels;
    std::vector<uint8_t> row;
    // Set before jpeg_create_decompress, since that call can fail already. The vectors are
    // declared above this point so that a jump skips no destructor; keep new objects with
    // destructors out of the code below.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    // Has to come before jpeg_read_header, which otherwise discards the APP1 markers. The limit
    // 0xFFFF is the largest length a marker can state, so no block is cut short.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    // CMYK files (often stored inverted) are the chain's.
    const bool usable = info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE ||
                        info.jpeg_color_space == JCS_RGB;
    if (!usable || !withinBounds(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    // The marker list belongs to `info` and goes with jpeg_destroy_decompress, so it is read while
    // that is alive.
    orientation = exifOrientation(info.marker_list);
    // RGB weighed as zxing weighs it, as the chain's pixels are: the luma JPEG stores differs from
    // it by several levels where chroma changes.
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    plane.width = int(info.output_width);
    plane.height = int(info.output_height);
    pixels.resize(size_t(plane.width) * size_t(plane.height));
    row.resize(size_t(plane.width) * 3);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline. Grey rows
        // land directly in the plane; colour rows pass through `row` to be weighed into one byte
        // per pixel.
        uint8_t* out = pixels.data() + size_t(info.output_scanline) * size_t(plane.width);
        JSAMPROW target = grey ? out : row.data();
        jpeg_read_scanlines(&info, &target, 1);
        if (grey) continue;
        for (int x = 0; x < plane.width; ++x)
            out[x] = ZXing::RGBToLum(row[size_t(x) * 3], row[size_t(x) * 3 + 1], row[size_t(x) * 3 + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    // Asked last, as a warning can come with any row. The plane is full by then, but `decodeLight`
    // drops it on false.
    return !errors.warned;
}

// Walks the upright picture and looks up where each pixel lies in the stored one. Orientations 5
// to 8 exchange the sides, so there y stays below w and x below h, and the lookups stay in range.
LuminancePlane oriented(const LuminancePlane& source, int orientation) {
    if (orientation == 1) return source;
    const int w = source.width;
    const int h = source.height;
    const bool swaps = orientation >= 5;
    LuminancePlane plane;
    plane.width = swaps ? h : w;
    plane.height = swaps ? w : h;
    plane.pixels.resize(source.pixels.size());
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                // A quarter turn clockwise: with w = 3 and h = 2 the result is 2 wide and 3 high,
                // and its pixel (0, 0) comes from (0, 1), index 1 × 3 + 0 = 3, the stored bottom
                // left corner.
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
                default:
                    break;
            }
            plane.pixels[size_t(y) * size_t(plane.width) + size_t(x)] =
                source.pixels[size_t(sy) * size_t(w) + size_t(sx)];
        }
    }
    return plane;
}

}  // namespace

// The leading bytes choose the decoder, not the file's extension. `plane` is assigned only on
// success, so after false the caller's plane is as it was.
bool BarcodePixels::decodeLight(const QString& path, LuminancePlane& plane) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(8);
    file.close();
    const QByteArray name = QFile::encodeName(path);
    LuminancePlane decoded;
    bool done = false;
    int orientation = 1;
    if (startsWith(head, "\x89PNG\r\n\x1a\n", 8))
        done = decodePng(name, decoded);
    else if (startsWith(head, "\xFF\xD8\xFF", 3))
        done = decodeJpeg(name, decoded, orientation);
    if (!done) return false;
    plane = oriented(decoded, orientation);
    return true;
}
