#include "LensmereApp/Presenters/Sheets/BatchSheetsPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>

namespace BatchSheetsPresenter {

OutcomeTint batchOutcomeTint(const QString& outcome) {
    return outcome.startsWith(QStringLiteral("⚠")) ? OutcomeTint::orange : OutcomeTint::green;
}

OutcomeTint duplicateOutcomeTint(const QString& outcome) {
    return outcome.startsWith(QStringLiteral("✕")) ? OutcomeTint::red : OutcomeTint::green;
}

QString imagesCapsule(int folderCount, AppLanguage l) {
    return QString::number(folderCount) + QLatin1Char(' ') +
           S::t(QStringLiteral("images"), QStringLiteral("görsel"), l);
}

QString favouritesToggleText(int favouriteCount, AppLanguage l) {
    return S::favoritesOnly(l) + QStringLiteral(" (") + QString::number(favouriteCount) + QLatin1Char(')');
}

QList<QString> minimumRatingChoices(AppLanguage l) {
    QList<QString> choices{S::t(QStringLiteral("Any"), QStringLiteral("Tümü"), l)};
    for (int stars = 1; stars <= 5; ++stars) choices.append(QString::number(stars) + QStringLiteral("★+"));
    return choices;
}

BatchButtons batchButtons(bool running, int folderCount) { return {!running, !running && folderCount > 0}; }

int clampedThreshold(int threshold) { return std::clamp(threshold, kMinimumThreshold, kMaximumThreshold); }

QString thresholdCaption(int threshold, AppLanguage l) {
    if (threshold == 0) {
        return S::t(QStringLiteral("0 = Exact visual duplicates only"), QStringLiteral("0 = Yalnızca birebir kopyalar"),
                    l);
    }
    const QString t = QString::number(threshold);
    return S::t(QStringLiteral("≤ %1 bits = Exact + similar burst shots").arg(t),
                QStringLiteral("≤ %1 bit = Birebir + seri benzer çekimler").arg(t), l);
}

QString groupTitle(int position, bool exact, int maxHammingDistance, AppLanguage l) {
    const QString number = QString::number(qint64(position) + 1);
    if (exact) {
        return S::t(QStringLiteral("Group #%1 · Exact Duplicate").arg(number),
                    QStringLiteral("Grup #%1 · Birebir Kopya").arg(number), l);
    }
    const QString d = QString::number(maxHammingDistance);
    return S::t(QStringLiteral("Group #%1 · Similar (d ≤ %2)").arg(number, d),
                QStringLiteral("Grup #%1 · Benzer (d ≤ %2)").arg(number, d), l);
}

QString fileCount(int files, AppLanguage l) {
    const QString n = QString::number(files);
    return S::t(QStringLiteral("%1 files").arg(n), QStringLiteral("%1 dosya").arg(n), l);
}

std::optional<QString> focusLine(std::optional<int> score) {
    if (!score) return std::nullopt;
    return QStringLiteral("Focus %1/100").arg(*score);
}

}  // namespace BatchSheetsPresenter
