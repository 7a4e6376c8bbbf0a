#pragma once
// The export sheet's rules: which option groups show for a format, the quality read-out, the budget clamp, the
// resolution presets, the aspect-locked sizes, the estimate capsule and the name proposed to the save panel.
// Hiding a group never changes the values behind it. Pure functions; safe from any thread.
#include "LensmereCore/Models/ExportColorProfile.h"
#include "LensmereCore/Models/ImageExportFormat.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace ExportSheetPresenter {

inline constexpr int kSheetWidth = 440;
inline constexpr double kMinimumQuality = 0.15;
inline constexpr double kMaximumQuality = 1.0;
inline constexpr int kMinimumBudgetKB = 16;
inline constexpr int kMaximumBudgetKB = 50000;
inline constexpr int kMinimumSide = 16;
inline constexpr int kMaximumSide = 16000;

struct Visibility {
    bool qualityGroup = false;  // formats with a quality setting only
    bool budgetRow = false;     // inside the quality group, while the budget switch is on
    bool sizeRow = false;       // while resizing is on
};
Visibility visibility(bool formatSupportsQuality, bool budgetEnabled, bool resizeEnabled);

// "88%": the quality in percent, rounded half away from zero.
QString qualityPercent(double quality);
// The budget as stored after a commit.
int clampedBudgetKB(qint64 typed);

struct DpiPreset {
    std::optional<int> value;  // none is "Auto"
    QString title;
    bool highlighted = false;
};
// "Auto", "72", "150", "300"; the one equal to the current resolution (none equals none) is highlighted.
QList<DpiPreset> dpiPresets(std::optional<int> currentDPI, AppLanguage language);

// The sizes after a typed width (or height): the typed side clamped to 16…16000 and, with the lock on and a
// rendered size known, the other side derived from the rendered proportions, rounded half away from zero and
// clamped to the same range; with the lock off, or no rendered size, the other side stays.
QSize sizeAfterTypedWidth(qint64 typedWidth, int currentHeight, bool lockAspectRatio, QSize renderedSize);
QSize sizeAfterTypedHeight(qint64 typedHeight, int currentWidth, bool lockAspectRatio, QSize renderedSize);

// "Estimated Size: 2.4 MB" (or "…" while estimating, "—" without a result).
QString estimateCapsule(const QString& estimatedSizeText, AppLanguage language);

// The save panel's proposed name: the image's base name, "-edited.", the extension; "Lensmere-Export" without a
// file.
QString proposedFileName(const QString& sourceFilePath, const QString& extension);

// The sheet's fixed texts in the interface language, by the keys the view reads: title, formatLabel,
// colorProfileLabel, qualityLabel, budgetToggle, budgetCaption, resizeToggle, widthLabel, heightLabel,
// stripMetadata, cancel, save.
QVariantMap texts(AppLanguage language);

// The picker's entries: display names in the order given (the formats this machine writes).
QStringList formatNames(const std::vector<ImageExportFormat>& formats);
// The picker's row for `format`; -1 when this machine cannot write it (the picker then shows no choice).
int formatIndex(const std::vector<ImageExportFormat>& formats, ImageExportFormat format);
// All four profiles in declaration order, by display name.
QList<ExportColorProfile> colorProfiles();
QStringList colorProfileNames();
// A quality slider's value as stored: within [minimum, maximum]; not a number keeps `current`.
double clampedQuality(double quality, double minimum, double current);

// The aspect-lock button's symbol.
inline QString lockSymbol(bool locked) {
    return locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open");
}

}  // namespace ExportSheetPresenter
