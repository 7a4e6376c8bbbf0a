#pragma once
// Erases small objects painted over with a round brush: the brushed pixels are filled from their
// surroundings by repeated averaging of each pixel's four neighbours (a membrane fill that lets the
// border colours flow smoothly into the hole).
//
// Ownership: no state; images go in and come out by value. Threading: safe from any thread.
// Failure: none reported. No strokes, no brushed pixel or no buffer give back the input image
// itself (the same QImage, equal cacheKey()).
#include "KestImageCore/Engines/KestBrushStrokePoint.h"

#include <QImage>
#include <vector>

class KestInpaintingRetouchEngine final {
public:
    static constexpr int kFewestIterations = 12;
    static constexpr int kMostIterations = 96;

    KestInpaintingRetouchEngine() = default;

    // The image with every brushed pixel's colour refilled, min(max(iterations, 12), 96) passes.
    // Alpha is never changed; the outermost rows and columns are never brushed.
    QImage eraseMaskedRegions(const QImage& image, const std::vector<KestBrushStrokePoint>& strokes,
                              int iterations) const;
};
