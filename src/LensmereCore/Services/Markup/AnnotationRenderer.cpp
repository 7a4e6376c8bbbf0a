#include "LensmereCore/Services/Markup/AnnotationRenderer.h"

#include "KestImageCore/Render/DrawingSupport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Spotlight: a black veil of alpha 0.56 with rounded holes (radius 10 s) over boxes of at least
// 4 × 4 pixels, each hole outlined in white of alpha 0.85.
constexpr double kVeilAlpha = 0.56;
constexpr double kSpotlightCornerRadius = 10;
constexpr double kSpotlightMinimumSide = 4;
constexpr double kSpotlightOutlineAlpha = 0.85;

// Redactions: boxes under 0.002 of the image or areas under 2 pixels are skipped; the blur radius
// is 0.028 and the pixel cell 0.03 of the shorter side at full strength, never below 8 and 10.
constexpr double kRedactionMinimumBox = 0.002;
constexpr int kRedactionMinimumPixels = 2;
constexpr double kRedactionBlurFactor = 0.028;
constexpr double kRedactionMinimumBlur = 8;
constexpr double kRedactionCellFactor = 0.03;
constexpr double kRedactionMinimumCell = 10;

// Vector items: strokes are at least 2 pixels; arrow heads are 0.45 of the arrow, between 3.8 and
// 5.2 stroke widths long, with a half-angle of π/6.2; the shaft stops 0.65 head lengths short.
constexpr double kMinimumStroke = 2;
constexpr double kArrowHeadFraction = 0.45;
constexpr double kArrowHeadLongest = 5.2;
constexpr double kArrowHeadShortest = 3.8;
constexpr double kArrowHeadHalfAngle = std::numbers::pi / 6.2;
constexpr double kArrowShaftInset = 0.65;
constexpr double kRectangleCornerFactor = 1.2;

// Text labels: font 4.6 line widths (at least 16 px) semibold, padding 0.45 × 0.24 of the font
// size, corner radius 0.35; dark text on light colours (luma above 0.72).
constexpr double kLabelFontFactor = 4.6;
constexpr double kLabelMinimumFont = 16;
constexpr double kLabelPaddingX = 0.45;
constexpr double kLabelPaddingY = 0.24;
constexpr double kLabelCornerFactor = 0.35;
constexpr double kLabelDarkTextLuma = 0.72;
constexpr double kLabelShadowAlpha = 0.4;

// Step badges: radius 20 s (at least 14), a white ring of alpha 0.95, the number bold at 1.1 radii.
constexpr double kBadgeRadius = 20;
constexpr double kBadgeMinimumRadius = 14;
constexpr double kBadgeShadowAlpha = 0.45;
constexpr double kBadgeRingAlpha = 0.95;
constexpr double kBadgeFontFactor = 1.1;

// Shadows of labels and badges: 2 s down, blurred by 6 s.
constexpr double kShadowOffset = 2;
constexpr double kShadowBlur = 6;

// The selection outline: 6 s outside the item's box, dashed 6 s on and 4 s off.
constexpr double kSelectionPadding = 6;
constexpr double kSelectionDashOn = 6;
constexpr double kSelectionDashOff = 4;

// Strokes and text larger than this many image sides show nothing more and would only cost
// time and memory in the rasteriser.
constexpr double kLargestSizeInImageSides = 4;

bool isFiniteValue(double v) {
    return std::isfinite(v);
}

bool hasFiniteGeometry(const AnnotationItem& item) {
    if (!isFiniteValue(item.start.x) || !isFiniteValue(item.start.y) || !isFiniteValue(item.end.x) ||
        !isFiniteValue(item.end.y))
        return false;
    for (const NormalizedPoint& point : item.points) {
        if (!isFiniteValue(point.x) || !isFiniteValue(point.y)) return false;
    }
    return true;
}

QRectF pixelBox(const QRectF& normalized, int width, int height) {
    return QRectF(normalized.x() * width, normalized.y() * height, normalized.width() * width,
                  normalized.height() * height);
}

bool isFiniteRect(const QRectF& r) {
    return isFiniteValue(r.x()) && isFiniteValue(r.y()) && isFiniteValue(r.width()) && isFiniteValue(r.height());
}

// The interface font (Inter, then DejaVu Sans) at a size in pixels of `device`.
QFont interfaceFont(double pixelSize, QFont::Weight weight, const QPaintDevice* device) {
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    font.setWeight(weight);
    const int dpi = device ? std::max(device->logicalDpiY(), 1) : 72;
    font.setPointSizeF(pixelSize * 72.0 / dpi);
    return font;
}

