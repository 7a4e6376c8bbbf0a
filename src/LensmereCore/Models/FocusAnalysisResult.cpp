/*
 * Limits focus scores and turns the primary one into a verdict.
 */
#include "LensmereCore/Models/FocusAnalysisResult.h"

#include <algorithm>
#include <utility>

FocusVerdict focusVerdictForScore(int score) {
    if (score >= kFocusRazorSharpMinimum) return FocusVerdict::razorSharp;
    if (score >= kFocusSharpMinimum) return FocusVerdict::sharp;
    if (score >= kFocusAcceptableMinimum) return FocusVerdict::acceptable;
    return FocusVerdict::soft;
}

// The verdict is declared last, so primaryScore() reads scores already limited: overall 40 with
// face 130 gives 100, hence razorSharp.
FocusAnalysisResult::FocusAnalysisResult(int overall, std::optional<int> face, QList<NormalizedCropRect> boxes)
    : overallScore(std::clamp(overall, 0, 100)),
      faceScore(face ? std::optional<int>(std::clamp(*face, 0, 100)) : std::nullopt),
      faceBoxes(std::move(boxes)),
      verdict(focusVerdictForScore(primaryScore())) {}
