#include "LensmereCore/Services/Markup/StudioEffectsService.h"
#include "LensmereCore/Services/Markup/FrameShadow.h"

#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "KestImageCore/Render/DrawingSupport.h"
#include "KestImageCore/Render/RenderPipeline.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Watermark: margin 28 s (at least 18); shadow 1.5 s down, blurred by 4 s, of alpha 0.65 × opacity;
// tiles slanted by 30 degrees, at least 80 s (across) and 90 s (down) apart beyond the text.
constexpr double kWatermarkMargin = 28;
constexpr double kWatermarkMinimumMargin = 18;
constexpr double kWatermarkShadowOffset = 1.5;
constexpr double kWatermarkShadowBlur = 4;
constexpr double kWatermarkShadowAlpha = 0.65;
constexpr double kTileAngleDegrees = 30;
constexpr double kTileDivisor = 3.2;
constexpr double kTileColumnGap = 80;
constexpr double kTileRowGap = 90;
// Text larger than this many image sides shows nothing more and only costs the rasteriser.
constexpr double kLargestTextInImageSides = 2;

// Frame: the window bar is 0.032 of the longer side (at least 28 px) with dots of 0.36 bar heights
// (at least 10 px) starting 0.52 bar heights in, 1.65 dot widths apart; the shadow blurs by 0.045
// of the longer side × intensity (at least 16 px), falls 0.32 blurs and has alpha 0.65 × intensity;
// the outline is white of alpha 0.22, 0.0014 of the longer side wide (at least 1 px).
constexpr double kBarFactor = 0.032;
constexpr double kBarMinimum = 28;
constexpr double kDotFactor = 0.36;
constexpr double kDotMinimum = 10;
constexpr double kDotInset = 0.52;
constexpr double kDotSpacing = 1.65;
constexpr double kFrameShadowBlurFactor = 0.045;
constexpr double kFrameShadowMinimumBlur = 16;
constexpr double kFrameShadowDrop = 0.32;
constexpr double kFrameShadowAlpha = 0.65;
constexpr double kOutlineAlpha = 0.22;
constexpr double kOutlineFactor = 0.0014;
constexpr double kGradientMiddle = 0.52;

double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
}

QFont boldInterfaceFont(double pixelSize, const QPaintDevice* device) {
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    font.setWeight(QFont::Bold);
    const int dpi = device ? std::max(device->logicalDpiY(), 1) : 72;
    font.setPointSizeF(pixelSize * 72.0 / dpi);
    return font;
}

}  // namespace

ImageHistogram StudioEffectsService::computeHistogram(const QImage& image, int bins) const {
    KestImageRGBHistogram histogram = KestImageCodecEngine().computeHistogram(image, bins);
    return ImageHistogram{std::move(histogram.red), std::move(histogram.green), std::move(histogram.blue),
                          std::move(histogram.luma)};
}

