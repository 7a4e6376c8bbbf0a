#pragma once
// Flattens the markup list of the image in view onto a rendered image: spot heals first, then the
// blur and pixelate redactions burnt into the pixels, then the spotlight veil, the magnifier
// loupes, the vector items (arrows, shapes, highlighter, freehand, text labels, step badges) and,
// for the preview only, the dashed outline of the selected item. The same normalised list fits the
// 1800-pixel preview and the full-size image: every pixel size is a multiple of the markup scale
// s = max(max(W, H) / 1000, 0.5).
//
// Ownership: the renderer owns its retouch service (spot heals). The editor creates one renderer
// and keeps it. Threading: no mutable state; `render` may run on any thread (text needs the
// application's fonts, so a QGuiApplication must exist). Failure: never reported — an empty list
// returns the input image itself; items too small, or with coordinates that are not numbers, are
// skipped; when no canvas can be made the healed and redacted image comes back without the vector
// items.
#include "LensmereCore/Models/AnnotationItem.h"
#include "LensmereCore/Services/Markup/RetouchAndBarcodeService.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QUuid>
#include <optional>

class AnnotationRenderer final {
public:
    AnnotationRenderer();

    // A new image of the input's pixel size (RGBA8888 premultiplied, sRGB), or an input image (see
    // above). `selectedID` outlines the first item with that identifier; the full-size output
    // passes none, so the outline never reaches a saved file.
    QImage render(const QList<AnnotationItem>& annotations, const QImage& onto,
                  const std::optional<QUuid>& selectedID = std::nullopt) const;

private:
    // Burns the redactions into the canvas (a 32-bit premultiplied image) in place.
    void applyRedactions(const QList<AnnotationItem>& items, QImage& canvas) const;
    void drawVectorAnnotation(const AnnotationItem& item, QPainter& in, int width, int height, double scale) const;

    RetouchAndBarcodeService retouchService_;
};
