/*
 * Builds the content of the Adjust tab's controls and applies slider and transform changes
 * directly to the edit record passed in. Sliders are driven by the edit parameter table:
 * toneParameters picks and sorts its rows, sliderKeys adds the two separate sliders, and that key
 * list decides which keys sliderRow, sliderValue and writeSliderValue accept. Both lists are built
 * on first use and then shared read-only. A slider's range, default and caption therefore change
 * in the table, not here.
 */
#include "LensmereApp/Presenters/Inspector/AdjustTabPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include "LensmereCore/Models/EditAdjustmentsSchema.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <vector>

namespace AdjustTabPresenter {

bool resetCropVisible(const NormalizedCropRect& c) {
    // Each side is compared with the full image's 0, 0, 1, 1: a width of 0.9995 still counts as
    // full, while 0.998 brings the button up.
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
    // One flag sets both the prominence and the enabled state.
    return {S::pasteEdits(l), QStringLiteral("doc.on.clipboard"), PillAccent::accent, hasCopied, hasCopied};
}

QList<Chip> ratioChips(CropAspectRatio selected) {
    // Ratio labels are the same in every language, so no language is passed, unlike in
    // filterChips.
    return InspectorTabParts::chipsOf(kRatioOrder, selected, [](CropAspectRatio r) { return shortLabel(r); });
}

QList<Chip> filterChips(PhotoFilterPreset selected, AppLanguage l) {
    return InspectorTabParts::chipsOf(kFilterOrder, selected, [l](PhotoFilterPreset p) { return S::presetName(p, l); });
}

QString presetNamePlaceholder(AppLanguage l) {
    return S::presetNamePlaceholder(l);
}

QList<TransformButton> transformButtons(AppLanguage l) {
    return {
        {TransformAction::rotateLeft, S::rotateLeft(l), QStringLiteral("rotate.left")},
        {TransformAction::rotateRight, S::rotateRight(l), QStringLiteral("rotate.right")},
        {TransformAction::flipHorizontal, S::flipH(l),
         QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right")},
        {TransformAction::flipVertical, S::flipV(l),
         QStringLiteral("arrow.up.and.down.righttriangle.up.righttriangle.down")},
    };
}

// Flips toggle their flag, so applying one twice restores the edit; rotations are left to the
// record's own methods. Undo and preview refresh are up to the caller.
void applyTransform(EditAdjustments& edit, TransformAction action) {
    switch (action) {
        case TransformAction::rotateLeft:
            edit.rotateCounterClockwise();
            break;
        case TransformAction::rotateRight:
            edit.rotateClockwise();
            break;
        case TransformAction::flipHorizontal:
            edit.flipHorizontal = !edit.flipHorizontal;
            break;
        case TransformAction::flipVertical:
            edit.flipVertical = !edit.flipVertical;
            break;
    }
}

namespace {

using Parameter = EditAdjustmentParameter;

// The tone, colour and detail rows: the parameters the table places among the Adjust tab's sliders, in that
// place's order (which is not the record's: highlights and shadows come before the colour rows).
const std::vector<const Parameter*>& toneParameters() {
    // Built once and then reused. The rows are pointers into the schema table, not copies, and a
    // sliderOrder of 0 or less keeps a parameter out.
    static const std::vector<const Parameter*> rows = [] {
        std::vector<const Parameter*> out;
        for (const Parameter& p : EditAdjustmentsSchema::kParameters)
            if (p.sliderOrder > 0) out.push_back(&p);
        // std::sort does not keep equal elements in order, so the sliderOrder values must be
        // distinct for a fixed screen order.
        std::sort(out.begin(), out.end(),
                  [](const Parameter* a, const Parameter* b) { return a->sliderOrder < b->sliderOrder; });
        return out;
    }();
    return rows;
}
// The two sliders the tab shows in blocks of their own.
constexpr std::string_view kStraighten = "straightenDegrees";
// Both keys must exist in the table: straightenRow and lutStrengthRow dereference the lookup
// result without a check.
constexpr std::string_view kLutStrength = "customLUTIntensity";

// The size is passed along because a string_view need not end in a null character.
QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The schema's number field of a slider, or none.
const Parameter* parameterOf(const QString& key) {
    // The view passed to find only borrows these bytes, so they need a named variable that
    // outlives the call.
    const QByteArray latin = key.toLatin1();
    const Parameter* p = EditAdjustmentsSchema::find(std::string_view(latin.constData(), latin.size()));
    // The table's members can be of several types; this check lets callers use std::get for a
    // double field without it throwing.
    if (!p || !std::holds_alternative<double EditAdjustments::*>(p->member)) return nullptr;
    return p;
}

SliderRow rowOf(const Parameter& p, AppLanguage l) {
    return {textOf(p.key), S::named(p.labelKey, l), p.minimum, p.maximum, p.neutral, textOf(p.unit)};
}

// The gate for every lookup by key. After it passes, callers dereference parameterOf without a
// null check, so each key in sliderKeys must name a double field in the table.
bool isTabSlider(const QString& key) {
    return sliderKeys().contains(key);
}

}  // namespace

const QStringList& sliderKeys() {
    static const QStringList keys = [] {
        QStringList out;
        for (const Parameter* p : toneParameters())
            out << textOf(p->key);
        // These two come last, after the tone rows, and are absent from adjustmentSliderRows
        // because they have blocks of their own.
        out << textOf(kStraighten) << textOf(kLutStrength);
        return out;
    }();
    return keys;
}

QList<SliderRow> adjustmentSliderRows(AppLanguage l) {
    QList<SliderRow> rows;
    for (const Parameter* p : toneParameters())
        rows << rowOf(*p, l);
    return rows;
}

SliderRow straightenRow(AppLanguage l) {
    return rowOf(*EditAdjustmentsSchema::find(kStraighten), l);
}

SliderRow lutStrengthRow(AppLanguage l) {
    return rowOf(*EditAdjustmentsSchema::find(kLutStrength), l);
}

std::optional<SliderRow> sliderRow(const QString& key, AppLanguage l) {
    if (!isTabSlider(key)) return std::nullopt;
    return rowOf(*parameterOf(key), l);
}

std::optional<double> sliderValue(const EditAdjustments& edit, const QString& key) {
    if (!isTabSlider(key)) return std::nullopt;
    // The table stores a pointer to member, which is applied to this edit to read the field.
    return edit.*std::get<double EditAdjustments::*>(parameterOf(key)->member);
}

bool writeSliderValue(EditAdjustments& edit, const QString& key, double value) {
    // Infinity is refused too, not held to the range. NaN has to be stopped here because
    // std::clamp would let it through into the record.
    if (!isTabSlider(key) || !std::isfinite(value)) return false;
    const EditAdjustmentParameter* p = parameterOf(key);
    // On a row running from 0 to 1, for example, 1.4 is stored as 1 and the call still returns
    // true.
    edit.*std::get<double EditAdjustments::*>(p->member) = std::clamp(value, p->minimum, p->maximum);
    return true;
}

bool lutLoaded(const EditAdjustments& edit) {
    // A stored but empty path counts as not loaded. Only the path is looked at; the file itself is
    // not opened.
    return edit.customLUTPath && !edit.customLUTPath->isEmpty();
}

QString lutFileName(const EditAdjustments& edit) {
    if (!lutLoaded(edit)) return {};
    // A path such as /luts/Film.cube gives Film.cube.
    return QFileInfo(*edit.customLUTPath).fileName();
}

Pill loadLUTPill(AppLanguage l) {
    return {S::loadCubeLUT(l), QStringLiteral("cube.fill"), PillAccent::indigo, false, true};
}

QString presetCellTitle(const CustomEditPreset& preset) {
    QString title = preset.name;
    // Each character is replaced one for one, so the length stays the same and a carriage return
    // plus line feed becomes two spaces.
    for (QChar& c : title)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return title;
}

}  // namespace AdjustTabPresenter
