#pragma once
// The background studio block's rules: the engine and fill chips, whether the colour-key panel or the edge feather
// slider shows, the compute pill's title and enabled state, when the restore button and the new-background panel
// show, the control under the fill chips, and the key-colour swatch. Which control refreshes the preview or
// records undo is the background studio controller's.
// Pure functions; safe from any thread.
#include "LensmereApp/Presenters/Inspector/InspectorTabParts.h"
#include "LensmereCore/Models/BackgroundStudioSettings.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QColor>
#include <QList>
#include <QString>

namespace BackgroundStudioPresenter {

using InspectorTabParts::Chip;
using InspectorTabParts::Pill;
using InspectorTabParts::SliderSetup;

inline constexpr int kFillColumns = 2;

QList<Chip> engineChips(BackgroundCutoutEngine selected, AppLanguage language);
QList<Chip> fillChips(BackgroundFillStyle selected, AppLanguage language);

// The colour key needs its panel; the other engines take the edge feather.
inline bool showsColorKeyPanel(BackgroundCutoutEngine engine) {
    return engine == BackgroundCutoutEngine::colorKeyMagic;
}

// "Recompute Cutout Mask" once a cut-out exists; disabled without an image and while any image job runs.
Pill computePill(bool studioEnabled, bool hasImage, bool isProcessing, AppLanguage language);
// The key-colour button and the trim button are never disabled.
Pill pickKeyColorPill(AppLanguage language);
Pill trimPill(AppLanguage language);
inline bool showsRestore(bool studioEnabled) {
    return studioEnabled;
}
inline bool showsNewBackground(bool studioEnabled) {
    return studioEnabled;
}

// The control under the fill chips.
enum class FillControl { none, bokehSlider, customSwatches, trimButton };
FillControl fillControl(BackgroundFillStyle style);

// The key colour's red, green and blue at full opacity: its alpha is never shown.
QColor keySwatchColor(const RGBAColor& target);

SliderSetup toleranceSlider(AppLanguage language);
SliderSetup edgeFeatherSlider(AppLanguage language);
SliderSetup bokehSlider(AppLanguage language);

}  // namespace BackgroundStudioPresenter
