/*
 * Checks the studio tab's wallpaper tiles, ratio and position chips, and slider setups against
 * fixed tables. The presenter supplies the values, and the slider test passes them on to the
 * shared row formatter, so range, unit and displayed text are tested together. Tile and chip order
 * matters, because the grids are filled by index. A changed colour, range or default therefore has
 * to be changed here as well.
 */
#include "LensmereApp/Presenters/Inspector/StudioTabPresenter.h"

#include "LensmereApp/Presenters/Inspector/InspectorRowKit.h"

#include <gtest/gtest.h>

using namespace StudioTabPresenter;

TEST(StudioTabPresenterTest, WallpaperTilesCarryTheirTwoColoursAndOneIsOutlined) {
    // Channels are listed as red, green, blue between 0 and 1. Alpha is not listed because both
    // gradient ends must be opaque.
    struct Row {
        BeautifyWallpaper wallpaper;
        double first[3];
        double second[3];
    };
    const Row table[] = {{BeautifyWallpaper::oceanBlue, {0.06, 0.58, 0.94}, {0.09, 0.12, 0.38}},
                         {BeautifyWallpaper::sunsetCoral, {1, 0.56, 0.26}, {0.44, 0.12, 0.42}},
                         {BeautifyWallpaper::violetAurora, {0.24, 0.62, 1}, {0.48, 0.26, 0.95}},
                         {BeautifyWallpaper::emeraldMist, {0.1, 0.8, 0.6}, {0.04, 0.22, 0.32}},
                         {BeautifyWallpaper::midnightSlate, {0.24, 0.28, 0.36}, {0.06, 0.07, 0.1}},
                         {BeautifyWallpaper::warmSand, {0.97, 0.88, 0.76}, {0.78, 0.5, 0.46}}};
    for (const Row& row : table) {
        const PreviewGradient g = wallpaperPreviewGradient(row.wallpaper);
        const QColor first = g.first, second = g.second;
        // One step of a 16-bit channel is 1/65535, about 0.000015, so storage rounding stays well
        // inside the tolerance of 0.0001.
        EXPECT_NEAR(first.redF(), row.first[0], 1e-4);  // QColor keeps 16 bits a channel
        EXPECT_NEAR(first.greenF(), row.first[1], 1e-4);
        EXPECT_NEAR(first.blueF(), row.first[2], 1e-4);
        EXPECT_NEAR(second.redF(), row.second[0], 1e-4);
        EXPECT_NEAR(second.blueF(), row.second[2], 1e-4);
        EXPECT_EQ(first.alphaF(), 1);
        EXPECT_EQ(second.alphaF(), 1);
    }
    const QList<WallpaperTile> tiles = wallpaperTiles(BeautifyWallpaper::violetAurora);
    ASSERT_EQ(tiles.size(), 6);
    // Six tiles in two rows means three columns.
    EXPECT_EQ(tiles.size() / kWallpaperColumns, 2);
    EXPECT_EQ(tiles[0].id, QStringLiteral("oceanBlue"));
    // Violet aurora is third in the list, so index 2 alone may be outlined; checking every index
    // also catches a second outline.
    for (int i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i].selected, i == 2) << i;
}

TEST(StudioTabPresenterTest, ChipsInCaseOrderAndThePositionsFillTwoColumns) {
    const QList<Chip> ratios = ratioChips(BeautifyAspectRatio::auto_);
    QStringList titles;
    for (const Chip& c : ratios)
        titles << c.title;
    // The ratio titles take no language, unlike the position titles below.
    EXPECT_EQ(titles, (QStringList{"Auto", "16:9", "1:1", "4:5", "9:16"}));
    EXPECT_TRUE(ratios[0].selected);

    const QList<Chip> positions = positionChips(WatermarkPosition::bottomRight, AppLanguage::en);
    ASSERT_EQ(positions.size(), 6);
    // Bottom right comes first in the list, so selecting it marks index 0.
    EXPECT_TRUE(positions[0].selected);
    // Row 3 of the two-column grid: "Center" then "Tiled Diagonal".
    EXPECT_EQ(positions[2 * kPositionColumns].title, QStringLiteral("Center"));
    EXPECT_EQ(positions[2 * kPositionColumns + 1].title, QStringLiteral("Tiled Diagonal"));
    EXPECT_EQ(positionChips(WatermarkPosition::center, AppLanguage::tr)[5].title, QStringLiteral("Çapraz Döşe"));
}

TEST(StudioTabPresenterTest, SliderRowsReadWithTheirUnits) {
    const SliderSetup radius = cornerRadiusSlider(AppLanguage::en);
    // The value is clamped before it is formatted: 1e9 comes back as the maximum, 48, and -5 as 0.
    // The unit follows the two decimals without a space.
    EXPECT_EQ(InspectorRowKit::sliderValueText(radius.clamped(1e9), radius.unit, radius.defaultValue),
              QStringLiteral("48.00px"));
    EXPECT_EQ(InspectorRowKit::sliderValueText(radius.clamped(-5), radius.unit, radius.defaultValue),
              QStringLiteral("0.00px"));
    const SliderSetup font = fontSizeSlider(AppLanguage::en);
    EXPECT_EQ(InspectorRowKit::sliderValueText(font.defaultValue, font.unit, font.defaultValue),
              QStringLiteral("28.00pt"));
    // Columns after the setup are minimum, maximum and default.
    const std::tuple<SliderSetup, double, double, double> table[] = {{paddingSlider(AppLanguage::en), 0.02, 0.22, 0.08},
                                                                     {shadowSlider(AppLanguage::en), 0, 1, 0.55},
                                                                     {opacitySlider(AppLanguage::en), 0.08, 1, 0.45},
                                                                     {font, 14, 72, 28}};
    // The key in the failure message tells which slider is wrong, since all rows share these three
    // checks.
    for (const auto& [setup, lo, hi, def] : table) {
        EXPECT_DOUBLE_EQ(setup.minimum, lo) << setup.key.toStdString();
        EXPECT_DOUBLE_EQ(setup.maximum, hi) << setup.key.toStdString();
        EXPECT_DOUBLE_EQ(setup.defaultValue, def) << setup.key.toStdString();
    }
}
