#pragma once
// The Studio tab's rules: the six wallpaper tiles and their two-colour preview gradients, the ratio and watermark
// position chips, the slider rows, and which controls show while the frame or the watermark is off. Which setter
// records an undo step is the Studio tab controller's.
// Pure functions; safe from any thread.
#include "LensmereApp/Presenters/Inspector/InspectorTabParts.h"
#include "LensmereCore/Models/BeautifySettings.h"
#include "LensmereCore/Models/WatermarkSettings.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QColor>
#include <QList>
#include <QString>

namespace StudioTabPresenter {

using InspectorTabParts::Chip;
using InspectorTabParts::SliderSetup;

inline constexpr int kWallpaperColumns = 3;
inline constexpr int kPositionColumns = 2;

// From the top-leading corner (first) to the bottom-trailing corner (second), opaque sRGB.
struct PreviewGradient {
    QColor first;
    QColor second;
};
PreviewGradient wallpaperPreviewGradient(BeautifyWallpaper wallpaper);

struct WallpaperTile {
    BeautifyWallpaper wallpaper;
    QString id;  // the raw value
    PreviewGradient gradient;
    bool selected = false;  // outlined in white
};
QList<WallpaperTile> wallpaperTiles(BeautifyWallpaper selected);

inline constexpr BeautifyAspectRatio kRatioOrder[] = {BeautifyAspectRatio::auto_, BeautifyAspectRatio::ratio16x9,
                                                      BeautifyAspectRatio::ratio1x1, BeautifyAspectRatio::ratio4x5,
                                                      BeautifyAspectRatio::ratio9x16};
QList<Chip> ratioChips(BeautifyAspectRatio selected);
QList<Chip> positionChips(WatermarkPosition selected, AppLanguage language);

// The frame's three rows and the watermark's two; `key` is also the field's name.
SliderSetup paddingSlider(AppLanguage language);
SliderSetup cornerRadiusSlider(AppLanguage language);
SliderSetup shadowSlider(AppLanguage language);
SliderSetup opacitySlider(AppLanguage language);
SliderSetup fontSizeSlider(AppLanguage language);

}  // namespace StudioTabPresenter
