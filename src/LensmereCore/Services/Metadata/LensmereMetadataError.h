#pragma once
// The metadata service's error: the domain "LensmereMetadata", an integer code and an English
// description fixed by the code. Files the service could not replace report the file system's
// reason as a plain KestError instead.
#include "KestKit/Utilities/KestError.h"

class LensmereMetadataError : public KestError {
public:
    enum Code {
        // Stripping
        couldNotReadImage = 1,             // "Could not read image."
        formatCannotBeReEncoded = 2,       // "Format cannot be re-encoded."
        failedToFinalizeCleanedImage = 3,  // "Failed to finalize cleaned image."
        framesCannotBeStripped = 4,        // multi-frame file of a format that must be re-encoded
        // Writing
        couldNotOpenForEditing = 10,       // "Could not open image for metadata editing."
        formatDoesNotSupportWriting = 11,  // "Format does not support metadata writing."
        failedToWrite = 12,                // "Failed to write metadata."
        failedToFinalize = 13,             // "Failed to finalize image metadata."
        framesCannotBeRewritten = 14,      // multi-frame file of a format that must be re-encoded
    };

    explicit LensmereMetadataError(Code code);

    static QString domain() { return QStringLiteral("LensmereMetadata"); }
    Code code() const { return code_; }
    static QString descriptionFor(Code code);

private:
    Code code_;
};
