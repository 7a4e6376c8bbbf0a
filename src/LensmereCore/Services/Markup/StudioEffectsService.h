#pragma once
// The finishing touches of an edit, drawn onto an already rendered image: the text watermark and
// the decorative gradient frame (the image on a wallpaper canvas with padding, rounded corners, a
// drop shadow, a thin outline and optionally a window bar with three dots). Also the histogram of
// an image as the inspector shows it. Both effects size everything from the image's own pixel size
// (markup scale s = max(max(W, H) / 1000, 0.5)), so the preview and the full-size output match.
//
// Both draw into an sRGB RGBA canvas whatever the source's colour model, greyscale and indexed
// images included, so a watermark always shows.
// Ownership: no state. Threading: every call draws into its own canvas; safe from any thread, also
// concurrently (text needs the application's fonts, so a QGuiApplication must exist).
// Failure: nothing is reported; an effect that is off or cannot be drawn returns the input image
// itself (the same QImage).
#include "LensmereCore/Models/BeautifySettings.h"
#include "LensmereCore/Models/ImageHistogram.h"
#include "LensmereCore/Models/WatermarkSettings.h"

#include <QColor>
#include <QImage>
#include <array>

class StudioEffectsService final {
public:
    StudioEffectsService() = default;

    // The codec engine's histogram of the image with `bins` bins, unchanged.
    ImageHistogram computeHistogram(const QImage& image, int bins) const;
    // The image with the watermark text drawn on it (same size).
    QImage applyWatermark(const WatermarkSettings& settings, const QImage& onto) const;
    // A new, larger image: the wallpaper canvas with the framed image.
    QImage applyBeautifyFrame(const BeautifySettings& settings, const QImage& onto) const;

    // The wallpaper's three gradient colours, first to last (opaque).
    static std::array<QColor, 3> wallpaperColors(BeautifyWallpaper wallpaper);
};
