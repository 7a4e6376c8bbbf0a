#pragma once
// The metadata service's error codes and their English descriptions, without Qt: the command-line
// program's thin front end reports the lossless strip's failures with these, and
// LensmereMetadataError (the Qt side's error) is built on them.

struct LensmereMetadataErrorCodes {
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

    static const char* descriptionOf(Code code) {
        switch (code) {
            case couldNotReadImage:
                return "Could not read image.";
            case formatCannotBeReEncoded:
                return "Format cannot be re-encoded.";
            case failedToFinalizeCleanedImage:
                return "Failed to finalize cleaned image.";
            case framesCannotBeStripped:
            case framesCannotBeRewritten:
                return "Animated and multi-page images of this format cannot be rewritten without losing frames.";
            case couldNotOpenForEditing:
                return "Could not open image for metadata editing.";
            case formatDoesNotSupportWriting:
                return "Format does not support metadata writing.";
            case failedToWrite:
                return "Failed to write metadata.";
            case failedToFinalize:
                return "Failed to finalize image metadata.";
        }
        return "Failed to write metadata.";
    }
};
