#pragma once
// One markup item of the image in view. The editor keeps an ordered list of them in its undo
// snapshots; the annotation renderer flattens them onto pixels. Every position is a NormalizedPoint,
// so the list applies unchanged to the preview and the full-size image. Never written to a file by
// the program; the JSON form requires every key and defaults nothing.
//
// Identity is the `id` field (a UUID): selection and deletion go by it, and equality includes it, so
// two items that look the same but carry different identifiers differ. The one initializer is the
// aggregate one, taking all ten fields in declaration order; the editor gives each new item a fresh
// `QUuid::createUuid()`.
// Value type; safe from any thread.
#include "LensmereCore/Models/AnnotationTool.h"
#include "LensmereCore/Models/NormalizedPoint.h"
#include "LensmereCore/Models/RGBAColor.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>

// The renderer draws redactions with their strength limited to this range.
inline constexpr double kAnnotationMinimumRedactStrength = 0.2;
inline constexpr double kAnnotationMaximumRedactStrength = 1;
// Highlighter strokes use the item colour's red, green and blue at this alpha.
inline constexpr double kAnnotationHighlighterAlpha = 0.36;
// Bounding boxes are never thinner than this; hit testing grows them by the margin on every side.
inline constexpr double kAnnotationMinimumBoxSide = 0.02;
inline constexpr double kAnnotationHitMargin = 0.02;

struct AnnotationItem {
    QUuid id{};
    AnnotationTool tool = AnnotationTool::select;
    NormalizedPoint start{};          // text: top-left corner; stepNumber: badge centre; magnifier: loupe centre
    NormalizedPoint end{};            // magnifier: its distance from `start` is the loupe radius
    QList<NormalizedPoint> points{};  // the freehand path in drawing order; empty for other tools
    RGBAColor color{};
    double lineWidth = 0;  // pixels for a 1000-pixel reference image; also the text size of `text`
    QString text{};        // the label of a `text` item
    qint64 stepIndex = 0;  // the number on a `stepNumber` badge
    double redactStrength = 0;

    // (x, y, width, height) in normalised coordinates, y from the top.
    QRectF normalizedBoundingBox() const;
    // Inside the bounding box grown by 0.02 on every side; the right and bottom edges are outside.
    bool hitTest(NormalizedPoint point) const;
    // A copy with the same identifier whose every point is moved and then clamped to 0…1 on its own,
    // so a shape pushed against an edge is squeezed rather than stopped.
    AnnotationItem translated(double dx, double dy) const;

    // Keys "id" (upper-case UUID text), "tool", "start", "end", "points", "color", "lineWidth",
    // "text", "stepIndex", "redactStrength"; all required on reading.
    QJsonObject toJson() const;
    static std::optional<AnnotationItem> fromJson(const QJsonValue& value);

    friend bool operator==(const AnnotationItem&, const AnnotationItem&) = default;
};
