#pragma once
// Applies a few global tone and colour corrections and one of six named looks to an image, as one
// render pipeline of the shared colour kernels, evaluated once. The batch pipeline's tone step.
//
// Ownership: no state; images go in and come out by value.
// Threading: one engine may serve several threads at once.
// Failure: none reported. Neutral adjustments, or a render that fails, give back the input image
// itself (the same QImage, equal cacheKey()).
#include "KestImageCore/Engines/KestToneAdjustments.h"

#include <QImage>

class KestColorAndToneEngine final {
public:
    QImage apply(const KestToneAdjustments& adjustments, const QImage& image) const;
};