QPen roundPen(const QColor& color, double width) {
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Pixelation with the cell grid anchored at `centre`: every pixel takes the colour found at the
// centre of its cell (edge pixels beyond the image).
QImage pixelated(const QImage& source, const QRect& area, double cell, QPointF centre) {
    QImage result(area.size(), source.format());
    if (result.isNull()) return {};
    const int w = source.width();
    const int h = source.height();
    const auto sampleIndex = [cell](int pixel, double origin, int limit) {
        const double index = std::floor((pixel + 0.5 - origin) / cell);
        return std::clamp(int(std::floor(origin + (index + 0.5) * cell)), 0, limit - 1);
    };
    std::vector<int> columns(size_t(area.width()));
    for (int x = 0; x < area.width(); ++x)
        columns[size_t(x)] = sampleIndex(area.x() + x, centre.x(), w);
    for (int y = 0; y < area.height(); ++y) {
        const quint32* src =
            reinterpret_cast<const quint32*>(source.constScanLine(sampleIndex(area.y() + y, centre.y(), h)));
        quint32* dst = reinterpret_cast<quint32*>(result.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            dst[x] = src[columns[size_t(x)]];
    }
    return result;
}

}  // namespace

AnnotationRenderer::AnnotationRenderer() = default;

QImage AnnotationRenderer::render(const QList<AnnotationItem>& annotations, const QImage& onto,
                                  const std::optional<QUuid>& selectedID) const {
    if (annotations.isEmpty() || onto.isNull()) return onto;

    QList<AnnotationItem> heals;
    QList<AnnotationItem> redactions;
    QList<AnnotationItem> loupes;
    for (const AnnotationItem& item : annotations) {
        if (item.tool == AnnotationTool::spotHeal) heals.append(item);
        if (item.tool == AnnotationTool::blurRedact || item.tool == AnnotationTool::pixelateRedact)
            redactions.append(item);
        if (item.tool == AnnotationTool::magnifier && hasFiniteGeometry(item)) loupes.append(item);
    }

    // One canvas for every step: the heals and redactions change its pixels in place, then it is
    // drawn on. Qt's rasteriser draws several times faster into its native ARGB32 layout than into
    // RGBA8888, so the canvas is converted once on the way in and in place on the way out.
    QImage canvas = onto.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return onto;
    if (canvas.cacheKey() == onto.cacheKey()) canvas = canvas.copy();
    if (canvas.isNull()) return onto;
    const int width = canvas.width();
    const int height = canvas.height();
    const double s = DrawingSupport::markupScale(width, height);

    if (!heals.isEmpty()) retouchService_.healInPlace(heals, canvas);
    if (!redactions.isEmpty()) applyRedactions(redactions, canvas);

    // The loupes magnify the healed and redacted image without the veil or any drawing: their
    // sources are cut out before anything is drawn.
    QList<std::pair<AnnotationItem, QImage>> loupeSources;
    for (const AnnotationItem& item : loupes) {
        if (const std::optional<QRect> rect = RetouchAndBarcodeService::loupeSourceRect(item, width, height, s))
            loupeSources.append({item, canvas.copy(*rect)});
    }

    QPainter painter(&canvas);
    if (!painter.isActive()) {
        canvas.convertTo(QImage::Format_RGBA8888_Premultiplied);
        return canvas;
    }
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // Spotlight veil, once for all spotlight boxes; overlapping holes cancel back to dark.
    QList<QRectF> spotlights;
    for (const AnnotationItem& item : annotations) {
        if (item.tool != AnnotationTool::spotlight || !hasFiniteGeometry(item)) continue;
        const QRectF box = pixelBox(item.normalizedBoundingBox(), width, height);
        if (isFiniteRect(box) && box.width() >= kSpotlightMinimumSide && box.height() >= kSpotlightMinimumSide)
            spotlights.append(box);
    }
    if (!spotlights.isEmpty()) {
        QPainterPath veil;
        veil.setFillRule(Qt::OddEvenFill);
        veil.addRect(QRectF(0, 0, width, height));
        for (const QRectF& box : spotlights)
            DrawingSupport::addRoundedRect(veil, box, kSpotlightCornerRadius * s);
        painter.fillPath(veil, QColor::fromRgbF(0, 0, 0, float(kVeilAlpha)));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(kSpotlightOutlineAlpha)), std::max(2 * s, 1.5)));
        for (const QRectF& box : spotlights) {
            QPainterPath hole;
            DrawingSupport::addRoundedRect(hole, box, kSpotlightCornerRadius * s);
            painter.drawPath(hole);
        }
    }

    for (const auto& [item, crop] : loupeSources)
        retouchService_.drawLoupe(item, crop, painter, width, height, s);

    for (const AnnotationItem& item : annotations) {
        switch (item.tool) {
            case AnnotationTool::blurRedact:
            case AnnotationTool::pixelateRedact:
            case AnnotationTool::spotlight:
            case AnnotationTool::magnifier:
            case AnnotationTool::spotHeal:
                break;
            default:
                if (hasFiniteGeometry(item)) drawVectorAnnotation(item, painter, width, height, s);
        }
    }

    if (selectedID) {
        const auto selected = std::find_if(annotations.begin(), annotations.end(),
                                           [&](const AnnotationItem& item) { return item.id == *selectedID; });
        if (selected != annotations.end() && hasFiniteGeometry(*selected)) {
            const QRectF box = pixelBox(selected->normalizedBoundingBox(), width, height);
            const double pad = kSelectionPadding * s;
            const QRectF outline = box.adjusted(-pad, -pad, pad, pad);
            if (isFiniteRect(outline)) {
                const double lineWidth = std::max(2.5 * s, 2.0);
                QPen pen(QColor::fromRgbF(0.22f, 0.62f, 1.0f, 0.95f), lineWidth, Qt::CustomDashLine, Qt::FlatCap,
                         Qt::MiterJoin);
                // Qt counts dash lengths in pen widths.
                pen.setDashPattern({kSelectionDashOn * s / lineWidth, kSelectionDashOff * s / lineWidth});
                pen.setDashOffset(0);
                painter.setBrush(Qt::NoBrush);
                painter.setPen(pen);
                painter.drawRect(outline);
            }
        }
    }
    painter.end();
    canvas.convertTo(QImage::Format_RGBA8888_Premultiplied);
    return canvas;
}

