/*
 * Forwards face detection and the cascade lookup to KestFaceCascade, with one cascade object held
 * for the life of each detector.
 */
#include "LensmereCore/Services/Culling/HaarFaceRectangleDetector.h"

#include <utility>

HaarFaceRectangleDetector::HaarFaceRectangleDetector(QString cascadePath) : cascade_(std::move(cascadePath)) {}

QList<QRectF> HaarFaceRectangleDetector::detectFaces(const QImage& image) const {
    return cascade_.detectFaces(image);
}

QString HaarFaceRectangleDetector::findDefaultCascade() {
    return KestFaceCascade::findDefaultCascade();
}
