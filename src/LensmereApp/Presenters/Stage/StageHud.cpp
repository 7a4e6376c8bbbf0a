/*
 * Turns the stage's state into the short texts and choices its displays show. Each function works
 * from its arguments alone; for a face box, faceBoxScore picks the number that focusTone and
 * faceBoxLabel can then colour and word.
 */
#include "LensmereApp/Presenters/Stage/StageHud.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <cmath>

namespace StageHud {

QString zoomReadout(double zoomScale, bool actualSizeMode) {
    if (actualSizeMode) return QStringLiteral("1:1");
    const double percent = std::isfinite(zoomScale) ? std::round(zoomScale * 100) : 100;
    return QString::number(qint64(percent)) + QLatin1Char('%');
}

QString frameCounter(int currentFrameIndex, int totalFrameCount) {
    // Widened before adding one, so the largest int cannot overflow.
    return QString::number(qint64(currentFrameIndex) + 1) + QStringLiteral(" / ") + QString::number(totalFrameCount);
}

TopHint topHint(bool cropMode, bool eyedropperActive) {
    if (cropMode) return TopHint::cropToolbar;
    if (eyedropperActive) return TopHint::eyedropperHint;
    return TopHint::none;
}

int faceBoxScore(int overallScore, std::optional<int> faceScore) {
    // A face score of 0 still counts as present; only an absent one falls back to the overall
    // score.
    return faceScore.value_or(overallScore);
}

FocusTone focusTone(int score) {
    if (score < 30) return FocusTone::red;
    if (score < 52) return FocusTone::orange;
    return FocusTone::green;
}

QString faceBoxLabel(int score) {
    return QStringLiteral("Focus ") + QString::number(score);
}

QString undecodableLine(const QString& fileName, KestDecodeFailure failure, AppLanguage language) {
    // Whole sentences per reason, so that a language pack can order the name and the reason its own way.
    QString sentence;
    // There is no default case, so a new failure reason needs its own case here; without one the
    // sentence stays empty and the file name is lost with it.
    switch (failure) {
        case KestDecodeFailure::none:
            return {};
        case KestDecodeFailure::missing:
            sentence = S::cannotShowMissing(language);
            break;
        case KestDecodeFailure::notRegularFile:
            sentence = S::cannotShowNotRegularFile(language);
            break;
        case KestDecodeFailure::unreadable:
            sentence = S::cannotShowUnreadable(language);
            break;
        case KestDecodeFailure::empty:
            sentence = S::cannotShowEmpty(language);
            break;
        case KestDecodeFailure::unsupported:
            sentence = S::cannotShowUnsupported(language);
            break;
        case KestDecodeFailure::corrupt:
            sentence = S::cannotShowCorrupt(language);
            break;
        case KestDecodeFailure::tooLarge:
            sentence = S::cannotShowTooLarge(language);
            break;
        case KestDecodeFailure::noSuchFrame:
            sentence = S::cannotShowNoSuchFrame(language);
            break;
    }
    // The name goes in through a single arg call after the sentence is chosen, so a "%1" inside a
    // file name is not expanded again.
    return sentence.arg(fileName);
}

}  // namespace StageHud
