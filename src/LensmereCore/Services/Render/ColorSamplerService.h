#pragma once
// Reads the colour of one pixel of an image at a normalised position, for the eyedropper and for
// guessing a background colour from a corner of an image.
//
// Ownership: the service holds nothing; create it once and keep it. Threading: no state, no
// locks; safe from any thread. Failure: an empty image or a position that is not a number gives
// none; nothing throws.
#include <QImage>
#include <QString>
#include <optional>

// One sampled pixel, red, green and blue un-premultiplied. The four values are taken unchecked.
struct SampledColor {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;

    bool operator==(const SampledColor&) const = default;

    // "#" and two upper-case hexadecimal digits per channel, e.g. #FF8000; alpha is in no text.
    QString hexString() const;
    // e.g. rgb(255, 128, 0)
    QString rgbString() const;
    // Hue in degrees, saturation and lightness in percent, no decimals, e.g. hsl(30, 100%, 50%)
    QString hslString() const;
};

class ColorSamplerService final {
public:
    ColorSamplerService() = default;

    // The pixel at column floor(normalizedX × width) and row floor(normalizedY × height), rows
    // counted from the top, each limited to the image so that points outside fall on its edge.
    std::optional<SampledColor> sampleColor(const QImage& in, double normalizedX, double normalizedY) const;
};