QImage StudioEffectsService::applyWatermark(const WatermarkSettings& settings, const QImage& onto) const {
    const QString text = settings.text.trimmed();
    if (!settings.enabled || text.isEmpty() || onto.isNull()) return onto;
    QImage canvas = DrawingSupport::canvasFormat(onto);
    if (canvas.isNull()) return onto;
    canvas = canvas.copy();
    if (canvas.isNull()) return onto;
    const double W = canvas.width();
    const double H = canvas.height();
    const double s = DrawingSupport::markupScale(canvas.width(), canvas.height());

    const double opacity = finiteOr(settings.opacity, 0.0);
    const double textAlpha = std::clamp(opacity, kWatermarkMinimumOpacity, kWatermarkMaximumOpacity);
    const double shadowAlpha = std::clamp(opacity * kWatermarkShadowAlpha, 0.0, 1.0);
    const QColor color = QColor::fromRgbF(float(std::clamp(finiteOr(settings.color.r, 0), 0.0, 1.0)),
                                          float(std::clamp(finiteOr(settings.color.g, 0), 0.0, 1.0)),
                                          float(std::clamp(finiteOr(settings.color.b, 0), 0.0, 1.0)), float(textAlpha));
    const double largest = std::max(kLargestTextInImageSides * std::max(W, H), kWatermarkMinimumFontSize);
    const double fontSize = std::clamp(finiteOr(settings.fontSize, 0.0) * s, kWatermarkMinimumFontSize, largest);

    QPainter painter(&canvas);
    if (!painter.isActive()) return onto;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QFont font = boldInterfaceFont(fontSize, &canvas);
    painter.setFont(font);
    const QRectF measured =
        QFontMetricsF(font, &canvas).boundingRect(QRectF(0, 0, 1e7, 1e7), Qt::AlignLeft | Qt::AlignTop, text);
    const double tw = measured.width();
    const double th = measured.height();

    // Positions are those of a y-up drawing: the text's lower-left corner at (x, y) from the
    // bottom-left corner. The painter works y-up below, and each string turns upright in place.
    painter.translate(0, H);
    painter.scale(1, -1);
    const auto drawString = [&](double x, double y) {
        painter.save();
        painter.translate(x, y + th);
        painter.scale(1, -1);
        const QRectF box(0, 0, tw + 1, th);
        const auto drawText = [&](QPainter& p) {
            p.setFont(font);
            p.setPen(color);
            p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
        };
        DrawingSupport::drawShadow(painter, painter.worldTransform().mapRect(box),
                                   QPointF(0, kWatermarkShadowOffset * s), kWatermarkShadowBlur * s, shadowAlpha,
                                   drawText);
        drawText(painter);
        painter.restore();
    };

    const double m = std::max(kWatermarkMargin * s, kWatermarkMinimumMargin);
    switch (settings.position) {
        case WatermarkPosition::bottomRight:
            drawString(W - tw - m, m);
            break;
        case WatermarkPosition::bottomLeft:
            drawString(m, m);
            break;
        case WatermarkPosition::topRight:
            drawString(W - tw - m, H - th - m);
            break;
        case WatermarkPosition::topLeft:
            drawString(m, H - th - m);
            break;
        case WatermarkPosition::center:
            drawString((W - tw) * 0.5, (H - th) * 0.5);
            break;
        case WatermarkPosition::tiledDiagonal: {
            painter.save();
            painter.translate(W * 0.5, H * 0.5);
            painter.rotate(kTileAngleDegrees);  // counter-clockwise in this y-up frame
            const double D = std::hypot(W, H);
            const double columnStep = std::max(W / kTileDivisor, kTileColumnGap * s + tw);
            const double rowStep = std::max(H / kTileDivisor, kTileRowGap * s + th);
            for (double y = -D / 2; y < D / 2; y += rowStep) {
                double x = -D / 2;
                do {
                    drawString(x, y);
                    x += columnStep;
                } while (x < D / 2);
            }
            painter.restore();
            break;
        }
    }
    painter.end();
    return canvas;
}

