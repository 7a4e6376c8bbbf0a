/*
 * Supplies the background studio's chips, buttons, sliders and swatch from the current settings
 * and busy flags. The chosen fill style drives two results that belong together: fillChips marks
 * it, and fillControl names the one extra control shown beneath. Slider limits and defaults are
 * written out here, not read from the edit parameter table.
 */
#include "LensmereApp/Presenters/Inspector/BackgroundStudioPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>
#include <cmath>

namespace BackgroundStudioPresenter {

using InspectorTabParts::PillAccent;

QList<Chip> engineChips(BackgroundCutoutEngine selected, AppLanguage l) {
    // The chips follow the order of allCases, so a new engine gets its chip without a change here,
    // though it needs a name in S::engineName.
    return InspectorTabParts::chipsOf(allCases<BackgroundCutoutEngine>(), selected,
                                      [l](BackgroundCutoutEngine e) { return S::engineName(e, l); });
}

QList<Chip> fillChips(BackgroundFillStyle selected, AppLanguage l) {
    return InspectorTabParts::chipsOf(allCases<BackgroundFillStyle>(), selected,
                                      [l](BackgroundFillStyle f) { return S::fillStyleName(f, l); });
}

Pill computePill(bool studioEnabled, bool hasImage, bool isProcessing, AppLanguage l) {
    // The title depends only on whether the studio is on, the enabled state only on the image and
    // the running job; a disabled button can therefore carry either title.
    return {studioEnabled ? S::reapplyBackground(l) : S::removeBackground(l), QStringLiteral("wand.and.rays"),
            PillAccent::purple, true, hasImage && !isProcessing};
}

Pill pickKeyColorPill(AppLanguage l) {
    return {S::pickBgKeyColor(l), QStringLiteral("eyedropper.halffull"), PillAccent::accent, false, true};
}

Pill trimPill(AppLanguage l) {
    return {S::trimTransparent(l), QStringLiteral("crop"), PillAccent::accent, false, true};
}

FillControl fillControl(BackgroundFillStyle style) {
    switch (style) {
        case BackgroundFillStyle::portraitBlur:
            return FillControl::bokehSlider;
        case BackgroundFillStyle::customColor:
            return FillControl::customSwatches;
        case BackgroundFillStyle::transparent:
            return FillControl::trimButton;
        // Any other style needs no extra control, and a new style lands here until it gets its own
        // case.
        default:
            return FillControl::none;
    }
}

QColor keySwatchColor(const RGBAColor& target) {
    // A colour set elsewhere may hold anything; the swatch shows it held to the displayable range.
    const auto unit = [](double v) { return std::isfinite(v) ? float(std::clamp(v, 0.0, 1.0)) : 0.f; };
    return QColor::fromRgbF(unit(target.r), unit(target.g), unit(target.b), 1.f);
}

SliderSetup toleranceSlider(AppLanguage l) {
    // The numbers are minimum, maximum and default, in that order, as in the two sliders below:
    // 0.03 to 0.6, starting at 0.22.
    return {QStringLiteral("colorKeyTolerance"), S::colorTolerance(l), 0.03, 0.6, 0.22, {}};
}
SliderSetup edgeFeatherSlider(AppLanguage l) {
    return {QStringLiteral("edgeFeather"), S::edgeFeather(l), 0, 4, 1, QStringLiteral("px")};
}
SliderSetup bokehSlider(AppLanguage l) {
    return {QStringLiteral("blurRadius"), S::bokehBlur(l), 5, 55, 22, QStringLiteral("px")};
}

}  // namespace BackgroundStudioPresenter
