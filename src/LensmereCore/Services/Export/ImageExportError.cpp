/*
 * Hands the message to KestError unchanged; the private constructor leaves encodingFailed as the
 * way in.
 */
#include "LensmereCore/Services/Export/ImageExportError.h"

ImageExportError::ImageExportError(const QString& message) : KestError(message) {}

ImageExportError ImageExportError::encodingFailed(const QString& message) {
    return ImageExportError(message);
}
