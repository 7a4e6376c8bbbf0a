/*
 * Turns the given message into an error built on KestError.
 */
#include "LensmereCore/Services/ImageExportError.h"

ImageExportError::ImageExportError(const QString& message) : KestError(message) {}

ImageExportError ImageExportError::encodingFailed(const QString& message) { return ImageExportError(message); }
