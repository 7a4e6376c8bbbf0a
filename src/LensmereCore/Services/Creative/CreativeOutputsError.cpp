/*
 * Pairs each error case with its text through named factories, the constructor being private;
 * callers branch on `errorCase()`, and only `renderFailed` takes its message from the caller.
 */
#include "LensmereCore/Services/Creative/CreativeOutputsError.h"

CreativeOutputsError::CreativeOutputsError(Case errorCase, const QString& description)
    : KestError(description), case_(errorCase) {}

CreativeOutputsError CreativeOutputsError::renderFailed(const QString& message) {
    return CreativeOutputsError(Case::renderFailed, message);
}

CreativeOutputsError CreativeOutputsError::noImages() {
    return CreativeOutputsError(Case::noImages, QStringLiteral("No images provided."));
}

CreativeOutputsError CreativeOutputsError::cancelled() {
    return CreativeOutputsError(Case::cancelled, QStringLiteral("Cancelled."));
}
