#pragma once
// The rules of the filmstrip and the grid that need no window: the adaptive column count and width, the texts of
// the position line, the counter and the chips, the colour filter's toggle, and the badges of a card.
// Pure functions; safe from any thread. Widths are logical pixels.
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QColor>
#include <QString>
#include <optional>

enum class PhotoColorLabel;

namespace BrowserPresenter {

// The grid fits as many columns of 162 to 215 as its width allows, 14 apart, and never fewer than one.
inline constexpr double kGridMinimumColumn = 162;
inline constexpr double kGridMaximumColumn = 215;
inline constexpr double kGridSpacing = 14;

struct GridColumns {
    int count = 1;
    double cellWidth = kGridMinimumColumn;
};
// For the grid's content width (its padding already taken off). A width that is not finite counts as 0.
GridColumns gridColumns(double contentWidth);

// "3 / 120 · 4000 × 3000 · 2.4 MB": the filmstrip's position line, one-based.
QString filmstripPositionLine(int currentIndex, int folderCount, const QString& dimensionsText,
                              const QString& formattedFileSize);

// "12 / 340": the grid's counter of shown and total files.
QString gridCounter(int shown, int total);

// "All ★" for 0 (Turkish "Tümü ★"), else "3★+".
QString ratingChipText(int minimumRating, AppLanguage language);

// The favourites chip: "Favorites Only ♥ (7)".
QString favouritesChipText(int favouriteCount, AppLanguage language);

// The desktop's dark-mode system colour of a label (transparent for none), wherever a label is drawn.
QColor labelColour(PhotoColorLabel label);

// Clicking a colour dot selects its label, or clears the filter when it was already the selected one.
PhotoColorLabel toggledColourFilter(PhotoColorLabel current, PhotoColorLabel clicked);

// A card's focus badge: "F64", orange below 52, green from 52.
QString focusBadgeText(int score);
inline bool focusBadgeIsGreen(int score) {
    return score >= 52;
}

// Stars drawn under a card's picture: none for 0; ratings outside 0…5 are drawn within it.
int starCount(int rating);

}  // namespace BrowserPresenter