void AnnotationRenderer::applyRedactions(const QList<AnnotationItem>& items, QImage& canvas) const {
    const int width = canvas.width();
    const int height = canvas.height();
    const double shorter = std::min(width, height);
    for (const AnnotationItem& item : items) {
        const QRectF box = item.normalizedBoundingBox();
        if (!(box.width() > kRedactionMinimumBox) || !(box.height() > kRedactionMinimumBox)) continue;
        const std::optional<QRect> outward =
            DrawingSupport::outwardRect(box.x() * width, box.y() * height, box.width() * width, box.height() * height);
        if (!outward) continue;
        const QRect area = outward->intersected(canvas.rect());
        if (area.width() < kRedactionMinimumPixels || area.height() < kRedactionMinimumPixels) continue;
        const double t =
            std::isnan(item.redactStrength)
                ? kAnnotationMinimumRedactStrength
                : std::clamp(item.redactStrength, kAnnotationMinimumRedactStrength, kAnnotationMaximumRedactStrength);
        QImage piece;
        if (item.tool == AnnotationTool::blurRedact) {
            const double radius = std::max(t * shorter * kRedactionBlurFactor, kRedactionMinimumBlur);
            piece = DrawingSupport::blurredRegion(canvas, area, radius);
        } else {
            const double cell = std::max(t * shorter * kRedactionCellFactor, kRedactionMinimumCell);
            piece = pixelated(canvas, area, cell, QRectF(area).center());
        }
        if (piece.isNull()) continue;
        // Each redaction filters the running image, so an area redacted twice is redacted twice
        // over. The piece is drawn source-over, as a filter's output is composited.
        QPainter painter(&canvas);
        if (!painter.isActive()) continue;
        painter.drawImage(area.topLeft(), piece);
    }
}

