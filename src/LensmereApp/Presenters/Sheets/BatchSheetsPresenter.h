#pragma once
// The rules of the batch export sheet and the duplicate finder: header counts, the favourites toggle, the rating
// choices, the outcome box's tint, the threshold caption, group titles and file rows, and when each button is
// enabled. The runs themselves are the view model's. Pure functions; safe from any thread.
#include "LensmereCore/Models/PhotoColorLabel.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace BatchSheetsPresenter {

// An outcome box is orange for a text that begins with "⚠" (a partial or empty run), green otherwise; the duplicate
// finder's line is red for "✕", green otherwise.
enum class OutcomeTint { green, orange, red };
OutcomeTint batchOutcomeTint(const QString& outcome);
OutcomeTint duplicateOutcomeTint(const QString& outcome);
// The tint as the sheet frame names it: "green", "orange", "red".
QString tintName(OutcomeTint tint);

// "<n> images" / "<n> görsel": the whole folder list, before any filter.
QString imagesCapsule(int folderCount, AppLanguage language);

// Batch export.
inline constexpr int kBatchSheetWidth = 450;
inline constexpr double kBatchMinimumQuality = 0.2;
// "Favorites Only ♥ (3)", switchable only when the folder holds favourites.
QString favouritesToggleText(int favouriteCount, AppLanguage language);
inline bool favouritesToggleEnabled(int favouriteCount) {
    return favouriteCount > 0;
}
// "Any", "1★+" … "5★+" for the values 0…5.
QList<QString> minimumRatingChoices(AppLanguage language);
struct BatchButtons {
    bool closeEnabled;
    bool exportEnabled;
};
BatchButtons batchButtons(bool running, int folderCount);
// The colour filter's entries: every label in declaration order, "None" first, by the string table's names.
QList<PhotoColorLabel> colorFilters();
QStringList colorFilterChoices(AppLanguage language);
// The sheet's fixed texts by the keys the view reads: title, formatLabel, qualityLabel, resizeToggle,
// maxEdgeLabel, stripMetadata, applyWatermark, minRatingLabel, colorLabel, close, run.
QVariantMap batchTexts(AppLanguage language);
// The edge the run uses: never below 64, whatever the field holds.
inline int effectiveMaxEdge(int typed) {
    return typed < 64 ? 64 : typed;
}

// Duplicate finder.
inline constexpr int kDuplicatesSheetWidth = 560;
inline constexpr int kMinimumThreshold = 0;
inline constexpr int kMaximumThreshold = 16;
inline constexpr double kGroupListMaximumHeight = 280;
int clampedThreshold(int threshold);
// "0 = Exact visual duplicates only", else "≤ t bits = Exact + similar burst shots" ("bit" in Turkish).
QString thresholdCaption(int threshold, AppLanguage language);
inline bool scanEnabled(bool scanning, int folderCount) {
    return !scanning && folderCount >= 2;
}
inline bool progressRowShown(bool scanning, const QString& progress) {
    return scanning && !progress.isEmpty();
}
// "Group #1 · Exact Duplicate", "Group #2 · Similar (d ≤ 5)".
QString groupTitle(int position, bool exact, int maxHammingDistance, AppLanguage language);
QString fileCount(int files, AppLanguage language);
// "Focus 64/100", only for scanned files.
std::optional<QString> focusLine(std::optional<int> score);
// The sheet's fixed texts by the keys the view reads: title, thresholdTitle, scan, close, view, moveToTrash.
QVariantMap duplicateTexts(AppLanguage language);
// The row's file name: the last path component.
QString fileName(const QString& url);
// Where View goes: the file's position in the folder list, or none when it has left the folder.
std::optional<int> viewIndex(const QString& url, const QStringList& folderImages);
// The thumbnail's frame when it fills (and is cropped to) a frame of `frame` size, centred on it; empty for an
// empty image.
inline constexpr QSize kThumbnailFrame{44, 34};
QRectF thumbnailFill(QSize image, QSize frame = kThumbnailFrame);

}  // namespace BatchSheetsPresenter
