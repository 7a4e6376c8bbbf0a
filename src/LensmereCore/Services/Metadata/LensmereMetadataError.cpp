#include "LensmereCore/Services/Metadata/LensmereMetadataError.h"

LensmereMetadataError::LensmereMetadataError(Code code) : KestError(descriptionFor(code)), code_(code) {}

QString LensmereMetadataError::descriptionFor(Code code) {
    switch (code) {
        case couldNotReadImage:
            return QStringLiteral("Could not read image.");
        case formatCannotBeReEncoded:
            return QStringLiteral("Format cannot be re-encoded.");
        case failedToFinalizeCleanedImage:
            return QStringLiteral("Failed to finalize cleaned image.");
        case framesCannotBeStripped:
        case framesCannotBeRewritten:
            return QStringLiteral(
                "Animated and multi-page images of this format cannot be rewritten without "
                "losing frames.");
        case couldNotOpenForEditing:
            return QStringLiteral("Could not open image for metadata editing.");
        case formatDoesNotSupportWriting:
            return QStringLiteral("Format does not support metadata writing.");
        case failedToWrite:
            return QStringLiteral("Failed to write metadata.");
        case failedToFinalize:
            return QStringLiteral("Failed to finalize image metadata.");
    }
    return QStringLiteral("Failed to write metadata.");
}
