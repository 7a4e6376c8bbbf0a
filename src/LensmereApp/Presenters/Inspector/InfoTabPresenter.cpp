/*
 * Turns a photo's rating, colour label, file facts and capture-time shift into row values ready to
 * draw. The functions work from their arguments and keep nothing between calls. Stepping and
 * formatting the shift both pass through the same clamp, so the stepper and its text agree on the
 * range whatever value was stored.
 */
#include "LensmereApp/Presenters/Inspector/InfoTabPresenter.h"

#include "LensmereApp/Presenters/Browser/BrowserPresenter.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>
#include <cmath>

namespace InfoTabPresenter {

StarRow starRow(bool hasCurrentFile, int rating) {
    const int r = hasCurrentFile ? std::clamp(rating, 0, 5) : 0;
    StarRow row;
    for (int i = 0; i < 5; ++i)
        row.filled[size_t(i)] = i + 1 <= r;
    row.showsClear = hasCurrentFile && r >= 1;
    return row;
}

LabelRow labelRow(PhotoColorLabel current, AppLanguage l) {
    LabelRow row;
    for (PhotoColorLabel label : {PhotoColorLabel::red, PhotoColorLabel::orange, PhotoColorLabel::yellow,
                                  PhotoColorLabel::green, PhotoColorLabel::blue, PhotoColorLabel::purple})
        row.dots << LabelDot{label, BrowserPresenter::labelColour(label), S::colorLabelName(label, l),
                             label == current};
    // With no label set, no dot matches `current` and there is nothing to take off, so the None
    // link stays hidden.
    row.showsNone = current != PhotoColorLabel::none;
    return row;
}

QList<InfoRowText> fileDetailRows(const ImageDocumentInfo& info, AppLanguage l) {
    QList<InfoRowText> rows{
        {S::fileTitle(l), info.fileName},
        {S::dimensionsLabel(l), info.dimensionsText() + QStringLiteral(" (") + info.megapixelsText() + u')'},
        {S::fileSizeLabel(l), info.formattedFileSize() + QStringLiteral(" · ") + info.fileExtension},
    };
    if (info.colorProfile) rows << InfoRowText{S::profileLabel(l), *info.colorProfile};
    if (info.dpi) rows << InfoRowText{QStringLiteral("DPI"), QString::number(*info.dpi) + QStringLiteral(" dpi")};
    return rows;
}

QString shownValue(const QString& value) {
    if (value.size() <= kShownValueLimit) return value;
    // The limit counts UTF-16 units. If unit 4095 is the first half of a pair, the cut moves back
    // to 4095 and the whole character is dropped.
    qsizetype cut = kShownValueLimit;
    // Never between the two halves of a surrogate pair.
    if (value.at(cut - 1).isHighSurrogate()) --cut;
    return value.left(cut) + QStringLiteral("…");
}

double clampedShiftHours(double hours) {
    // NaN needs its own answer because std::clamp would hand it back unchanged. An infinity keeps
    // its sign: minus infinity becomes -720.
    if (!std::isfinite(hours)) return std::isnan(hours) ? 0 : std::copysign(kShiftLimitHours, hours);
    return std::clamp(hours, -kShiftLimitHours, kShiftLimitHours);
}

double steppedShiftHours(double hours, int steps) {
    // The inner clamp makes a step count from the limit: a stored 1000 stepped by -1 gives 719,
    // where clamping the sum alone would give 720.
    return clampedShiftHours(clampedShiftHours(hours) + steps);
}

QString shiftText(double hours) {
    // Rounded first, so that a value just below zero does not read "-0h".
    double shown = std::round(clampedShiftHours(hours));
    // Negative zero compares equal to 0, so this assignment drops its sign: -0.3 rounds to -0 and
    // then reads "+0h".
    if (shown == 0) shown = 0;
    return QString::asprintf("%+.0fh", shown);
}

SavePill savePill(bool isSavingMetadata, AppLanguage l) {
    if (isSavingMetadata) return {S::savingMetadata(l), false};
    return {S::saveMetadataBtn(l), true};
}

}  // namespace InfoTabPresenter
