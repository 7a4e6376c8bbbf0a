/*
 * Checks the pure functions behind the photo browser: column layout, short texts, star counts and
 * the colour filter. They take plain values and return plain values, so no window or photo is
 * needed. The odd inputs show what is clamped.
 */
#include "LensmereApp/Presenters/Browser/BrowserPresenter.h"

#include "LensmereCore/Models/PhotoColorLabel.h"

#include <gtest/gtest.h>

#include <limits>

using namespace BrowserPresenter;

// Cells are 14 apart: two columns need 2 * 162 + 14 = 338, so 337 still gives one. At 800 four
// fit, each (800 - 3 * 14) / 4 = 189.5 wide; a fifth would need 866. A width that is not a number
// falls back to one minimum column, and the count stops at 10000 for huge widths.
TEST(BrowserPresenterTest, GridFitsColumnsOf162To215) {
    struct Row {
        double width;
        int count;
        double cell;
    };
    const Row rows[] = {
        {100, 1, 162},                      // narrower than one column: one column of the minimum width
        {162, 1, 162},      {337, 1, 215},  // one column grows only to its maximum
        {338, 2, 162},      {800, 4, 189.5}, {2000, 11, 169.0909}, {std::numeric_limits<double>::quiet_NaN(), 1, 162},
        {1e12, 10000, 215},
    };
    for (const Row& row : rows) {
        const GridColumns columns = gridColumns(row.width);
        EXPECT_EQ(columns.count, row.count) << row.width;
        EXPECT_NEAR(columns.cellWidth, row.cell, 1e-3) << row.width;
    }
}

TEST(BrowserPresenterTest, TextsOfTheStripTheCounterAndTheChips) {
    // The position is passed from zero and shown from one.
    EXPECT_EQ(filmstripPositionLine(0, 1, QString::fromUtf8("4000 × 3000"), QStringLiteral("2.4 MB")),
              QString::fromUtf8("1 / 1 · 4000 × 3000 · 2.4 MB"));
    EXPECT_EQ(gridCounter(0, 12), QStringLiteral("0 / 12"));
    // A minimum rating of 0 means no filter, so the chip says All instead of 0★+.
    EXPECT_EQ(ratingChipText(0, AppLanguage::en), QString::fromUtf8("All ★"));
    EXPECT_EQ(ratingChipText(0, AppLanguage::tr), QString::fromUtf8("Tümü ★"));
    EXPECT_EQ(ratingChipText(3, AppLanguage::tr), QString::fromUtf8("3★+"));
    EXPECT_EQ(favouritesChipText(7, AppLanguage::en), QString::fromUtf8("Favorites Only ♥ (7)"));
    EXPECT_EQ(focusBadgeText(64), QStringLiteral("F64"));
    EXPECT_TRUE(focusBadgeIsGreen(52));
    EXPECT_FALSE(focusBadgeIsGreen(51));
    EXPECT_EQ(starCount(0), 0);
    // Ratings outside 0 to 5 are clamped, so the star row never gets a count it cannot draw.
    EXPECT_EQ(starCount(9), 5);
    EXPECT_EQ(starCount(-2), 0);
}

TEST(BrowserPresenterTest, AColourDotTogglesItsOwnFilter) {
    EXPECT_EQ(toggledColourFilter(PhotoColorLabel::none, PhotoColorLabel::red), PhotoColorLabel::red);
    // Choosing the active colour again clears the filter; another colour replaces it directly,
    // without passing through none.
    EXPECT_EQ(toggledColourFilter(PhotoColorLabel::red, PhotoColorLabel::red), PhotoColorLabel::none);
    EXPECT_EQ(toggledColourFilter(PhotoColorLabel::red, PhotoColorLabel::blue), PhotoColorLabel::blue);
}
