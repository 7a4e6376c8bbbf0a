/*
 * Turns the state behind the batch export and duplicate finder sheets (counts, flags, outcome
 * texts, a threshold) into the words, tints, switches and rectangles they show. No function keeps
 * anything between calls, so they can be called in any order. Localised wording comes from the
 * string table, and numbers are turned into text before they are handed to it. colorFilterChoices
 * walks colorFilters, so a name and its label share the same index.
 */
#include "LensmereApp/Presenters/Sheets/BatchSheetsPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QDir>
#include <algorithm>

namespace BatchSheetsPresenter {

// Only the very first character decides, so a mark after a leading blank, or an empty text, gives
// green.
OutcomeTint batchOutcomeTint(const QString& outcome) {
    return outcome.startsWith(QStringLiteral("⚠")) ? OutcomeTint::orange : OutcomeTint::green;
}

// "⚠" has no meaning here: a text that starts with it comes out green, unlike in batchOutcomeTint.
OutcomeTint duplicateOutcomeTint(const QString& outcome) {
    return outcome.startsWith(QStringLiteral("✕")) ? OutcomeTint::red : OutcomeTint::green;
}

QString tintName(OutcomeTint tint) {
    switch (tint) {
        case OutcomeTint::orange:
            return QStringLiteral("orange");
        case OutcomeTint::red:
            return QStringLiteral("red");
        case OutcomeTint::green:
            // Green leaves the switch and shares the final return, which also answers for a value
            // outside the enum, so a name is returned in every case.
            break;
    }
    return QStringLiteral("green");
}

QString imagesCapsule(int folderCount, AppLanguage l) {
    return QString::number(folderCount) + QLatin1Char(' ') + S::imagesWord(l);
}

QString favouritesToggleText(int favouriteCount, AppLanguage l) {
    return S::favoritesOnly(l) + QStringLiteral(" (") + QString::number(favouriteCount) + QLatin1Char(')');
}

QList<QString> minimumRatingChoices(AppLanguage l) {
    QList<QString> choices{S::anyRating(l)};
    // The index of an entry equals its rating: 0 is the "any" entry and 3 is "3★+". An entry
    // inserted earlier would shift that match.
    for (int stars = 1; stars <= 5; ++stars)
        choices.append(QString::number(stars) + QStringLiteral("★+"));
    return choices;
}

BatchButtons batchButtons(bool running, int folderCount) {
    // The order is closeEnabled, exportEnabled. A run in progress turns both off; an idle sheet
    // with an empty folder can still be closed but not exported.
    return {!running, !running && folderCount > 0};
}

QList<PhotoColorLabel> colorFilters() {
    return {PhotoColorLabel::none,  PhotoColorLabel::red,  PhotoColorLabel::orange, PhotoColorLabel::yellow,
            PhotoColorLabel::green, PhotoColorLabel::blue, PhotoColorLabel::purple};
}

QStringList colorFilterChoices(AppLanguage l) {
    QStringList names;
    for (PhotoColorLabel label : colorFilters())
        names << S::colorLabelName(label, l);
    return names;
}

QVariantMap batchTexts(AppLanguage l) {
    return {
        {QStringLiteral("title"), S::batchTitle(l)},
        {QStringLiteral("formatLabel"), S::formatLabel(l)},
        {QStringLiteral("qualityLabel"), S::qualityLabel(l)},
        {QStringLiteral("resizeToggle"), S::resizeToggle(l)},
        {QStringLiteral("maxEdgeLabel"), S::maxEdgeLabel(l)},
        {QStringLiteral("stripMetadata"), S::stripMetadataExport(l)},
        {QStringLiteral("applyWatermark"), S::applyWatermarkBatch(l)},
        {QStringLiteral("minRatingLabel"), S::minRating(l)},
        {QStringLiteral("colorLabel"), S::colorLabel(l)},
        {QStringLiteral("close"), S::close(l)},
        {QStringLiteral("run"), S::runBatch(l)},
    };
}

int clampedThreshold(int threshold) {
    return std::clamp(threshold, kMinimumThreshold, kMaximumThreshold);
}

QString thresholdCaption(int threshold, AppLanguage l) {
    // Zero has its own wording. The threshold is not clamped here, so a caller that wants the
    // permitted range uses clampedThreshold first.
    if (threshold == 0) {
        return S::thresholdExactHint(l);
    }
    const QString t = QString::number(threshold);
    return S::thresholdSimilarHint({t}, l);
}

QString groupTitle(int position, bool exact, int maxHammingDistance, AppLanguage l) {
    // Positions count from 0 and titles from 1. Widening to 64 bits before adding keeps the
    // largest int from overflowing.
    const QString number = QString::number(qint64(position) + 1);
    // An exact group leaves maxHammingDistance unread.
    if (exact) {
        return S::groupExact({number}, l);
    }
    const QString d = QString::number(maxHammingDistance);
    return S::groupSimilar({number, d}, l);
}

QString fileCount(int files, AppLanguage l) {
    const QString n = QString::number(files);
    return S::fileCount({n}, l);
}

std::optional<QString> focusLine(std::optional<int> score) {
    // This tests presence, not value: a score of 0 still gives "Focus 0/100".
    if (!score) return std::nullopt;
    return QStringLiteral("Focus %1/100").arg(*score);
}

QVariantMap duplicateTexts(AppLanguage l) {
    return {
        {QStringLiteral("title"), S::duplicateFinderTitle(l)},
        {QStringLiteral("thresholdTitle"), S::similarityThresholdTitle(l)},
        {QStringLiteral("scan"), S::scanDuplicates(l)},
        {QStringLiteral("close"), S::close(l)},
        {QStringLiteral("view"), S::viewButton(l)},
        {QStringLiteral("moveToTrash"), S::moveToTrash(l)},
    };
}

QString fileName(const QString& url) {
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is returned.
    // A text ending in a slash gives an empty name.
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<int> viewIndex(const QString& url, const QStringList& folderImages) {
    // The scan hands out cleaned paths; the folder list may spell the same file with a trailing "./" or "//".
    const QString wanted = QDir::cleanPath(url);
    // Both sides are cleaned as text, without touching the disk, so links are not resolved. If two
    // entries clean to the same path, the first one wins.
    for (int i = 0; i < folderImages.size(); ++i)
        if (QDir::cleanPath(folderImages.at(i)) == wanted) return i;
    return std::nullopt;
}

QRectF thumbnailFill(QSize image, QSize frame) {
    // isEmpty is true when either side is zero or negative, so the divisions below never meet a
    // zero.
    if (image.isEmpty() || frame.isEmpty()) return {};
    // The larger ratio makes the image cover both sides. For 4000×3000 in 44×34 the ratios are
    // 0.011 and about 0.0113; the second gives about 45.3×34, where the first would leave a gap in
    // height.
    const double scale = std::max(double(frame.width()) / image.width(), double(frame.height()) / image.height());
    const double width = image.width() * scale;
    const double height = image.height() * scale;
    // The excess is split evenly, so the origin is zero or negative: in that example x is about
    // -0.67 and y is 0.
    return {(frame.width() - width) / 2, (frame.height() - height) / 2, width, height};
}

}  // namespace BatchSheetsPresenter
