/*
 * Turns each error code into the fixed English text its KestError base carries.
 */
#include "LensmereCore/Services/Metadata/LensmereMetadataError.h"

LensmereMetadataError::LensmereMetadataError(Code code) : KestError(descriptionFor(code)), code_(code) {}

QString LensmereMetadataError::descriptionFor(Code code) {
    return QString::fromUtf8(descriptionOf(code));
}
