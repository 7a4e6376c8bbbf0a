#pragma once
// The texts and choices of the stage's heads-up displays: the zoom read-out, the animation frame counter, which
// top hint shows, and the colour and label of the face focus boxes. Pure functions; safe from any thread.
#include "KestImageCore/Decode/KestDecodeFailure.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QString>
#include <optional>

namespace StageHud {

// "1:1" at actual size, else the zoom in percent, rounded half away from zero ("125%", "33%"). A zoom that is
// not finite shows "100%" (the view model never holds one; the read-out must not show "nan%").
QString zoomReadout(double zoomScale, bool actualSizeMode);

// "3 / 12" for the zero-based index 2 of 12 frames; the index is shown as stored, plus one.
QString frameCounter(int currentFrameIndex, int totalFrameCount);

// Zoom buttons of the read-out step by this factor.
inline constexpr double kZoomButtonFactor = 1.25;

enum class TopHint { none, cropToolbar, eyedropperHint };
// The crop toolbar in crop mode, else the eyedropper hint while the eyedropper is armed.
TopHint topHint(bool cropMode, bool eyedropperActive);

enum class FocusTone { red, orange, green };
// The score the face boxes show: the face score when there is one, else the overall score.
int faceBoxScore(int overallScore, std::optional<int> faceScore);
// Red below 30, orange from 30 to 51, green from 52.
FocusTone focusTone(int score);
// "Focus 25": the label above the first face box.
QString faceBoxLabel(int score);

// The one line the stage shows for a file that gives no picture: its name and the loader's reason, in the
// interface language. Empty for `none` (the image shows).
QString undecodableLine(const QString& fileName, KestDecodeFailure failure, AppLanguage language);

}  // namespace StageHud
