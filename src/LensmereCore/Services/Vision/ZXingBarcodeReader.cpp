// The barcode reader's side that takes a QImage; the reading itself is in ZXingPlaneReader.cpp.
#include "LensmereCore/Services/Vision/ZXingBarcodeReader.h"

ZXingBarcodeReader::Outcome ZXingBarcodeReader::read(const QImage& image) const {
    return read(luminance(image));
}

QList<BarcodeReading> ZXingBarcodeReader::readBarcodes(const QImage& image) const {
    return readBarcodes(luminance(image));
}
