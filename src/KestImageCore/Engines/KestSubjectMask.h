#pragma once
// Subject and person masks made with OpenCV, the honest stand-ins for the platform's segmentation
// models: GrabCut seeded from a fine-grained saliency map (the subject), or from face rectangles,
// each grown into a head-and-body region (the person). They segment what stands out; no model is
// behind them. Used by the segmentation engine, and meant as the one implementation of these
// masks in the program.
//
// Masks are opaque grey RGBA8888 premultiplied images: white is subject, black background. Work is
// done on a copy whose longer side is at most kWorkingSide pixels; the subject mask is enlarged to
// the source's size, the person mask is returned at that working size.
// Threading: pure functions, safe from any thread.
// Failure: no salient region, no usable face, or a segmentation that keeps nothing throws
// KestImageCoreError::noForegroundSubject; an OpenCV error is caught and reported the same way; a
// mask that cannot be allocated throws KestImageCoreError::maskGenerationFailed.
#include <QImage>
#include <QList>
#include <QRectF>

class KestSubjectMask final {
public:
    static constexpr int kWorkingSide = 320;

    // What stands out of the image, at the source's pixel size.
    static QImage salientSubject(const QImage& source);
    // The people whose faces are given (fractions of the source's size, origin at the top-left
    // corner), at the working size.
    static QImage personAroundFaces(const QImage& source, const QList<QRectF>& faces);
};