void AnnotationRenderer::drawVectorAnnotation(const AnnotationItem& item, QPainter& in, int width, int height,
                                              double scale) const {
    const double largest = kLargestSizeInImageSides * std::max(width, height);
    const QPointF p1(item.start.x * width, item.start.y * height);
    const QPointF p2(item.end.x * width, item.end.y * height);
    const QRectF box(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::abs(p2.x() - p1.x()),
                     std::abs(p2.y() - p1.y()));
    const double lineWidth = isFiniteValue(item.lineWidth) ? item.lineWidth : 0.0;
    const double m = std::min(std::max(lineWidth * scale, kMinimumStroke), largest);
    const QColor color = item.color.cgColor();

    in.save();
    in.setBrush(Qt::NoBrush);
    switch (item.tool) {
        case AnnotationTool::arrow: {
            const double length = std::hypot(p2.x() - p1.x(), p2.y() - p1.y());
            if (!(length > 2) || !isFiniteValue(length)) break;
            const double angle = std::atan2(p2.y() - p1.y(), p2.x() - p1.x());
            const double head =
                std::max(std::min(kArrowHeadFraction * length, kArrowHeadLongest * m), kArrowHeadShortest * m);
            const QPointF shaftEnd = p2 - kArrowShaftInset * head * QPointF(std::cos(angle), std::sin(angle));
            in.setPen(roundPen(color, m));
            in.drawLine(p1, shaftEnd);
            QPolygonF triangle;
            triangle << p2
                     << p2 -
                            head * QPointF(std::cos(angle - kArrowHeadHalfAngle), std::sin(angle - kArrowHeadHalfAngle))
                     << p2 - head *
                                 QPointF(std::cos(angle + kArrowHeadHalfAngle), std::sin(angle + kArrowHeadHalfAngle));
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            path.addPolygon(triangle);
            path.closeSubpath();
            in.fillPath(path, color);
            break;
        }
        case AnnotationTool::line:
            in.setPen(roundPen(color, m));
            in.drawLine(p1, p2);
            break;
        case AnnotationTool::rectangle: {
            QPainterPath path;
            DrawingSupport::addRoundedRect(path, box, kRectangleCornerFactor * m);
            in.setPen(roundPen(color, m));
            in.drawPath(path);
            break;
        }
        case AnnotationTool::filledRectangle: {
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            DrawingSupport::addRoundedRect(path, box, kRectangleCornerFactor * m);
            in.fillPath(path, color);
            break;
        }
        case AnnotationTool::ellipse:
            in.setPen(roundPen(color, m));
            in.drawEllipse(box);
            break;
        case AnnotationTool::highlighter: {
            QColor highlight = color;
            highlight.setAlphaF(float(kAnnotationHighlighterAlpha));
            in.fillRect(box, highlight);
            break;
        }
        case AnnotationTool::freehand: {
            if (item.points.size() < 2) break;
            QPainterPath path(QPointF(item.points.first().x * width, item.points.first().y * height));
            for (qsizetype i = 1; i < item.points.size(); ++i)
                path.lineTo(item.points[i].x * width, item.points[i].y * height);
            in.setPen(roundPen(color, m));
            in.drawPath(path);
            break;
        }
        case AnnotationTool::text: {
            const QString text = item.text.trimmed();
            if (text.isEmpty()) break;
            const double fontSize = std::clamp(scale * lineWidth * kLabelFontFactor, kLabelMinimumFont,
                                               std::max(largest, kLabelMinimumFont));
            const QFont font = interfaceFont(fontSize, QFont::DemiBold, in.device());
            const double luma = 0.299 * item.color.r + 0.587 * item.color.g + 0.114 * item.color.b;
            const QColor textColor = luma > kLabelDarkTextLuma ? Qt::black : Qt::white;
            const QFontMetricsF metrics(font, in.device());
            const QRectF measured = metrics.boundingRect(QRectF(0, 0, 1e7, 1e7), Qt::AlignLeft | Qt::AlignTop, text);
            const double px = kLabelPaddingX * fontSize;
            const double py = kLabelPaddingY * fontSize;
            const QRectF label(p1.x(), p1.y(), measured.width() + 2 * px, measured.height() + 2 * py);
            QPainterPath background;
            background.setFillRule(Qt::WindingFill);
            DrawingSupport::addRoundedRect(background, label, kLabelCornerFactor * fontSize);
            DrawingSupport::drawShadow(in, in.worldTransform().mapRect(label), QPointF(0, kShadowOffset * scale),
                                       kShadowBlur * scale, kLabelShadowAlpha,
                                       [&](QPainter& p) { p.fillPath(background, color); });
            in.fillPath(background, color);
            in.setFont(font);
            in.setPen(textColor);
            in.drawText(QRectF(label.x() + px, label.y() + py, measured.width() + 1, measured.height() + 1),
                        Qt::AlignLeft | Qt::AlignTop, text);
            break;
        }
        case AnnotationTool::stepNumber: {
            const double radius = std::max(kBadgeRadius * scale, kBadgeMinimumRadius);
            const QRectF disc(p1.x() - radius, p1.y() - radius, 2 * radius, 2 * radius);
            QPainterPath circle;
            circle.addEllipse(disc);
            // The badge's shadow follows its colour's alpha, as a shadow follows what casts it.
            DrawingSupport::drawDiscShadow(in, p1, radius, QPointF(0, kShadowOffset * scale), kShadowBlur * scale,
                                           kBadgeShadowAlpha * color.alphaF());
            in.fillPath(circle, color);
            DrawingSupport::strokeCircle(in, p1, radius, std::max(2.6 * scale, 2.0),
                                         QColor::fromRgbF(1, 1, 1, float(kBadgeRingAlpha)));
            const QString number = QString::number(item.stepIndex);
            const QFont font = interfaceFont(kBadgeFontFactor * radius, QFont::Bold, in.device());
            const QFontMetricsF metrics(font, in.device());
            const QSizeF size(metrics.horizontalAdvance(number), metrics.height());
            in.setFont(font);
            in.setPen(Qt::white);
            in.drawText(QRectF(p1.x() - size.width() / 2, p1.y() - size.height() / 2, size.width() + 1, size.height()),
                        Qt::AlignLeft | Qt::AlignTop, number);
            break;
        }
        default:
            break;
    }
    in.restore();
}