QImage StudioEffectsService::applyBeautifyFrame(const BeautifySettings& settings, const QImage& onto) const {
    if (!settings.enabled || onto.isNull()) return onto;
    const QImage source = DrawingSupport::canvasFormat(onto);
    if (source.isNull()) return onto;
    const double W = source.width();
    const double H = source.height();
    const double L = std::max(W, H);

    const double p = std::max(std::round(finiteOr(settings.padding, 0.0) * L), kBeautifyMinimumPaddingPixels);
    const double b = settings.showWindowBar ? std::max(std::round(kBarFactor * L), kBarMinimum) : 0.0;
    const double radius = std::max(L / 1000.0 * finiteOr(settings.cornerRadius, 0.0), 0.0);
    double CW = W + 2 * p;
    double CH = H + b + 2 * p;
    if (const std::optional<double> t = numericRatio(settings.aspectRatio)) {
        if (CW / std::max(CH, 1.0) < *t)
            CW = std::round(CH * *t);
        else
            CH = std::round(CW / *t);
    }
    CW = std::round(CW);
    CH = std::round(CH);
    // A canvas beyond what can be allocated is treated like one that cannot be created.
    if (!(CW >= 1 && CH >= 1) || CW * CH > double(kMaxRenderedPixels)) return onto;
    QImage canvas(int(CW), int(CH), QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull()) return onto;
    canvas.fill(Qt::transparent);

    const double x0 = std::round((CW - W) * 0.5);
    const double y0 = std::round((CH - (H + b)) * 0.5);  // from the bottom edge
    const double top = CH - y0 - (H + b);                // the box's top edge, from the top

    QPainter painter(&canvas);
    if (!painter.isActive()) return onto;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);

    const std::array<QColor, 3> colors = wallpaperColors(settings.wallpaper);
    QLinearGradient gradient(QPointF(0, 0), QPointF(CW, CH));
    gradient.setColorAt(0, colors[0]);
    gradient.setColorAt(kGradientMiddle, colors[1]);
    gradient.setColorAt(1, colors[2]);
    painter.fillRect(QRectF(0, 0, CW, CH), gradient);

    const QRectF box(x0, top, W, H + b);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    DrawingSupport::addRoundedRect(path, box, radius);

    const double intensity = finiteOr(settings.shadowIntensity, 0.0);
    if (intensity > kBeautifyShadowThreshold) {
        const double blur = std::max(L * kFrameShadowBlurFactor * intensity, kFrameShadowMinimumBlur);
        // Drawn into the canvas's pixels directly, so the painter lets go of it meanwhile.
        painter.end();
        FrameShadow::draw(canvas, path, box, radius, QPointF(0, kFrameShadowDrop * blur), blur,
                          std::min(intensity * kFrameShadowAlpha, 1.0));
        if (!painter.begin(&canvas)) return onto;
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.fillPath(path, rgb(0.1, 0.1, 0.12));
    }

    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    if (settings.showWindowBar) {
        painter.fillRect(QRectF(x0, top, W, b), rgb(0.13, 0.14, 0.16));
        const double d = std::max(kDotFactor * b, kDotMinimum);
        const QColor dots[3] = {rgb(1, 0.37, 0.34), rgb(1, 0.74, 0.18), rgb(0.15, 0.79, 0.25)};
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(dots[i]);
            painter.drawEllipse(QRectF(x0 + kDotInset * b + i * kDotSpacing * d, top + b / 2 - d / 2, d, d));
        }
    }
    // The rounded clip only bites near the corners: the box sits on whole pixels, so between the
    // corner rows its straight sides clip nothing, and the image is drawn there without the clip,
    // which costs the painter far less per pixel (the pixels are the same).
    const int imageTop = int(top + b);
    const int imageBottom = imageTop + int(H);
    const int corner = int(std::ceil(radius)) + 1;
    const int clearTop = std::clamp(int(top) + corner, imageTop, imageBottom);
    const int clearBottom = std::clamp(imageBottom - corner, clearTop, imageBottom);
    const auto drawRows = [&](int from, int to) {
        if (from < to)
            painter.drawImage(QRectF(x0, from, W, to - from), source, QRectF(0, from - imageTop, W, to - from));
    };
    drawRows(imageTop, clearTop);
    drawRows(clearBottom, imageBottom);
    painter.restore();
    drawRows(clearTop, clearBottom);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(kOutlineAlpha)), std::max(kOutlineFactor * L, 1.0)));
    painter.drawPath(path);
    painter.end();
    return canvas;
}

std::array<QColor, 3> StudioEffectsService::wallpaperColors(BeautifyWallpaper wallpaper) {
    switch (wallpaper) {
        case BeautifyWallpaper::oceanBlue:
            return {rgb(0.06, 0.58, 0.94), rgb(0.16, 0.32, 0.84), rgb(0.09, 0.12, 0.38)};
        case BeautifyWallpaper::sunsetCoral:
            return {rgb(1, 0.56, 0.26), rgb(0.94, 0.26, 0.44), rgb(0.44, 0.12, 0.42)};
        case BeautifyWallpaper::violetAurora:
            return {rgb(0.24, 0.62, 1), rgb(0.48, 0.26, 0.95), rgb(0.18, 0.10, 0.44)};
        case BeautifyWallpaper::emeraldMist:
            return {rgb(0.1, 0.8, 0.6), rgb(0.06, 0.52, 0.56), rgb(0.04, 0.22, 0.32)};
        case BeautifyWallpaper::midnightSlate:
            return {rgb(0.22, 0.26, 0.34), rgb(0.12, 0.14, 0.2), rgb(0.06, 0.07, 0.1)};
        case BeautifyWallpaper::warmSand:
            return {rgb(0.97, 0.88, 0.76), rgb(0.92, 0.72, 0.58), rgb(0.78, 0.5, 0.46)};
    }
    return {rgb(0.24, 0.62, 1), rgb(0.48, 0.26, 0.95), rgb(0.18, 0.10, 0.44)};
}
