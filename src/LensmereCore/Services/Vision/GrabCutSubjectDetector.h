#pragma once
// The program's subject and person masks, made with OpenCV: GrabCut seeded from a fine-grained
// saliency map (the subject), or from the faces the Haar cascade finds, each grown into a head and
// body region (the person). These are the honest stand-ins for the platform's segmentation models:
// they segment what stands out, with no model behind them.
//
// Work is done on a copy whose longer side is at most 320 pixels; the subject mask is enlarged to
// the source's size, the person mask is returned at that working size.
// Threading: safe from any thread (the face detector serialises its cascade).
// Failure: no salient region, no face, or a segmentation that keeps nothing throws
// VisionAIError::noForegroundSubject; an OpenCV error is caught and reported the same way.
#include "LensmereCore/Services/Culling/FaceRectangleDetector.h"
#include "LensmereCore/Services/Vision/VisionDetectors.h"

#include <memory>

class GrabCutSubjectDetector final : public SubjectMaskDetector {
public:
    // Without a face detector the program's Haar detector is used (its cascade loads on first use).
    explicit GrabCutSubjectDetector(std::shared_ptr<const FaceRectangleDetector> faces = nullptr);

    QImage foregroundInstanceMask(const QImage& source) const override;
    QImage personMask(const QImage& source) const override;

private:
    std::shared_ptr<const FaceRectangleDetector> faces_;
};
