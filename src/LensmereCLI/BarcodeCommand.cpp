// "qr": the barcodes and QR codes in an image. It writes no file; its texts are English. It runs
// in the codes module: the file decodes through libpng or libjpeg where they read it, and only
// otherwise through the decoder chain of the image module.
#include "LensmereCLI/BarcodePixels.h"
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCore/Models/DetectedBarcode.h"

#include <QJsonArray>

namespace LensmereCommands {

void runQR(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<image-path>"));
    const QString& typed = arguments.first();
    const QString path = absolutePath(typed);
    LuminancePlane plane;
    if (!BarcodePixels::decodeLight(path, plane) && !BarcodePixels::decodeOriented(path, plane))
        failUnreadableImage(typed, path);
    const QList<DetectedBarcode> barcodes = distinctBarcodes(ZXingBarcodeReader::readBarcodes(plane));
    if (json) {
        QJsonArray list;
        for (const DetectedBarcode& barcode : barcodes)
            list.append(QJsonObject{{"payload", barcode.payload}, {"symbology", barcode.symbology}});
        output.json(QJsonObject{
            {"barcodes", list},
            {"count", barcodes.size()},
            {"ok", true},
            {"summary", QStringLiteral("Detected %1 QR/barcode(s)").arg(barcodes.size())},
        });
        return;
    }
    if (barcodes.isEmpty()) {
        output.line(QStringLiteral("No QR/barcodes found."));
        return;
    }
    for (const DetectedBarcode& barcode : barcodes)
        output.line(u'[' + barcode.symbology + QStringLiteral("] ") + barcode.payload);
}

}  // namespace LensmereCommands
