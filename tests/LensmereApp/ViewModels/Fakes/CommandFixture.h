#pragma once
// The editor fixture with the seams the edit, compare and culling commands also use: a clipboard
// that records and a face detector that reports fixed faces.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereCore/Services/Culling/FaceRectangleDetector.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QRectF>
#include <atomic>

// Vertical stripes: sharp, and far from a flat picture by hash.
inline QImage stripesPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int x = 0; x < width; x += 10)
        painter.fillRect(x, 0, 5, height, (x / 10) % 2 ? Qt::black : Qt::white);
    return image;
}
// Noise of its own seed: every seed hashes far from every other.
inline QImage noisePicture(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

class RecordingClipboard final : public ClipboardService {
public:
    void setImage(const QImage& value) override { image_ = value; }
    void setText(const QString& value) override { text_ = value; }
    QImage image() const override { return image_; }
    QString text() const override { return text_; }

private:
    QImage image_;
    QString text_;
};

class FixedFaces final : public FaceRectangleDetector {
public:
    QList<QRectF> detectFaces(const QImage&) const override {
        calls.fetch_add(1);
        return faces;
    }
    QList<QRectF> faces;
    // How many pictures were searched for faces (one per focus check of the image in view).
    mutable std::atomic<int> calls{0};
};

class CommandFixture : public EditorFixture {
protected:
    // The part-1 fixture's view model, with the recording clipboard and the fixed faces; with real seams
    // the folder listing and decoding stay the fake's.
    EditorViewModel& editor() {
        if (!model) {
            customizeSeams = [this](EditorSeams& seams) {
                seams.clipboard = clipboard;
                seams.faceDetector = faces;
                if (realSeams) seams.imageLoading = loading;
            };
        }
        return vm();
    }

    // A folder of `count` gradient images named 0.png, 1.png, …, opened at the first and settled.
    EditorViewModel& openFolder(int count, int width = 24, int height = 16) {
        for (int i = 0; i < count; ++i)
            writePhoto(QString::number(i) + ".png", width, height);
        EditorViewModel& m = editor();
        if (count > 0) {
            m.openURLs({photo("0.png")});
            settle();
        }
        return m;
    }

    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    std::shared_ptr<FixedFaces> faces = std::make_shared<FixedFaces>();
};
