#include "LensmereCore/Services/Render/ColorSamplerService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// printf-style formatting of the display texts. "%.0f" writes no decimal separator, so the
// process locale cannot change these texts.
template <typename... Args>
QString format(const char* pattern, Args... args) {
    char buffer[128];
    const int length = std::snprintf(buffer, sizeof buffer, pattern, args...);
    if (length < 0) return {};
    return QString::fromLatin1(buffer, std::min<int>(length, static_cast<int>(sizeof buffer) - 1));
}

// Index of the pixel at `fraction` of `extent`, limited to the image. Clamping happens before the
// conversion to an integer so that huge or infinite fractions land on the edge instead of
// overflowing; the caller has ruled out NaN.
int pixelIndex(double fraction, int extent) {
    const double position = std::floor(fraction * static_cast<double>(extent));
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(extent - 1)));
}

}  // namespace

QString SampledColor::hexString() const {
    return format("#%02X%02X%02X", r, g, b);
}

QString SampledColor::rgbString() const {
    return QStringLiteral("rgb(%1, %2, %3)").arg(r).arg(g).arg(b);
}

QString SampledColor::hslString() const {
    const double red = r / 255.0;
    const double green = g / 255.0;
    const double blue = b / 255.0;
    const double maximum = std::max({red, green, blue});
    const double minimum = std::min({red, green, blue});
    const double delta = maximum - minimum;
    const double lightness = (maximum + minimum) / 2.0;
    double saturation = 0.0;
    double hue = 0.0;
    if (delta != 0.0) {
        saturation = delta / (1.0 - std::fabs(2.0 * lightness - 1.0));
        double sector = 0.0;
        if (maximum == red)
            sector = std::fmod((green - blue) / delta, 6.0);
        else if (maximum == green)
            sector = (blue - red) / delta + 2.0;
        else
            sector = (red - green) / delta + 4.0;
        hue = sector * 60.0;
        if (hue < 0.0) hue += 360.0;
    }
    return format("hsl(%.0f, %.0f%%, %.0f%%)", hue, saturation * 100.0, lightness * 100.0);
}

std::optional<SampledColor> ColorSamplerService::sampleColor(const QImage& in, double normalizedX,
                                                             double normalizedY) const {
    const int width = in.width();
    const int height = in.height();
    if (width <= 0 || height <= 0) return std::nullopt;
    // A NaN position names no pixel, not even an edge one.
    if (std::isnan(normalizedX) || std::isnan(normalizedY)) return std::nullopt;
    const int x = pixelIndex(normalizedX, width);
    const int y = pixelIndex(normalizedY, height);

    const QImage pixel = in.copy(x, y, 1, 1).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixel.isNull() || pixel.width() != 1 || pixel.height() != 1) return std::nullopt;
    const uchar* bytes = pixel.constScanLine(0);
    int red = bytes[0];
    int green = bytes[1];
    int blue = bytes[2];
    const int alpha = bytes[3];
    if (alpha != 0 && alpha != 255) {
        red = std::min(red * 255 / alpha, 255);
        green = std::min(green * 255 / alpha, 255);
        blue = std::min(blue * 255 / alpha, 255);
    }
    return SampledColor{red, green, blue, alpha};
}
