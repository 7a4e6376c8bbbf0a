/*
 * Converts images between Qt's QImage and libvips, in both directions and with straight or
 * premultiplied alpha. Towards libvips, an image is first brought to the wanted byte layout and
 * then wrapped by `borrowPixels`, which ties the life of the pixels to the vips image. Towards Qt,
 * the pipeline is rendered into one buffer by `adoptRendered`, and the alpha is fixed up in place
 * in that buffer. `toSRGBUchar` holds the colour rules shared by `toQImage` and `toSRGB8`. The
 * public functions that touch libvips call `ensureStarted` first, because libvips must be
 * initialised before any other use.
 */
#include "KestImageCore/Core/KestVipsBridge.h"

#include "KestImageCore/Core/KestImageCoreLog.h"

#include <glib.h>
#include <QColorSpace>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>
#include "KestKit/Utilities/KestParallel.h"

// The warning threshold keeps debug output of this category off by default, so conversion failures
// logged below are silent unless the category is enabled; a failed libvips start is logged as a
// warning and does show.
Q_LOGGING_CATEGORY(lcKestImageCore, "kest.imagecore", QtWarningMsg)

using vips::VImage;

namespace {

// Installed by `ensureStarted` as the GLib handler; the message's own level is dropped and
// everything goes out as debug.
void routeVipsLog(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    qCDebug(lcKestImageCore) << domain << message;
}

// Keeps a QImage's pixels alive while a vips image built over them exists.
void releaseHeldImage(VipsImage*, gpointer data) {
    delete static_cast<QImage*>(data);
}

// A vips image over the pixels of `image` (4 bytes per pixel, rows packed), which it keeps alive.
std::optional<VImage> borrowPixels(const QImage& image) {
    // The vips image is declared as 4 bands of one byte, so any other pixel size would make
    // libvips read the buffer wrongly.
    if (image.isNull() || image.depth() != 32) return std::nullopt;
    QImage packed = image;
    // `vips_image_new_from_memory` takes no row stride, so padded rows would shear the picture; a
    // 32-bit copy has rows of exactly width * 4 bytes.
    if (packed.bytesPerLine() != qsizetype(packed.width()) * 4) packed = packed.copy();
    // The heap QImage shares the pixels by reference count, and `constBits` does not detach, so
    // the address given to libvips stays that of the held data.
    auto* holder = new QImage(packed);
    VipsImage* raw = vips_image_new_from_memory(holder->constBits(), size_t(holder->sizeInBytes()), holder->width(),
                                                holder->height(), 4, VIPS_FORMAT_UCHAR);
    // No signal is connected yet at this point, so the holder has to be deleted by hand.
    if (!raw) {
        delete holder;
        vips_error_clear();
        return std::nullopt;
    }
    // From here the vips image owns the holder: it is freed once that image has closed, when no
    // pipeline can still read the pixels.
    g_signal_connect(raw, "postclose", G_CALLBACK(releaseHeldImage), holder);
    // VImage takes over the reference in `raw`, so there is no unref here.
    VImage borrowed(raw);
    // The copy changes only the tag and holds a reference to the image beneath it, which in turn
    // keeps the pixels alive.
    return borrowed.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

void freeVipsBuffer(void* data) {
    g_free(data);
}

// Renders a 4-band uchar image into a buffer that the returned QImage adopts (no second copy).
QImage adoptRendered(const VImage& rgba, QImage::Format format) {
    // This call runs the whole pipeline. It throws `VError` when rendering fails, which the
    // callers catch; the memory it returns must be released with `g_free`.
    size_t size = 0;
    void* data = rgba.write_to_memory(&size);
    const int width = rgba.width();
    const int height = rgba.height();
    // Guards the QImage below against a wrong band count or format: a 10 x 5 image must give
    // exactly 200 bytes.
    if (!data || size != size_t(width) * size_t(height) * 4) {
        g_free(data);
        return {};
    }
    QImage image(static_cast<uchar*>(data), width, height, qsizetype(width) * 4, format, freeVipsBuffer, data);
    // A null QImage never calls its cleanup function, so the buffer would leak without this.
    if (image.isNull()) g_free(data);
    return image;
}

// Rounded channel * alpha / 255 without a division. Example: 200 at alpha 128 gives t = 25728,
// then (25728 + 100) >> 8 = 100, where the exact value is 100.4.
inline uchar multiplyByAlpha(uint channel, uint alpha) {
    const uint t = channel * alpha + 128;
    return uchar((t + (t >> 8)) >> 8);
}

// Tells the tags that name a colour space from those such as multiband, matrix or histogram, for
// which `toSRGBUchar` has to guess one.
bool isColourInterpretation(VipsInterpretation interpretation) {
    switch (interpretation) {
        case VIPS_INTERPRETATION_B_W:
        case VIPS_INTERPRETATION_GREY16:
        case VIPS_INTERPRETATION_RGB16:
        case VIPS_INTERPRETATION_sRGB:
        case VIPS_INTERPRETATION_scRGB:
        case VIPS_INTERPRETATION_CMYK:
        case VIPS_INTERPRETATION_LAB:
        case VIPS_INTERPRETATION_LABS:
        case VIPS_INTERPRETATION_LCH:
        case VIPS_INTERPRETATION_CMC:
        case VIPS_INTERPRETATION_XYZ:
        case VIPS_INTERPRETATION_YXY:
        case VIPS_INTERPRETATION_HSV:
            return true;
        default:
            return false;
    }
}

// Brings any image to 8-bit sRGB with 3 or 4 bands (alpha last).
VImage toSRGBUchar(VImage image) {
    // Coded images pack several values into each pixel, so they are unpacked before any step that
    // works on bands.
    if (image.coding() != VIPS_CODING_NONE) {
        VipsImage* decoded = nullptr;
        if (vips_image_decode(image.get_image(), &decoded)) throw vips::VError();
        image = VImage(decoded);
    }

    bool transformed = false;
    // A profile describes the samples more exactly than the interpretation tag, so it is tried
    // first. When the transform throws, `image` has not been assigned and is still the
    // untransformed input.
    if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
        try {
            image = image.icc_transform(
                "srgb", VImage::option()->set("embedded", true)->set("intent", VIPS_INTENT_RELATIVE)->set("depth", 8));
            transformed = true;
        } catch (const vips::VError& error) {
            // A broken profile: fall back to the interpretation, as if there were none.
            qCDebug(lcKestImageCore) << "icc_transform failed:" << error.what();
        }
    }

    if (!transformed) {
        VipsInterpretation interpretation = image.interpretation();
        if (!isColourInterpretation(interpretation))
            interpretation = vips_image_guess_interpretation(image.get_image());
        // The tag has to match the sample size: 8-bit samples read as 16-bit would come out almost
        // black, 255 being taken out of 65535.
        if (image.format() == VIPS_FORMAT_UCHAR || image.format() == VIPS_FORMAT_CHAR) {
            if (interpretation == VIPS_INTERPRETATION_RGB16) interpretation = VIPS_INTERPRETATION_sRGB;
            if (interpretation == VIPS_INTERPRETATION_GREY16) interpretation = VIPS_INTERPRETATION_B_W;
        }
        // Last resort when guessing names no colour space either: one or two bands count as grey
        // (with alpha), three or more as sRGB.
        if (interpretation == VIPS_INTERPRETATION_MULTIBAND || !isColourInterpretation(interpretation))
            interpretation = image.bands() < 3 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
        // `copy` corrects only the tag and `colourspace` then converts the pixels, so the tag must
        // be right before the conversion.
        if (interpretation != image.interpretation())
            image = image.copy(VImage::option()->set("interpretation", interpretation));
        if (interpretation != VIPS_INTERPRETATION_sRGB) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }

    if (image.format() != VIPS_FORMAT_UCHAR) {
        // A cast clips instead of scaling, so 16-bit samples are shifted first: 65535 >> 8 = 255,
        // whereas a plain cast would turn everything above 255 white.
        if (image.format() == VIPS_FORMAT_USHORT) image = image >> 8;
        image = image.cast(VIPS_FORMAT_UCHAR);
    }

    // Grey is repeated into three bands. With two bands the second is taken as alpha and stays
    // last.
    switch (image.bands()) {
        case 1:
            image = image.bandjoin({image, image});
            break;
        case 2:
            image = image[0].bandjoin({image[0], image[0], image[1]});
            break;
        default:
            break;
    }
    // With five or more bands the first four are kept, so the fourth is then treated as alpha.
    if (image.bands() > 4) image = image.extract_band(0, VImage::option()->set("n", 4));
    return image;
}

}  // namespace

