#pragma once
// Finds faces in a decoded image for the focus analysis. The analysis takes any detector through
// its constructor, so tests hand it fixed faces; the program uses `HaarFaceRectangleDetector`.
//
// Contract for implementations: boxes are fractions of the image's width and height, origin at the
// top-left corner, y growing downwards, in the detector's own result order; they may reach past
// the image edges (the caller limits them). Detection never throws: any failure is an empty list.
// `detectFaces` may be called from several threads at once.
#include <QImage>
#include <QList>
#include <QRectF>

class FaceRectangleDetector {
public:
    virtual ~FaceRectangleDetector() = default;
    virtual QList<QRectF> detectFaces(const QImage& image) const = 0;
};
