/*
 * Turns an error case into user text once, in the constructor that the three factories call. A
 * message already made therefore keeps its language when the interface language changes later.
 */
#include "LensmereCore/Services/Vision/VisionAIError.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

QString VisionAIError::localizedDescription(Case errorCase, AppLanguage language) {
    switch (errorCase) {
        case Case::noForegroundSubject:
            return S::noSalientSubject(language);
        case Case::maskGenerationFailed:
            return S::foregroundMaskFailed(language);
        case Case::noTextDetected:
            return S::noReadableText(language);
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // about a case added to the enum but not here.
    return {};
}

VisionAIError::VisionAIError(Case errorCase)
    : KestError(localizedDescription(errorCase, AppLanguage::current())), case_(errorCase) {}

VisionAIError VisionAIError::noForegroundSubject() {
    return VisionAIError(Case::noForegroundSubject);
}
VisionAIError VisionAIError::maskGenerationFailed() {
    return VisionAIError(Case::maskGenerationFailed);
}
VisionAIError VisionAIError::noTextDetected() {
    return VisionAIError(Case::noTextDetected);
}
