/*
 * Each factory binds a case to its payload and composes the message when the error is made. The
 * private constructor is reached only through these factories here, so case and text stay in step.
 * The bare argument is kept beside the message, so a caller need not parse it back out.
 */
#include "KestImageCore/Core/KestImageCoreError.h"

KestImageCoreError::KestImageCoreError(Case errorCase, QString payload, QString description)
    : KestError(std::move(description)), case_(errorCase), payload_(std::move(payload)) {}

KestImageCoreError KestImageCoreError::unreadableImage(const QString& fileName) {
    return {Case::unreadableImage, fileName, QStringLiteral("Could not decode image: ") + fileName};
}

KestImageCoreError KestImageCoreError::encodingFailed(const QString& reason) {
    return {Case::encodingFailed, reason, QStringLiteral("Failed to encode image: ") + reason};
}

KestImageCoreError KestImageCoreError::coreMLModelUnavailable(const QString& detail) {
    // The platform's model framework has no counterpart here; the text names no framework.
    return {Case::coreMLModelUnavailable, detail, QStringLiteral("Model unavailable: ") + detail};
}

// No detail belongs to this case, so the payload is a null string and errorCase() is what tells it
// apart.
KestImageCoreError KestImageCoreError::noForegroundSubject() {
    return {Case::noForegroundSubject, QString(),
            QStringLiteral("No salient foreground subject detected — try Magic Color-Key mode for "
                           "solid backgrounds.")};
}

KestImageCoreError KestImageCoreError::maskGenerationFailed() {
    return {Case::maskGenerationFailed, QString(), QStringLiteral("Failed to generate alpha subject mask.")};
}
