#pragma once
// The vision service's own errors. The description is bilingual: Turkish for the Turkish interface,
// English for English, every other language the language-pack entry keyed by the English text —
// resolved through the string table for the interface language current when the error is made
// (the stored choice the application writes, which the command-line program reads too).
// `localizedDescription(case, language)` gives it in any language.
// Value type; safe from any thread.
#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

class VisionAIError : public KestError {
public:
    enum class Case { noForegroundSubject, maskGenerationFailed, noTextDetected };

    static VisionAIError noForegroundSubject();
    static VisionAIError maskGenerationFailed();
    static VisionAIError noTextDetected();

    Case errorCase() const { return case_; }
    static QString localizedDescription(Case errorCase, AppLanguage language);

    friend bool operator==(const VisionAIError& a, const VisionAIError& b) { return a.case_ == b.case_; }

private:
    VisionAIError(Case errorCase);
    Case case_;
};

inline size_t qHash(VisionAIError::Case value, size_t seed = 0) noexcept {
    return ::qHash(int(value), seed);
}
