#pragma once
// What the barcode operation asks of a barcode engine: the codes in an image, in the engine's
// order, with their symbology already given its bare platform name ("QR", "EAN13", "Code128" …)
// and their payload as decoded (untrimmed; the service trims, skips and de-duplicates). The
// retouch service takes any reader through its constructor, so tests hand it fixed answers; the
// program uses `ZXingBarcodeReader`.
//
// Contract for implementations: `readBarcodes` may be called from several threads at once, and
// reports a failure of the engine itself by throwing a KestError with a description for the user.
#include <QImage>
#include <QList>
#include <QString>

struct BarcodeReading {
    QString symbology;
    QString payload;
    friend bool operator==(const BarcodeReading&, const BarcodeReading&) = default;
};

struct DetectedBarcode;

// The readings as the barcode operation reports them: payloads without surrounding white space,
// none that is only white space, and each code once, in the reader's order (BarcodeReadings.cpp).
QList<DetectedBarcode> distinctBarcodes(const QList<BarcodeReading>& readings);

class BarcodeReader {
public:
    virtual ~BarcodeReader() = default;
    virtual QList<BarcodeReading> readBarcodes(const QImage& image) const = 0;
};
