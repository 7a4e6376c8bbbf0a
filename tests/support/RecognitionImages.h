#pragma once
// Deterministic fixtures for barcode and text recognition: codes drawn by zxing-cpp's own writer,
// photo-like scenes holding them, and pages of text set with QPainter (Inter, then DejaVu Sans).
// Text needs the test binary's QGuiApplication. Safe from any thread once fonts are loaded.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace RecognitionImages {

// A code as black modules on white, `width` × `height` pixels (zxing fits the symbol inside,
// `margin` modules of quiet zone). `format` is zxing's name: "QRCode", "EAN-13", "UPC-A",
// "Code128", "DataMatrix" …
QImage makeCode(const QString& format, const QString& text, int width, int height, int margin = 10);

struct Placement {
    QString format;
    QString text;
    double centreX;  // fractions of the scene
    double centreY;
    double width;  // pixels the code is drawn at
    double height;
    double degrees;  // rotation, clockwise
};

// A photo-like scene: a diagonal colour gradient with 300 translucent discs from a fixed seed, the
// codes drawn over it (smoothly scaled, rotated). Opaque RGBA8888 premultiplied.
QImage makeScene(int width, int height, quint32 seed, const QList<Placement>& codes);

// A QR code and an EAN-13 together in one photo: Debian's zxing-cpp 1.4.0 aborts on this with its
// downscaling on (the EAN-13 is read on two layers, and comparing the readings fails an assertion).
QImage makeQRAndEANPhoto();
// The same EAN-13 printed twice: aborts zxing-cpp 1.4.0 even without downscaling and rotation.
QImage makeTwinEANPhoto();

extern const char* const kPhotoQRText;
extern const char* const kPhotoEANText;

// Black lines of text on white, `pixelSize` pixels high, left-aligned with a margin; the page is
// sized to the text unless `size` is given.
QImage makeTextPage(const QStringList& lines, int pixelSize, QSize size = {});

}  // namespace RecognitionImages
