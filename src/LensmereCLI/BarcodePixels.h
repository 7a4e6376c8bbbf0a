#pragma once
// The pixels a barcode read needs, as a luminance plane with the file's orientation applied.
//
// `decodeLight` reads PNG and JPEG with libpng and libjpeg alone, the lightest decoders there
// are for the files codes usually come in; it declines (false) every other file, and any file
// those libraries read with a warning or an error, so that such files take the decoder chain's
// road and fail or succeed exactly as every other command sees them. `decodeOriented` is that
// road: in the library it is the decoder chain itself, in the program's codes module a call into
// the image module. Neither throws. Threading: safe from any thread.
#include "LensmereCore/Services/Vision/ZXingBarcodeReader.h"

#include <QString>

namespace BarcodePixels {

bool decodeLight(const QString& path, LuminancePlane& plane);
bool decodeOriented(const QString& path, LuminancePlane& plane);

}  // namespace BarcodePixels
