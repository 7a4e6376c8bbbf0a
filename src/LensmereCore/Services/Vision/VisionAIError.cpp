#include "LensmereCore/Services/Vision/VisionAIError.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

QString VisionAIError::localizedDescription(Case errorCase, AppLanguage language) {
    switch (errorCase) {
    case Case::noForegroundSubject:
        return S::t(QStringLiteral("No salient foreground subject detected — try 'Magic Color Key' mode for "
                                   "flat/solid backgrounds."),
                    QStringLiteral("Ön plan nesnesi algılanamadı — düz zeminler için 'Sihirli Renk Silici' "
                                   "modunu deneyin."),
                    language);
    case Case::maskGenerationFailed:
        return S::t(QStringLiteral("Could not generate foreground mask."),
                    QStringLiteral("Ön plan maskesi oluşturulamadı."), language);
    case Case::noTextDetected:
        return S::t(QStringLiteral("No readable text detected in this image."),
                    QStringLiteral("Görselde okunabilir metin bulunamadı."), language);
    }
    return {};
}

VisionAIError::VisionAIError(Case errorCase)
    : KestError(localizedDescription(errorCase, AppLanguage::current())), case_(errorCase) {}

VisionAIError VisionAIError::noForegroundSubject() { return VisionAIError(Case::noForegroundSubject); }
VisionAIError VisionAIError::maskGenerationFailed() { return VisionAIError(Case::maskGenerationFailed); }
VisionAIError VisionAIError::noTextDetected() { return VisionAIError(Case::noTextDetected); }
