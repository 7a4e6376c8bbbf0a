#pragma once
// Frontal faces from OpenCV's Haar cascade ("haarcascade_frontalface_default.xml" of opencv-data),
// the seeds of the person masks. The cascade is loaded on the first detection and kept; a missing
// or unreadable cascade means no faces, never an error.
//
// Boxes are fractions of the image's width and height, origin at the top-left corner.
// Threading: `detectFaces` is safe from any thread; one classifier serves all calls under the
// object's lock, since a cascade classifier must not run on two threads at once.
// Failure: nothing throws; OpenCV errors are caught here and give an empty list.
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>
#include <mutex>

class KestFaceCascade final {
public:
    // Without a path the cascade is looked for in the usual OpenCV data folders.
    explicit KestFaceCascade(QString cascadePath = {});
    ~KestFaceCascade();

    QList<QRectF> detectFaces(const QImage& image) const;

    // The first existing copy of the frontal-face cascade, or an empty string.
    static QString findDefaultCascade();

private:
    struct Classifier;
    QString cascadePath_;
    mutable std::mutex lock_;
    mutable std::unique_ptr<Classifier> classifier_;  // loaded on first use, under lock_
    mutable bool loadAttempted_ = false;
};
