#include "LensmereCore/Services/Markup/FrameShadow.h"

#include "KestImageCore/Render/DrawingSupport.h"
#include "KestKit/Utilities/KestParallel.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The coarse layer is shrunk until its remaining sigma is about this, as the general shadow does.
constexpr double kLayerSigma = 1.5;
// Rows handed to one worker at a time.
constexpr int kBandRows = 32;
// A shade below this changes no byte: v × (1 − shade) + 0.5 still rounds down to v for v ≤ 255.
constexpr float kInvisibleShade = 0.5f / 256.0f;

// Where one destination pixel of an enlargement by `factor` samples the small layer: the two
// neighbours and the weight of the second, pixel centres aligned as the smooth scaler aligns them.
struct Tap {
    int first = 0;
    int second = 0;
    float weight = 0;
};

std::vector<Tap> taps(int destination, int source, int factor) {
    std::vector<Tap> out(std::size_t(std::max(destination, 0)));
    for (int i = 0; i < destination; ++i) {
        const double s = (i + 0.5) / factor - 0.5;
        Tap& t = out[std::size_t(i)];
        if (s <= 0) {
            t = {0, 0, 0};
        } else if (s >= source - 1) {
            t = {source - 1, source - 1, 0};
        } else {
            const int f = int(s);
            t = {f, f + 1, float(s - f)};
        }
    }
    return out;
}

}  // namespace

namespace FrameShadow {

void draw(QImage& canvas, const QPainterPath& path, const QRectF& box, double cornerRadius, QPointF offset, double blur,
          double alpha) {
    if (!(alpha > 0) || !box.isValid() || canvas.isNull() || canvas.depth() != 32) return;
    const double sigma = std::isfinite(blur) ? std::max(blur, 0.0) / 2.0 : 0.0;
    const int margin = int(std::ceil(3 * sigma)) + 2;
    const QRect bounds(QPoint(int(std::floor(box.left())) - margin, int(std::floor(box.top())) - margin),
                       QPoint(int(std::ceil(box.right())) + margin - 1, int(std::ceil(box.bottom())) + margin - 1));
    const QPoint shift(qRound(offset.x()), qRound(offset.y()));
    const QRect needed = canvas.rect().translated(-shift).adjusted(-margin, -margin, margin, margin);
    const QRect layerRect = bounds.intersected(needed);
    if (layerRect.isEmpty()) return;

    const int factor = std::max(1, int(std::ceil(sigma / kLayerSigma)));
    const QSize layerSize((layerRect.width() + factor - 1) / factor, (layerRect.height() + factor - 1) / factor);
    QImage layer(layerSize, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter shape(&layer);
        shape.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        shape.setTransform(QTransform::fromTranslate(-layerRect.x(), -layerRect.y()) *
                           QTransform::fromScale(1.0 / factor, 1.0 / factor));
        shape.fillPath(path, Qt::black);
    }
    const QImage blurred = DrawingSupport::blurredRegion(layer, layer.rect(), sigma / factor);
    if (blurred.isNull()) return;
    const int sw = blurred.width();
    const int sh = blurred.height();

    // The enlarged layer lands with its corner here; only its part on the canvas is drawn.
    const QPoint origin = layerRect.topLeft() + shift;
    const QRect target = QRect(origin, layerSize * factor).intersected(canvas.rect());
    if (target.isEmpty()) return;
    const std::vector<Tap> columns = taps(layerSize.width() * factor, sw, factor);
    const std::vector<Tap> rows = taps(layerSize.height() * factor, sh, factor);

    // The box is filled opaquely afterwards: rows clear of its corners are hidden between its
    // sides, the others between the corners' ends (one pixel kept for the anti-aliased edge).
    const int left = int(std::floor(box.left()));
    const int right = int(std::ceil(box.right()));
    const int top = int(std::floor(box.top()));
    const int bottom = int(std::ceil(box.bottom()));
    const int corner = int(std::ceil(std::max(cornerRadius, 0.0))) + 1;
    const auto hiddenSpan = [&](int y) -> std::pair<int, int> {
        if (y <= top || y >= bottom - 1) return {0, 0};
        if (y >= top + corner && y < bottom - corner) return {left + 1, right - 1};
        return {left + corner, right - corner};
    };

    const float strength = float(std::min(alpha, 1.0)) / 255.0f;
    uchar* const bits = canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();
    const int bands = (target.height() + kBandRows - 1) / kBandRows;
    KestParallel::forEach(KestParallel::Pool::foreground, bands, [&](int band) {
        std::vector<float> line(static_cast<std::size_t>(sw));
        const int y0 = target.top() + band * kBandRows;
        const int y1 = std::min(y0 + kBandRows, target.bottom() + 1);
        for (int y = y0; y < y1; ++y) {
            const Tap& r = rows[std::size_t(y - origin.y())];
            const uchar* a = blurred.constScanLine(r.first) + 3;
            const uchar* b = blurred.constScanLine(r.second) + 3;
            for (int x = 0; x < sw; ++x)
                line[std::size_t(x)] = a[4 * x] + (b[4 * x] - a[4 * x]) * r.weight;
            const auto [hideFrom, hideTo] = hiddenSpan(y);
            uchar* row = bits + qsizetype(y) * stride;
            for (int x = target.left(); x <= target.right(); ++x) {
                if (x >= hideFrom && x < hideTo) {
                    x = hideTo - 1;
                    continue;
                }
                const Tap& c = columns[std::size_t(x - origin.x())];
                const float coverage =
                    line[std::size_t(c.first)] + (line[std::size_t(c.second)] - line[std::size_t(c.first)]) * c.weight;
                // Black drawn over: the colours fade, the alpha (the fourth byte in both layouts) fills up.
                const float shade = coverage * strength;
                // Too faint to move any byte after rounding: most of a wide margin is this.
                if (shade < kInvisibleShade) continue;
                const float keep = 1.0f - shade;
                uchar* p = row + 4 * x;
                for (int k = 0; k < 3; ++k)
                    p[k] = uchar(float(p[k]) * keep + 0.5f);
                p[3] = uchar(255.0f * shade + float(p[3]) * keep + 0.5f);
            }
        }
    });
}

}  // namespace FrameShadow
