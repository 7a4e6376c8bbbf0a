#include "KestImageCore/Render/DrawingSupport.h"
#include "LensmereCore/Services/Markup/FrameShadow.h"

#include <gtest/gtest.h>
#include <QLinearGradient>
#include <QPainter>
#include <cstdlib>

namespace {

struct ShadowCase {
    const char* name;
    QSize canvas;
    QRectF box;
    double radius;
    double blur;
    double drop;
    double alpha;
};

// A gradient canvas, as the frame's wallpaper, so a shadow that darkens the wrong amount shows.
QImage wallpaper(QSize size) {
    QImage canvas(size, QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
    gradient.setColorAt(0, QColor(60, 160, 255));
    gradient.setColorAt(1, QColor(250, 200, 120));
    painter.fillRect(canvas.rect(), gradient);
    return canvas;
}

QPainterPath rounded(const QRectF& box, double radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    DrawingSupport::addRoundedRect(path, box, radius);
    return path;
}

// The box drawn over its shadow, with the shadow from the general drawing code or the frame's own.
QImage framed(const ShadowCase& c, bool general) {
    QImage canvas = wallpaper(c.canvas);
    const QPainterPath path = rounded(c.box, c.radius);
    const QColor fill(26, 26, 31);
    if (!general) FrameShadow::draw(canvas, path, c.box, c.radius, QPointF(0, c.drop), c.blur, c.alpha);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (general)
        DrawingSupport::drawShadow(painter, c.box, QPointF(0, c.drop), c.blur, c.alpha,
                                   [&](QPainter& q) { q.fillPath(path, fill); });
    painter.fillPath(path, fill);
    return canvas;
}

}  // namespace

// The frame's shadow is a faster road to the same picture: within a level or two of the general one
// everywhere, for fine and wide blurs, a box reaching past the canvas and a fractional drop.
TEST(FrameShadow, MatchesTheGeneralShadowWithinTwoLevels) {
    const ShadowCase cases[] = {
        {"wide blur", {420, 320}, QRectF(60, 50, 300, 200), 12, 44.5, 14.24, 0.36},
        {"full-size blur", {900, 700}, QRectF(120, 100, 660, 480), 40, 150, 48, 0.65},
        {"fine blur, no shrink", {200, 160}, QRectF(30, 30, 140, 90), 4, 2.5, 0.8, 0.6},
        {"box past the canvas", {300, 200}, QRectF(-40, 20, 380, 150), 20, 30, 9.6, 0.5},
        {"square corners", {300, 240}, QRectF(40, 40, 220, 150), 0, 20, 6.4, 1.0},
    };
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = framed(c, true);
        const QImage actual = framed(c, false);
        ASSERT_EQ(actual.size(), expected.size());
        int worst = 0;
        int darkened = 0;
        for (int y = 0; y < expected.height(); ++y) {
            const uchar* e = expected.constScanLine(y);
            const uchar* a = actual.constScanLine(y);
            for (int i = 0; i < 4 * expected.width(); ++i)
                worst = std::max(worst, std::abs(int(e[i]) - int(a[i])));
        }
        const QImage plain = wallpaper(c.canvas);
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                darkened += qRed(actual.pixel(x, y)) + 8 < qRed(plain.pixel(x, y)) && !c.box.contains(x + 0.5, y + 0.5);
        EXPECT_LE(worst, 2);
        EXPECT_GT(darkened, 0);  // there is a shadow at all
    }
}

TEST(FrameShadow, DrawsNothingWithoutAlphaOrBox) {
    const QImage plain = wallpaper({120, 90});
    QImage canvas = plain;
    const QRectF box(20, 20, 80, 50);
    FrameShadow::draw(canvas, rounded(box, 6), box, 6, QPointF(0, 4), 12, 0);
    FrameShadow::draw(canvas, QPainterPath(), QRectF(), 6, QPointF(0, 4), 12, 0.5);
    EXPECT_EQ(canvas, plain);
}
