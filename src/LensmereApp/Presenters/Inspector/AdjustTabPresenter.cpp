#include "LensmereApp/Presenters/Inspector/AdjustTabPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <cmath>

namespace AdjustTabPresenter {

bool resetCropVisible(const NormalizedCropRect& c) {
    const bool full = std::fabs(c.x) < 0.001 && std::fabs(c.y) < 0.001 && std::fabs(c.width - 1) < 0.001 &&
                      std::fabs(c.height - 1) < 0.001;
    return !full;
}

Pill cropPill(bool cropMode, AppLanguage l) {
    return {cropMode ? S::applyCrop(l) : S::cropMode(l), QStringLiteral("crop"),
            cropMode ? PillAccent::green : PillAccent::accent, true, true};
}

Pill resetCropPill(AppLanguage l) {
    return {S::resetCrop(l), QStringLiteral("arrow.counterclockwise"), PillAccent::secondary, false, true};
}

Pill copyEditsPill(bool hasImage, AppLanguage l) {
    return {S::copyEdits(l), QStringLiteral("doc.on.doc"), PillAccent::accent, false, hasImage};
}

Pill pasteEditsPill(bool hasCopied, AppLanguage l) {
    return {S::pasteEdits(l), QStringLiteral("doc.on.clipboard"), PillAccent::accent, hasCopied, hasCopied};
}

QList<Chip> ratioChips(CropAspectRatio selected) {
    QList<Chip> chips;
    for (CropAspectRatio ratio : kRatioOrder) chips.append({shortLabel(ratio), ratio == selected});
    return chips;
}

QList<Chip> filterChips(PhotoFilterPreset selected, AppLanguage l) {
    QList<Chip> chips;
    for (PhotoFilterPreset preset : kFilterOrder) chips.append({S::presetName(preset, l), preset == selected});
    return chips;
}

QString presetNamePlaceholder(AppLanguage l) {
    return S::t(QStringLiteral("Preset name…"), QStringLiteral("Ön ayar adı…"), l);
}

}  // namespace AdjustTabPresenter
