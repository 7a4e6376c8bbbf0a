#pragma once
// Three image operations on markup items or a whole image: spot healing (a blurred, sideways
// copy of the neighbourhood blended over each blemish), the round magnifying loupe of a magnifier
// item, and reading the barcodes and QR codes of an image.
//
// Geometry: item positions are normalised (y from the top); pixel sizes use the markup scale s.
// Ownership: the service owns its barcode reader (zxing-cpp unless one is given).
// Threading: no mutable state; every operation may run on any thread, also concurrently.
// Failure: healing and the loupe never fail (what cannot be drawn is skipped, a failed render
// returns the input image); `detectBarcodes` throws the reader's KestError when the reader fails,
// and returns an empty list when nothing is found.
#include "LensmereCore/Models/AnnotationItem.h"
#include "LensmereCore/Models/DetectedBarcode.h"
#include "LensmereCore/Services/Vision/BarcodeReader.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <memory>
#include <optional>

class RetouchAndBarcodeService final {
public:
    RetouchAndBarcodeService();
    explicit RetouchAndBarcodeService(std::shared_ptr<const BarcodeReader> reader);

    // Heals the items in list order (the caller passes only spotHeal items), each seeing the result
    // of those before it. An empty list returns the input image itself.
    QImage applySpotHeals(const QList<AnnotationItem>& items, const QImage& to) const;

    // The same heals on a 32-bit premultiplied image (RGBA8888 or ARGB32 layout), in place.
    void healInPlace(const QList<AnnotationItem>& items, QImage& image) const;

    // Draws the loupe of `item` (centre `start`, radius from `end`) into `in`, whose coordinates are
    // pixels from the top-left corner of a `width` × `height` drawing; `sourceImage` is magnified.
    void drawMagnifierLoupe(const AnnotationItem& item, const QImage& sourceImage, QPainter& in, int width, int height,
                            double scale) const;
    // The part of the source a loupe magnifies (pixels, y from the top); none when it is under
    // 4 pixels. With `drawLoupe`, the renderer crops every loupe's source before it draws anything.
    static std::optional<QRect> loupeSourceRect(const AnnotationItem& item, int width, int height, double scale);
    // `drawMagnifierLoupe` with the source already cropped to `loupeSourceRect`.
    void drawLoupe(const AnnotationItem& item, const QImage& crop, QPainter& in, int width, int height,
                   double scale) const;

    // The codes in detection order, each distinct symbology and trimmed payload once; codes whose
    // payload is empty after trimming are left out.
    QList<DetectedBarcode> detectBarcodes(const QImage& in) const;

private:
    std::shared_ptr<const BarcodeReader> reader_;
};
