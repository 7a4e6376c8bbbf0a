/*
 * Turns browser numbers, ratings and labels into column layouts, texts and colours. The functions
 * keep no state, so each result depends only on the arguments and fixed constants.
 */
#include "LensmereApp/Presenters/Browser/BrowserPresenter.h"

#include "LensmereCore/Models/PhotoColorLabel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>
#include <cmath>

namespace BrowserPresenter {

GridColumns gridColumns(double contentWidth) {
    // NaN and infinity count as zero width, which ends as one column of the minimum width.
    const double width = std::isfinite(contentWidth) ? std::max(contentWidth, 0.0) : 0;
    // n columns have n - 1 gaps, so one extra gap is added to the width before dividing. With a
    // minimum of 100 and a gap of 10, say, a width of 320 gives 330 / 110 = 3 columns of 100.
    const double fits = std::floor((width + kGridSpacing) / (kGridMinimumColumn + kGridSpacing));
    // Bounded: an absurd width must not ask for millions of columns.
    const int count = int(std::clamp(fits, 1.0, 10000.0));
    const double shared = (width - (count - 1) * kGridSpacing) / count;
    // Below one minimum column the result is wider than the content; at the maximum, some width
    // stays unused.
    return {count, std::clamp(shared, kGridMinimumColumn, kGridMaximumColumn)};
}

QString filmstripPositionLine(int currentIndex, int folderCount, const QString& dimensionsText,
                              const QString& formattedFileSize) {
    // Index 0 shows as 1, and widening first keeps the largest int from overflowing. The two texts
    // share one arg call, so a %1 inside either is not replaced.
    return QStringLiteral("%1 / %2 · %3 · %4")
        .arg(qint64(currentIndex) + 1)
        .arg(folderCount)
        .arg(dimensionsText, formattedFileSize);
}

QString gridCounter(int shown, int total) {
    return QStringLiteral("%1 / %2").arg(shown).arg(total);
}

QString ratingChipText(int minimumRating, AppLanguage language) {
    // Zero or less means no rating filter; 3 gives "3★+".
    if (minimumRating <= 0) return S::allStars(language);
    return QString::number(minimumRating) + QStringLiteral("★+");
}

QString favouritesChipText(int favouriteCount, AppLanguage language) {
    return S::favoritesOnly(language) + QStringLiteral(" (%1)").arg(favouriteCount);
}

QColor labelColour(PhotoColorLabel label) {
    switch (label) {
        case PhotoColorLabel::red:
            return QColor(0xff, 0x45, 0x3a);
        case PhotoColorLabel::orange:
            return QColor(0xff, 0x9f, 0x0a);
        case PhotoColorLabel::yellow:
            return QColor(0xff, 0xd6, 0x0a);
        case PhotoColorLabel::green:
            return QColor(0x32, 0xd7, 0x4b);
        case PhotoColorLabel::blue:
            return QColor(0x0a, 0x84, 0xff);
        case PhotoColorLabel::purple:
            return QColor(0xbf, 0x5a, 0xf2);
        case PhotoColorLabel::none:
            break;
    }
    return QColor(Qt::transparent);
}

PhotoColorLabel toggledColourFilter(PhotoColorLabel current, PhotoColorLabel clicked) {
    // Clicking the active colour again clears the filter.
    return current == clicked ? PhotoColorLabel::none : clicked;
}

QString focusBadgeText(int score) {
    return QStringLiteral("F%1").arg(score);
}

int starCount(int rating) {
    return std::clamp(rating, 0, 5);
}

}  // namespace BrowserPresenter
