/*
 * Reduces raw readings to one barcode per id, in first-seen order, and drops those whose payload
 * is blank once trimmed.
 */
#include "LensmereCore/Models/DetectedBarcode.h"
#include "LensmereCore/Services/Vision/BarcodeReader.h"

#include <QSet>

QList<DetectedBarcode> distinctBarcodes(const QList<BarcodeReading>& readings) {
    QList<DetectedBarcode> barcodes;
    QSet<QString> seen;
    for (const BarcodeReading& reading : readings) {
        const QString payload = reading.payload.trimmed();
        if (payload.isEmpty()) continue;
        // Built from the trimmed text, so outer whitespace cannot make two readings differ.
        DetectedBarcode barcode(reading.symbology, payload);
        if (seen.contains(barcode.id)) continue;
        seen.insert(barcode.id);
        barcodes.append(std::move(barcode));
    }
    return barcodes;
}
