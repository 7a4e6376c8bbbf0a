#pragma once
// Separates a photo's subject from its background: a subject mask (white subject, black
// background, opaque grey RGBA8888 premultiplied, the source's pixel size), a cut-out of the subject
// on a transparent background, and the tight bounding box of an image's opaque pixels.
//
// The made masks are the program's own (KestSubjectMask): saliency-seeded GrabCut for any subject
// and face-seeded GrabCut for people; the third mode removes a solid key colour by a flood fill from
// the borders. Nothing here is a trained model.
//
// Ownership: the engine owns its face cascade (loaded on first use); images go in and come out by
// value, and the source is never changed.
// Threading: one engine may serve several threads at once.
// Failure: masks and cut-outs throw KestImageCoreError (noForegroundSubject, maskGenerationFailed);
// `tightAlphaBounds` never fails.
#include "KestImageCore/Core/KestRGBAColor.h"
#include "KestImageCore/Engines/KestFaceCascade.h"
#include "KestImageCore/Engines/KestSegmentationSettings.h"

#include <QImage>
#include <QRect>

class KestSubjectSegmentationEngine final {
public:
    KestSubjectSegmentationEngine();

    QImage generateSubjectMask(const QImage& source, const KestSegmentationSettings& settings) const;
    QImage extractForegroundCutout(const QImage& source, const KestSegmentationSettings& settings) const;
    // The smallest rectangle (origin at the top-left corner) holding every pixel whose alpha is at
    // least the threshold; the whole image when there is none.
    QRect tightAlphaBounds(const QImage& image, quint8 alphaThreshold) const;

private:
    // The colour key's mask for these settings (no feathering).
    QImage generateColorKeyMask(const QImage& source, const KestSegmentationSettings& settings) const;
    // The bottom-left pixel composited over white, opaque.
    KestRGBAColor sampleCornerColor(const QImage& source) const;
    QImage generateForegroundInstanceMask(const QImage& source) const;
    QImage generatePersonMask(const QImage& source) const;
    // A made mask at the source's size, feathered when the settings ask.
    QImage finishedMask(const QImage& mask, const QImage& source, const KestSegmentationSettings& settings) const;

    KestFaceCascade faces_;
};
