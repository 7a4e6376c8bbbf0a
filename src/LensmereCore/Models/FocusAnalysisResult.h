#pragma once
// How sharp one decoded image is: the whole-frame score, the score of its sharpest face, every face
// found, and the verdict of the primary score. Produced by the focus analysis and shown as an
// overlay or printed by the command line; never stored. Value type; safe from any thread.
#include "KestKit/Utilities/KestRawValueEnum.h"
#include "LensmereCore/Models/NormalizedCropRect.h"

#include <QList>
#include <optional>

// Verdicts from sharpest to softest; raw values equal the case names (coded as the raw value, any
// other text is no verdict).
enum class FocusVerdict { razorSharp, sharp, acceptable, soft };

template <>
struct KestRawValues<FocusVerdict> {
    static constexpr std::array<std::pair<FocusVerdict, std::string_view>, 4> table{{
        {FocusVerdict::razorSharp, "razorSharp"},
        {FocusVerdict::sharp, "sharp"},
        {FocusVerdict::acceptable, "acceptable"},
        {FocusVerdict::soft, "soft"},
    }};
};
KEST_CHECK_RAW_VALUES(FocusVerdict);

// Lowest primary score of each verdict above `soft`.
inline constexpr int kFocusRazorSharpMinimum = 75;
inline constexpr int kFocusSharpMinimum = 52;
inline constexpr int kFocusAcceptableMinimum = 30;

// The verdict of a score already limited to 0…100.
FocusVerdict focusVerdictForScore(int score);

struct FocusAnalysisResult {
    int overallScore = 0;                 // 0…100
    std::optional<int> faceScore;         // 0…100; none when no face was scored
    QList<NormalizedCropRect> faceBoxes;  // every face found, detection order, y from the top
    FocusVerdict verdict = FocusVerdict::soft;

    // Limits both scores to 0…100 and derives the verdict from the limited primary score.
    FocusAnalysisResult(int overall, std::optional<int> face, QList<NormalizedCropRect> boxes);

    // The face score when there is one, else the overall score.
    int primaryScore() const { return faceScore.value_or(overallScore); }

    friend bool operator==(const FocusAnalysisResult&, const FocusAnalysisResult&) = default;
};
