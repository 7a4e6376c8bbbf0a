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
    return QString::number(qint64(currentFrameIndex) + 1) + QStringLiteral(" / ") + QString::number(totalFrameCount);
}

TopHint topHint(bool cropMode, bool eyedropperActive) {
    if (cropMode) return TopHint::cropToolbar;
    if (eyedropperActive) return TopHint::eyedropperHint;
    return TopHint::none;
}

int faceBoxScore(int overallScore, std::optional<int> faceScore) { return faceScore.value_or(overallScore); }

FocusTone focusTone(int score) {
    if (score < 30) return FocusTone::red;
    if (score < 52) return FocusTone::orange;
    return FocusTone::green;
}

QString faceBoxLabel(int score) { return QStringLiteral("Focus ") + QString::number(score); }

QString undecodableLine(const QString& fileName, KestDecodeFailure failure, AppLanguage language) {
    // Whole sentences per reason, so that a language pack can order the name and the reason its own way.
    QString en;
    QString tr;
    switch (failure) {
    case KestDecodeFailure::none: return {};
    case KestDecodeFailure::missing:
        en = QStringLiteral("Cannot show “%1”: the file is no longer there.");
        tr = QStringLiteral("“%1” gösterilemiyor: dosya artık yerinde değil.");
        break;
    case KestDecodeFailure::notRegularFile:
        en = QStringLiteral("Cannot show “%1”: it is not a regular file.");
        tr = QStringLiteral("“%1” gösterilemiyor: normal bir dosya değil.");
        break;
    case KestDecodeFailure::unreadable:
        en = QStringLiteral("Cannot show “%1”: the file cannot be read.");
        tr = QStringLiteral("“%1” gösterilemiyor: dosya okunamıyor.");
        break;
    case KestDecodeFailure::empty:
        en = QStringLiteral("Cannot show “%1”: the file is empty.");
        tr = QStringLiteral("“%1” gösterilemiyor: dosya boş.");
        break;
    case KestDecodeFailure::unsupported:
        en = QStringLiteral("Cannot show “%1”: its format is not supported.");
        tr = QStringLiteral("“%1” gösterilemiyor: biçimi desteklenmiyor.");
        break;
    case KestDecodeFailure::corrupt:
        en = QStringLiteral("Cannot show “%1”: the file is damaged or incomplete.");
        tr = QStringLiteral("“%1” gösterilemiyor: dosya bozuk ya da eksik.");
        break;
    case KestDecodeFailure::tooLarge:
        en = QStringLiteral("Cannot show “%1”: the image is too large to open.");
        tr = QStringLiteral("“%1” gösterilemiyor: görüntü açılamayacak kadar büyük.");
        break;
    case KestDecodeFailure::noSuchFrame:
        en = QStringLiteral("Cannot show “%1”: the file holds no picture.");
        tr = QStringLiteral("“%1” gösterilemiyor: dosyada görüntü yok.");
        break;
    }
    return S::t(en, tr, language).arg(fileName);
}

}  // namespace StageHud
