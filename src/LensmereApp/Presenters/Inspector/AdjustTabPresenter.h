#pragma once
// The Adjust tab's rows above the sliders: when "Reset Crop" shows, the crop pill's title and accent, the ratio
// and filter chips, the copy/paste pills and the custom-preset card. What each control then does to the edit
// (undo step, preview refresh) belongs to the view model's operations.
// Pure functions; safe from any thread.
#include "LensmereApp/Presenters/Inspector/InspectorTabParts.h"
#include "LensmereCore/Models/CropAspectRatio.h"
#include "LensmereCore/Models/CustomEditPreset.h"
#include "LensmereCore/Models/EditAdjustments.h"
#include "LensmereCore/Models/NormalizedCropRect.h"
#include "LensmereCore/Models/PhotoFilterPreset.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace AdjustTabPresenter {

// Hidden while every side of the crop is within 0.001 of the whole image.
bool resetCropVisible(const NormalizedCropRect& crop);
inline constexpr double kResetCropWidth = 96;

using InspectorTabParts::accentName;
using InspectorTabParts::Chip;
using InspectorTabParts::Pill;
using InspectorTabParts::PillAccent;
// "Apply Crop" in green while cropping, "Crop" otherwise; always prominent.
Pill cropPill(bool cropMode, AppLanguage language);
Pill resetCropPill(AppLanguage language);
Pill copyEditsPill(bool hasImage, AppLanguage language);
// Prominent and enabled only once edits were copied.
Pill pasteEditsPill(bool hasCopiedAdjustments, AppLanguage language);

inline constexpr CropAspectRatio kRatioOrder[] = {CropAspectRatio::free,         CropAspectRatio::original,
                                                  CropAspectRatio::square1x1,    CropAspectRatio::landscape16x9,
                                                  CropAspectRatio::classic4x3,   CropAspectRatio::photo3x2,
                                                  CropAspectRatio::vertical9x16, CropAspectRatio::portrait4x5};
inline constexpr PhotoFilterPreset kFilterOrder[] = {
    PhotoFilterPreset::original,  PhotoFilterPreset::vivid,    PhotoFilterPreset::cinematic,
    PhotoFilterPreset::warmFilm,  PhotoFilterPreset::portra,   PhotoFilterPreset::coolMatte,
    PhotoFilterPreset::moodyDark, PhotoFilterPreset::dramatic, PhotoFilterPreset::noirBW,
    PhotoFilterPreset::silverBW,  PhotoFilterPreset::fade,     PhotoFilterPreset::crisp};
// Four columns of ratio chips, three of filter chips.
inline constexpr int kRatioColumns = 4;
inline constexpr int kFilterColumns = 3;
QList<Chip> ratioChips(CropAspectRatio selected);
QList<Chip> filterChips(PhotoFilterPreset selected, AppLanguage language);

// The "Reset" link of the sliders' header shows only while there are unsaved edits; the preset grid only once a
// preset exists.
inline bool resetAllLinkVisible(bool hasUnsavedEdits) {
    return hasUnsavedEdits;
}
inline bool presetGridVisible(int presetCount) {
    return presetCount > 0;
}
QString presetNamePlaceholder(AppLanguage language);

// The rotate and flip row: each pushes one undo step, changes its one field, then refreshes.
enum class TransformAction { rotateLeft, rotateRight, flipHorizontal, flipVertical };
struct TransformButton {
    TransformAction action;
    QString title;
    QString symbol;
};
QList<TransformButton> transformButtons(AppLanguage language);
void applyTransform(EditAdjustments& edit, TransformAction action);

// One slider row: the field it edits (the edit record's key), its caption, range, default and unit.
using SliderRow = InspectorTabParts::SliderSetup;
// The fifteen tone, colour and detail rows, as the edit parameter table orders, bounds and names them
// (exposure … grain).
QList<SliderRow> adjustmentSliderRows(AppLanguage language);
SliderRow straightenRow(AppLanguage language);
SliderRow lutStrengthRow(AppLanguage language);
// The keys of every slider of the tab: the fifteen in screen order, then straightenDegrees and customLUTIntensity.
const QStringList& sliderKeys();
// The row of any slider of the tab by key (the fifteen, straightenDegrees, customLUTIntensity), or none.
std::optional<SliderRow> sliderRow(const QString& key, AppLanguage language);
// The stored value of a slider's field; none for a key that is not a slider of the tab.
std::optional<double> sliderValue(const EditAdjustments& edit, const QString& key);
// Writes a slider's value into its field: a value that is not a finite number is refused (false, nothing
// written), one outside the row's range is held to it. False for a key that is not a slider of the tab.
bool writeSliderValue(EditAdjustments& edit, const QString& key, double value);

// The lookup-table block: loaded while a path is stored; the file name alone, never its folders.
bool lutLoaded(const EditAdjustments& edit);
QString lutFileName(const EditAdjustments& edit);
Pill loadLUTPill(AppLanguage language);

// A custom preset's cell title: one line (line breaks and tabs read as spaces); the cell elides the rest.
QString presetCellTitle(const CustomEditPreset& preset);

}  // namespace AdjustTabPresenter
