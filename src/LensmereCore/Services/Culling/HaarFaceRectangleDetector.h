#pragma once
// Frontal faces from OpenCV's Haar cascade ("haarcascade_frontalface_default.xml" of opencv-data),
// as the focus analysis and the subject masks take them: the engines' `KestFaceCascade` behind the
// detector interface. The cascade is loaded on the first detection and kept; a missing or
// unreadable cascade means no faces, never an error.
//
// Threading: `detectFaces` is safe from any thread (the cascade serialises its classifier).
// Failure: nothing throws; OpenCV errors give an empty list.
#include "KestImageCore/Engines/KestFaceCascade.h"
#include "LensmereCore/Services/Culling/FaceRectangleDetector.h"

#include <QString>

class HaarFaceRectangleDetector final : public FaceRectangleDetector {
public:
    // Without a path the cascade is looked for in the usual OpenCV data folders.
    explicit HaarFaceRectangleDetector(QString cascadePath = {});

    QList<QRectF> detectFaces(const QImage& image) const override;

    // The first existing copy of the frontal-face cascade, or an empty string.
    static QString findDefaultCascade();

private:
    KestFaceCascade cascade_;
};
