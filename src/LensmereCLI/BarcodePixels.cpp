// The decoder chain's road to a barcode plane, in the library and the image module.
#include "LensmereCLI/BarcodePixels.h"

#include "LensmereCore/Services/Library/FolderBrowserService.h"

bool BarcodePixels::decodeOriented(const QString& path, LuminancePlane& plane) {
    const QImage image = FolderBrowserService().loadOrientedImage(path, std::nullopt);
    if (image.isNull()) return false;
    plane = ZXingBarcodeReader::luminance(image);
    return !plane.pixels.empty();
}
