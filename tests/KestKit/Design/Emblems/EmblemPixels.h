#pragma once
// Reading rendered emblems back in canvas units: the renderer puts canvas (50, 50) on the bitmap's
// centre and 60 units on 88 % of the side, y down.
#include "KestKit/Design/Emblems/KestEmblemRenderer.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <cmath>
#include <ostream>

namespace EmblemPixels {

inline constexpr int side = 240;  // large enough that a sample point sits well inside its shape

inline QColor at(const QImage& image, QPointF canvas) {
    const double s = image.width() * 0.88 / 60.0;
    const int x = int(std::floor((canvas.x() - 50) * s + image.width() / 2.0));
    const int y = int(std::floor((canvas.y() - 50) * s + image.height() / 2.0));
    // Unpremultiplied, so that colours can be compared whatever the alpha.
    return image.pixelColor(x, y);
}

inline double alphaAt(const QImage& image, QPointF canvas) {
    return at(image, canvas).alphaF();
}

inline QImage render(KestAppIdentity member, const KestEmblemTone& tone = KestEmblemTone::whiteGlass(),
                     int pixelSide = side) {
    return KestEmblemRenderer::image(member, tone, pixelSide);
}

// Blue and orange on a light ground: the flat tone of the tests.
inline KestEmblemTone flat() {
    return KestEmblemTone::flatLight(QColor(0, 0, 255), QColor(255, 128, 0));
}

// The flat tone's colours with the glass flag set: isolates what a drawing does with the flag.
inline KestEmblemTone flatColoursOnGlass() {
    KestEmblemTone tone = flat();
    tone.isWhiteGlass = true;
    return tone;
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    if (std::abs(a.alpha() - b.alpha()) > tolerance || a.alpha() == 0) return false;
    // Colours of translucent pixels carry rounding from premultiplication.
    if (a.alpha() < 250) tolerance += 255 / a.alpha();
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace EmblemPixels

inline std::ostream& operator<<(std::ostream& out, const QColor& c) {
    return out << "rgba(" << c.red() << ',' << c.green() << ',' << c.blue() << ',' << c.alpha() << ')';
}
