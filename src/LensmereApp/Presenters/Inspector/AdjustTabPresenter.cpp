#include "LensmereApp/Presenters/Inspector/AdjustTabPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include "LensmereCore/Models/EditAdjustmentsSchema.h"

#include <QFileInfo>
#include <algorithm>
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
    return InspectorTabParts::chipsOf(kRatioOrder, selected, [](CropAspectRatio r) { return shortLabel(r); });
}

QList<Chip> filterChips(PhotoFilterPreset selected, AppLanguage l) {
    return InspectorTabParts::chipsOf(kFilterOrder, selected,
                                      [l](PhotoFilterPreset p) { return S::presetName(p, l); });
}

QString presetNamePlaceholder(AppLanguage l) {
    return S::t(QStringLiteral("Preset name…"), QStringLiteral("Ön ayar adı…"), l);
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

void applyTransform(EditAdjustments& edit, TransformAction action) {
    switch (action) {
    case TransformAction::rotateLeft: edit.rotateCounterClockwise(); break;
    case TransformAction::rotateRight: edit.rotateClockwise(); break;
    case TransformAction::flipHorizontal: edit.flipHorizontal = !edit.flipHorizontal; break;
    case TransformAction::flipVertical: edit.flipVertical = !edit.flipVertical; break;
    }
}

namespace {

using LabelFunction = QString (*)(AppLanguage);
struct SliderKey {
    const char* key;
    LabelFunction label;
};
// Screen order, which is not the record's: highlights and shadows come before the colour rows.
constexpr SliderKey kToneRows[] = {
    {"exposure", &S::exposure},     {"brightness", &S::brightness},   {"contrast", &S::contrast},
    {"highlights", &S::highlights}, {"shadows", &S::shadows},         {"saturation", &S::saturation},
    {"vibrance", &S::vibrance},     {"warmth", &S::warmth},           {"tint", &S::tint},
    {"clarity", &S::clarity},       {"sharpness", &S::sharpness},     {"gamma", &S::gammaLabel},
    {"noiseReduction", &S::denoiseLabel}, {"vignette", &S::vignette}, {"grain", &S::grain},
};
constexpr SliderKey kOtherRows[] = {{"straightenDegrees", &S::straighten}, {"customLUTIntensity", &S::lutIntensity}};

// The schema's number field of a slider, or none.
const EditAdjustmentParameter* parameterOf(const QString& key) {
    const QByteArray latin = key.toLatin1();
    const EditAdjustmentParameter* p = EditAdjustmentsSchema::find(std::string_view(latin.constData(), latin.size()));
    if (!p || !std::holds_alternative<double EditAdjustments::*>(p->member)) return nullptr;
    return p;
}

SliderRow rowOf(const SliderKey& row, AppLanguage l) {
    const QString key = QString::fromLatin1(row.key);
    const EditAdjustmentParameter* p = parameterOf(key);
    return {key, row.label(l), p->minimum, p->maximum, p->neutral,
            QString::fromUtf8(p->unit.data(), qsizetype(p->unit.size()))};
}

bool isTabSlider(const QString& key) { return sliderKeys().contains(key); }

}  // namespace

const QStringList& sliderKeys() {
    static const QStringList keys = [] {
        QStringList out;
        for (const SliderKey& row : kToneRows) out << QString::fromLatin1(row.key);
        for (const SliderKey& row : kOtherRows) out << QString::fromLatin1(row.key);
        return out;
    }();
    return keys;
}

QList<SliderRow> adjustmentSliderRows(AppLanguage l) {
    QList<SliderRow> rows;
    for (const SliderKey& row : kToneRows) rows << rowOf(row, l);
    return rows;
}

SliderRow straightenRow(AppLanguage l) { return rowOf(kOtherRows[0], l); }

SliderRow lutStrengthRow(AppLanguage l) { return rowOf(kOtherRows[1], l); }

std::optional<SliderRow> sliderRow(const QString& key, AppLanguage l) {
    for (const SliderKey& row : kToneRows)
        if (key == QLatin1String(row.key)) return rowOf(row, l);
    if (key == QLatin1String(kOtherRows[0].key)) return straightenRow(l);
    if (key == QLatin1String(kOtherRows[1].key)) return lutStrengthRow(l);
    return std::nullopt;
}

std::optional<double> sliderValue(const EditAdjustments& edit, const QString& key) {
    if (!isTabSlider(key)) return std::nullopt;
    return edit.*std::get<double EditAdjustments::*>(parameterOf(key)->member);
}

bool writeSliderValue(EditAdjustments& edit, const QString& key, double value) {
    if (!isTabSlider(key) || !std::isfinite(value)) return false;
    const EditAdjustmentParameter* p = parameterOf(key);
    edit.*std::get<double EditAdjustments::*>(p->member) = std::clamp(value, p->minimum, p->maximum);
    return true;
}

bool lutLoaded(const EditAdjustments& edit) { return edit.customLUTPath && !edit.customLUTPath->isEmpty(); }

QString lutFileName(const EditAdjustments& edit) {
    if (!lutLoaded(edit)) return {};
    return QFileInfo(*edit.customLUTPath).fileName();
}

Pill loadLUTPill(AppLanguage l) {
    return {S::loadCubeLUT(l), QStringLiteral("cube.fill"), PillAccent::indigo, false, true};
}

QString presetCellTitle(const CustomEditPreset& preset) {
    QString title = preset.name;
    for (QChar& c : title)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return title;
}

}  // namespace AdjustTabPresenter
