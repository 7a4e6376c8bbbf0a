/*
 * Supplies the Studio tab's wallpaper tiles, its ratio and position chips, and the setups of its
 * sliders. Tiles and chips are rebuilt from the current selection on each call, with the matching
 * entry marked. Sliders carry fixed limits and defaults; only their labels follow the language.
 */
#include "LensmereApp/Presenters/Inspector/StudioTabPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

namespace StudioTabPresenter {

namespace {
QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b), 1.f);
}
}  // namespace

PreviewGradient wallpaperPreviewGradient(BeautifyWallpaper wallpaper) {
    switch (wallpaper) {
        case BeautifyWallpaper::oceanBlue:
            return {rgb(0.06, 0.58, 0.94), rgb(0.09, 0.12, 0.38)};
        case BeautifyWallpaper::sunsetCoral:
            return {rgb(1, 0.56, 0.26), rgb(0.44, 0.12, 0.42)};
        case BeautifyWallpaper::violetAurora:
            // Shares the final return below, which therefore also serves as the fallback for a
            // value outside the enum.
            break;
        case BeautifyWallpaper::emeraldMist:
            return {rgb(0.1, 0.8, 0.6), rgb(0.04, 0.22, 0.32)};
        case BeautifyWallpaper::midnightSlate:
            return {rgb(0.24, 0.28, 0.36), rgb(0.06, 0.07, 0.1)};
        case BeautifyWallpaper::warmSand:
            return {rgb(0.97, 0.88, 0.76), rgb(0.78, 0.5, 0.46)};
    }
    return {rgb(0.24, 0.62, 1), rgb(0.48, 0.26, 0.95)};
}

QList<WallpaperTile> wallpaperTiles(BeautifyWallpaper selected) {
    QList<WallpaperTile> tiles;
    // Tiles follow the order of allCases, and each takes its gradient from the function above, so
    // a new wallpaper needs a case there or it shows the violet one.
    for (const BeautifyWallpaper wallpaper : allCases<BeautifyWallpaper>())
        tiles.append({wallpaper, rawValue(wallpaper), wallpaperPreviewGradient(wallpaper), wallpaper == selected});
    return tiles;
}

QList<Chip> ratioChips(BeautifyAspectRatio selected) {
    QList<Chip> chips;
    // The order comes from kRatioOrder, not from the enum, so a ratio missing from that list gets
    // no chip.
    for (BeautifyAspectRatio ratio : kRatioOrder)
        chips.append({label(ratio), ratio == selected});
    return chips;
}

QList<Chip> positionChips(WatermarkPosition selected, AppLanguage l) {
    QList<Chip> chips;
    // Unlike the ratio chips, these follow allCases and have titles that depend on the language.
    for (const WatermarkPosition position : allCases<WatermarkPosition>())
        chips.append({S::watermarkPositionName(position, l), position == selected});
    return chips;
}

SliderSetup paddingSlider(AppLanguage l) {
    // The numbers are minimum, maximum and default, in that order: padding runs from 0.02 to 0.22
    // and starts at 0.08.
    return {QStringLiteral("padding"), S::paddingLabel(l), 0.02, 0.22, 0.08, {}};
}
SliderSetup cornerRadiusSlider(AppLanguage l) {
    // The unit carries no leading space, and sliderValueText adds none: 22 would read "22.00px".
    return {QStringLiteral("cornerRadius"), S::cornerRadiusLabel(l), 0, 48, 22, QStringLiteral("px")};
}
SliderSetup shadowSlider(AppLanguage l) {
    return {QStringLiteral("shadowIntensity"), S::shadowLabel(l), 0, 1, 0.55, {}};
}
SliderSetup opacitySlider(AppLanguage l) {
    // The minimum is above zero, so clamped(0) gives 0.08 and the row cannot make the watermark
    // fully transparent.
    return {QStringLiteral("opacity"), S::opacityLabel(l), 0.08, 1, 0.45, {}};
}
SliderSetup fontSizeSlider(AppLanguage l) {
    return {QStringLiteral("fontSize"), S::fontSizeLabel(l), 14, 72, 28, QStringLiteral("pt")};
}

}  // namespace StudioTabPresenter