namespace KestVipsBridge {

void ensureStarted() {
    static std::once_flag once;
    // The block runs once even when initialisation fails; later calls do not try again.
    std::call_once(once, [] {
        if (VIPS_INIT("lensmere") != 0) {
            qCWarning(lcKestImageCore) << "libvips failed to start:" << vips_error_buffer();
            vips_error_clear();
        }
        vips_cache_set_max(0);
        // Error and critical levels are not in the mask, so they do not go through `routeVipsLog`.
        g_log_set_handler(
            "VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
            routeVipsLog, nullptr);
    });
}

void setWorkersPerPipeline(int workers) {
    ensureStarted();
    // libvips takes 0 as a request for its own default, so the lower bound of 1 keeps a small
    // value from meaning many workers.
    vips_concurrency_set(std::max(1, workers));
}

QImage toQImage(const VImage& input) {
    ensureStarted();
    try {
        if (!input.get_image() || input.width() <= 0 || input.height() <= 0) return {};
        VImage image = toSRGBUchar(input);
        const bool hasAlpha = image.bands() == 4;
        // The 4-byte Qt format needs an alpha byte. With 255 everywhere, straight and
        // premultiplied data are the same, so the loop below can be skipped.
        if (!hasAlpha) image = image.bandjoin_const({255});
        QImage result = adoptRendered(image, QImage::Format_RGBA8888);
        if (result.isNull()) return {};
        // The result is the only owner of the adopted buffer, so `scanLine` writes into it without
        // a copy.
        if (hasAlpha) {
            for (int y = 0; y < result.height(); ++y) {
                uchar* p = result.scanLine(y);
                for (int x = 0; x < result.width(); ++x, p += 4) {
                    const uint a = p[3];
                    if (a == 255) continue;
                    p[0] = multiplyByAlpha(p[0], a);
                    p[1] = multiplyByAlpha(p[1], a);
                    p[2] = multiplyByAlpha(p[2], a);
                }
            }
        }
        // Only relabels the bytes, so it has to come after the loop has made them premultiplied.
        result.reinterpretAsFormat(QImage::Format_RGBA8888_Premultiplied);
        return result;
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "vips to QImage failed:" << error.what();
        return {};
    } catch (const std::exception& error) {
        qCDebug(lcKestImageCore) << "vips to QImage failed:" << error.what();
        return {};
    }
}

std::optional<VImage> fromQImage(const QImage& image) {
    ensureStarted();
    if (image.isNull()) return std::nullopt;
    try {
        QImage straight = image;
        // An image without a valid colour space is taken to be sRGB already.
        const QColorSpace colorSpace = straight.colorSpace();
        if (colorSpace.isValid() && colorSpace != QColorSpace(QColorSpace::SRgb))
            straight = straight.convertedToColorSpace(QColorSpace::SRgb);
        // Also divides the alpha out of premultiplied input: 100 at alpha 128 becomes about 199.
        if (straight.format() != QImage::Format_RGBA8888) straight = straight.convertToFormat(QImage::Format_RGBA8888);
        return borrowPixels(straight);
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "QImage to vips failed:" << error.what();
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Unlike `fromQImage`, this does no colour space conversion: the samples keep the values they have
// in the QImage.
std::optional<VImage> premultipliedView(const QImage& image) {
    ensureStarted();
    if (image.isNull()) return std::nullopt;
    try {
        QImage premultiplied = image;
        if (premultiplied.format() != QImage::Format_RGBA8888_Premultiplied)
            premultiplied = premultiplied.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        return borrowPixels(premultiplied);
    } catch (const vips::VError&) {
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QImage fromPremultiplied(const VImage& input) {
    ensureStarted();
    try {
        if (!input.get_image() || input.bands() != 4) return {};
        VImage image = input;
        // The cast clips to 0…255, which covers results of a resampling done in a wider format.
        if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
        QImage result = adoptRendered(image, QImage::Format_RGBA8888_Premultiplied);
        // Premultiplied data requires each channel to be at most its alpha: with alpha 100, a red
        // of 104 becomes 100. A null result has height 0 and passes through untouched.
        for (int y = 0; y < result.height(); ++y) {
            uchar* p = result.scanLine(y);
            for (int x = 0; x < result.width(); ++x, p += 4) {
                const uchar a = p[3];
                if (a == 255) continue;
                if (p[0] > a) p[0] = a;
                if (p[1] > a) p[1] = a;
                if (p[2] > a) p[2] = a;
            }
        }
        return result;
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "premultiplied vips to QImage failed:" << error.what();
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

// True when every pixel's alpha is 255. Rows are checked in bands over the thread pool, a whole
// row at a time (the alpha bytes AND-ed together), and the scan stops at the first translucent band.
bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return true;
    // The scan reads alpha as the fourth byte, which holds for these two layouts. The converted
    // image has one of them, so the recursion goes one level deep.
    if (image.format() != QImage::Format_RGBA8888_Premultiplied && image.format() != QImage::Format_RGBA8888) {
        const QImage converted = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        return isOpaque(converted);
    }
    constexpr int kBand = 128;
    // Rounded up so that a short last band is counted: 300 rows give 3 bands, the last one holding
    // rows 256 to 299.
    const int bandCount = (image.height() + kBand - 1) / kBand;
    std::atomic<bool> translucent{false};
    const uchar* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width();
    KestParallel::forEach(KestParallel::Pool::foreground, bandCount, [&](int band) {
        const int top = band * kBand;
        const int bottom = std::min(image.height(), top + kBand);
        // The flag is read again before each row, so the other bands stop soon after one finds
        // translucency. Relaxed order is enough because the flag publishes no other data.
        for (int y = top; y < bottom && !translucent.load(std::memory_order_relaxed); ++y) {
            const uchar* row = bits + y * stride;
            // The result stays 0xFF only if every alpha is 255: a single 254 clears the lowest
            // bit. The loop has no early exit and checks once per row.
            uchar all = 0xFF;
            for (int x = 0; x < width; ++x)
                all &= row[4 * x + 3];
            if (all != 0xFF) translucent.store(true, std::memory_order_relaxed);
        }
    });
    return !translucent.load();
}

// The alpha stays straight here; premultiplying is done by `toQImage` alone.
VImage toSRGB8(const VImage& image) {
    ensureStarted();
    return toSRGBUchar(image);
}

}  // namespace KestVipsBridge
