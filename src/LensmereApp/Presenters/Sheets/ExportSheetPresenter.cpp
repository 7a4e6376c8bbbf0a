/*
 * Brings the export sheet's typed and slid values into range and builds the lists and texts around
 * them. Typed sides go through clampSide and locked ones through derivedSide, which ends in the
 * same clamp; a side that is not locked is returned as given. formatIndex counts positions in the
 * list it receives, so it matches formatNames only when both get the same list. colorProfileNames
 * follows the order of colorProfiles.
 */
#include "LensmereApp/Presenters/Sheets/ExportSheetPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace ExportSheetPresenter {
namespace {

int clampSide(double side) {
    // A NaN would pass through the clamp, and converting it to int is undefined, so it becomes the
    // minimum. Clamping before the cast keeps huge values within int as well.
    if (std::isnan(side)) return kMinimumSide;
    return int(std::clamp(side, double(kMinimumSide), double(kMaximumSide)));
}

int derivedSide(int typed, int renderedOther, int renderedTyped) {
    // The division is done in double, since whole numbers would lose the ratio: rendered at
    // 6000×4000, a typed width of 1500 gives 4000 / 6000 * 1500 = 1000. renderedTyped must not be
    // zero; both callers check that first.
    return clampSide(std::round(double(renderedOther) / double(renderedTyped) * double(typed)));
}

}  // namespace

Visibility visibility(bool supportsQuality, bool budgetEnabled, bool resizeEnabled) {
    return {supportsQuality, supportsQuality && budgetEnabled, resizeEnabled};
}

QString qualityPercent(double quality) {
    // Infinity and NaN cannot be converted to an integer, so they read as 0%. A quality of 0.876
    // gives 88%.
    const double percent = std::isfinite(quality) ? std::round(quality * 100) : 0;
    return QString::number(qint64(percent)) + QLatin1Char('%');
}

int clampedBudgetKB(qint64 typed) {
    // The clamp works on 64 bits, so the narrowing to int cannot wrap.
    return int(std::clamp<qint64>(typed, kMinimumBudgetKB, kMaximumBudgetKB));
}

QList<DpiPreset> dpiPresets(std::optional<int> current, AppLanguage l) {
    QList<DpiPreset> presets{{std::nullopt, S::autoDpi(l)},
                             {72, QStringLiteral("72")},
                             {150, QStringLiteral("150")},
                             {300, QStringLiteral("300")}};
    for (DpiPreset& preset : presets)
        preset.highlighted = preset.value == current;
    return presets;
}

QSize sizeAfterTypedWidth(qint64 typedWidth, int currentHeight, bool lock, QSize rendered) {
    const int width = clampSide(double(typedWidth));
    if (!lock || rendered.width() < 1) return {width, currentHeight};
    // The height follows the clamped width, not the typed one: 20000 becomes 16000, and a
    // 4000×2000 rendering then gives 8000. The derived side is clamped too, so extreme proportions
    // may not be kept: 1000×100 at width 100 gives 16, not 10.
    return {width, derivedSide(width, rendered.height(), rendered.width())};
}

QSize sizeAfterTypedHeight(qint64 typedHeight, int currentWidth, bool lock, QSize rendered) {
    const int height = clampSide(double(typedHeight));
    if (!lock || rendered.height() < 1) return {currentWidth, height};
    return {derivedSide(height, rendered.width(), rendered.height()), height};
}

QString estimateCapsule(const QString& estimatedSizeText, AppLanguage l) {
    return S::estimatedSize(l) + QStringLiteral(": ") + estimatedSizeText;
}

QString proposedFileName(const QString& sourceFilePath, const QString& extension) {
    // completeBaseName drops only the last extension: "a.b.jpg" saved as "png" becomes
    // "a.b-edited.png". The extension is expected without its dot.
    const QString base =
        sourceFilePath.isEmpty() ? QStringLiteral("Lensmere-Export") : QFileInfo(sourceFilePath).completeBaseName();
    return base + QStringLiteral("-edited.") + extension;
}

QVariantMap texts(AppLanguage l) {
    return {
        {QStringLiteral("title"), S::exportTitle(l)},
        {QStringLiteral("formatLabel"), S::formatLabel(l)},
        {QStringLiteral("colorProfileLabel"), S::colorProfileLabel(l)},
        {QStringLiteral("qualityLabel"), S::qualityLabel(l)},
        {QStringLiteral("budgetToggle"), S::targetFileSizeLabel(l)},
        {QStringLiteral("budgetCaption"), S::maxBudgetLabel(l)},
        {QStringLiteral("resizeToggle"), S::resizeToggle(l)},
        {QStringLiteral("widthLabel"), S::widthLabel(l)},
        {QStringLiteral("heightLabel"), S::heightLabel(l)},
        {QStringLiteral("stripMetadata"), S::stripMetadataExport(l)},
        {QStringLiteral("cancel"), S::cancel(l)},
        {QStringLiteral("save"), S::exportSave(l)},
    };
}

QStringList formatNames(const std::vector<ImageExportFormat>& formats) {
    QStringList names;
    for (ImageExportFormat format : formats)
        names << displayName(format);
    return names;
}

int formatIndex(const std::vector<ImageExportFormat>& formats, ImageExportFormat format) {
    const auto it = std::find(formats.begin(), formats.end(), format);
    return it == formats.end() ? -1 : int(it - formats.begin());
}

QList<ExportColorProfile> colorProfiles() {
    return {ExportColorProfile::preserve, ExportColorProfile::sRGB, ExportColorProfile::displayP3,
            ExportColorProfile::adobeRGB};
}

QStringList colorProfileNames() {
    QStringList names;
    for (ExportColorProfile profile : colorProfiles())
        names << displayName(profile);
    return names;
}

double clampedQuality(double quality, double minimum, double current) {
    // The clamp cannot order a NaN, so the current value is returned, itself unclamped.
    if (std::isnan(quality)) return current;
    return std::clamp(quality, minimum, kMaximumQuality);
}

}  // namespace ExportSheetPresenter
