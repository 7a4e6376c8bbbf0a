#include "LensmereApp/Presenters/Browser/BrowserPresenter.h"

#include "LensmereCore/Models/PhotoColorLabel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>
#include <cmath>

namespace BrowserPresenter {

GridColumns gridColumns(double contentWidth) {
    const double width = std::isfinite(contentWidth) ? std::max(contentWidth, 0.0) : 0;
    const double fits = std::floor((width + kGridSpacing) / (kGridMinimumColumn + kGridSpacing));
    // Bounded: an absurd width must not ask for millions of columns.
    const int count = int(std::clamp(fits, 1.0, 10000.0));
    const double shared = (width - (count - 1) * kGridSpacing) / count;
    return {count, std::clamp(shared, kGridMinimumColumn, kGridMaximumColumn)};
}

QString filmstripPositionLine(int currentIndex, int folderCount, const QString& dimensionsText,
                              const QString& formattedFileSize) {
    return QStringLiteral("%1 / %2 · %3 · %4")
        .arg(qint64(currentIndex) + 1)
        .arg(folderCount)
        .arg(dimensionsText, formattedFileSize);
}

QString gridCounter(int shown, int total) { return QStringLiteral("%1 / %2").arg(shown).arg(total); }

QString ratingChipText(int minimumRating, AppLanguage language) {
    if (minimumRating <= 0) return S::t(QStringLiteral("All ★"), QStringLiteral("Tümü ★"), language);
    return QString::number(minimumRating) + QStringLiteral("★+");
}

QString favouritesChipText(int favouriteCount, AppLanguage language) {
    return S::favoritesOnly(language) + QStringLiteral(" (%1)").arg(favouriteCount);
}

PhotoColorLabel toggledColourFilter(PhotoColorLabel current, PhotoColorLabel clicked) {
    return current == clicked ? PhotoColorLabel::none : clicked;
}

QString focusBadgeText(int score) { return QStringLiteral("F%1").arg(score); }

int starCount(int rating) { return std::clamp(rating, 0, 5); }

}  // namespace BrowserPresenter
