/*
 * Computes where an annotation lies on its image, whether a point hits it, where it lands when
 * moved, and how it is stored as JSON. Coordinates are fractions of the image's width and height,
 * so they do not depend on its pixel size. Hit testing builds on the bounding box, which is
 * derived from the tool, the text and the points on each call and never stored. Moving returns a
 * changed copy and leaves the original as it was.
 */
#include "LensmereCore/Models/AnnotationItem.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <QJsonArray>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace {

// Text labels: 0.015 of the width per character, between 0.08 and 0.45; always 0.06 high.
constexpr double kTextWidthPerCharacter = 0.015;
constexpr double kTextMinimumCharacters = 3;
constexpr double kTextMinimumWidth = 0.08;
constexpr double kTextMaximumWidth = 0.45;
constexpr double kTextHeight = 0.06;
// Step badges: a 0.06 square around the centre, kept whole at the left and top edges.
constexpr double kStepBadgeSide = 0.06;

// User-perceived characters, so an emoji or a letter with combining marks counts once.
qsizetype graphemeCount(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and the end of the text counts as a boundary: "ab" stops at 1 and 2,
    // then gives -1, so the count is 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

double clampUnit(double value) {
    return std::max(std::min(value, 1.0), 0.0);
}

NormalizedPoint moved(NormalizedPoint point, double dx, double dy) {
    return {clampUnit(point.x + dx), clampUnit(point.y + dy)};
}

}  // namespace

// The tool decides first: text and step badges use only `start`. For other tools the points, when
// there are any, take precedence over `start` and `end`.
QRectF AnnotationItem::normalizedBoundingBox() const {
    if (tool == AnnotationTool::text) {
        // Five characters give 0.075, raised to 0.08; ten give 0.15; from thirty on the width
        // stays at 0.45.
        const double characters = std::max(double(graphemeCount(text)), kTextMinimumCharacters);
        const double width =
            std::max(std::min(characters * kTextWidthPerCharacter, kTextMaximumWidth), kTextMinimumWidth);
        return QRectF(start.x, start.y, width, kTextHeight);
    }
    if (tool == AnnotationTool::stepNumber) {
        const double half = kStepBadgeSide / 2;
        // With start.x at 0.01 the left edge would be -0.02; it becomes 0 and the badge still
        // spans 0 to 0.06.
        return QRectF(std::max(start.x - half, 0.0), std::max(start.y - half, 0.0), kStepBadgeSide, kStepBadgeSide);
    }
    if (points.isEmpty()) {
        // The smaller coordinate and the absolute difference make the box right for a drag in any
        // direction. The minimum side keeps a level or upright line from having a box without
        // area.
        return QRectF(std::min(start.x, end.x), std::min(start.y, end.y),
                      std::max(std::abs(end.x - start.x), kAnnotationMinimumBoxSide),
                      std::max(std::abs(end.y - start.y), kAnnotationMinimumBoxSide));
    }
    // Starting from the first point needs a non-empty list, which the branch above ensures.
    double minX = points.first().x, maxX = minX;
    double minY = points.first().y, maxY = minY;
    for (const NormalizedPoint& point : points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    return QRectF(minX, minY, std::max(maxX - minX, kAnnotationMinimumBoxSide),
                  std::max(maxY - minY, kAnnotationMinimumBoxSide));
}

// Tests the box widened by the margin on every side, not the drawn shape, so a point inside the
// box of a diagonal line hits it even far from the stroke.
bool AnnotationItem::hitTest(NormalizedPoint point) const {
    const QRectF box = normalizedBoundingBox();
    const double minX = box.x() - kAnnotationHitMargin;
    const double minY = box.y() - kAnnotationHitMargin;
    // minX already lies one margin outside the box, so two are added to reach one margin past the
    // far edge.
    const double maxX = minX + box.width() + 2 * kAnnotationHitMargin;
    const double maxY = minY + box.height() + 2 * kAnnotationHitMargin;
    return minX <= point.x && point.x < maxX && minY <= point.y && point.y < maxY;
}

// Each point is clamped to 0 to 1 by itself. Moving x = 0.9 by 0.3 gives 1.0, and moving back by
// 0.3 gives 0.7, so a move past an edge cannot be undone by its opposite.
AnnotationItem AnnotationItem::translated(double dx, double dy) const {
    AnnotationItem copy = *this;
    copy.start = moved(start, dx, dy);
    copy.end = moved(end, dx, dy);
    for (NormalizedPoint& point : copy.points)
        point = moved(point, dx, dy);
    return copy;
}

// The keys must match those in fromJson, which requires each of them.
QJsonObject AnnotationItem::toJson() const {
    QJsonArray pointArray;
    for (const NormalizedPoint& point : points)
        pointArray.append(point.toJson());
    return QJsonObject{
        {"id", KestJSON::uuidText(id)}, {"tool", KestJSON::encodeEnum(tool)},
        {"start", start.toJson()},      {"end", end.toJson()},
        {"points", pointArray},         {"color", color.toJson()},
        {"lineWidth", lineWidth},       {"text", text},
        {"stepIndex", stepIndex},       {"redactStrength", redactStrength},
    };
}

std::optional<AnnotationItem> AnnotationItem::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    AnnotationItem item;
    KestJSONReader reader(value.toObject());
    reader.require("id", item.id);
    reader.require("tool", item.tool);
    reader.require("start", item.start);
    reader.require("end", item.end);
    reader.require("points", item.points);
    reader.require("color", item.color);
    reader.require("lineWidth", item.lineWidth);
    reader.require("text", item.text);
    reader.require("stepIndex", item.stepIndex);
    reader.require("redactStrength", item.redactStrength);
    // Checked once after all the reads: a single failed field rejects the whole item, so a partly
    // filled one is never returned.
    if (reader.failed()) return std::nullopt;
    return item;
}
