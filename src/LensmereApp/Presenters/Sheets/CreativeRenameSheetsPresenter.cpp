/*
 * Works out what the creative outputs and batch rename sheets show from counts, flags and result
 * texts, with no state kept between calls. Labels turn their number into text first and let the
 * string table supply the wording. previewRows takes its length from previewRowCount, so both
 * apply the same limit.
 */
#include "LensmereApp/Presenters/Sheets/CreativeRenameSheetsPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>

namespace CreativeRenameSheetsPresenter {

QStringList creativeSegments(AppLanguage l) {
    return {S::contactSheet(l), S::stripStitcher(l), S::multiPagePdf(l)};
}

QStringList stripDirectionSegments(AppLanguage l) {
    return {S::horizontalStrip(l), S::verticalStrip(l)};
}

int stepped(int value, int step, int minimum, int maximum) {
    // The sum is made in 64 bits so it cannot overflow, then clamped: a gap of 118 plus 4 within
    // 0…120 gives 120. The minimum must not exceed the maximum.
    return int(std::clamp<qint64>(qint64(value) + step, minimum, maximum));
}

QString columnsLabel(int columns, AppLanguage l) {
    const QString n = QString::number(columns);
    return S::columnCount({n}, l);
}

QString rowsLabel(int rows, AppLanguage l) {
    const QString n = QString::number(rows);
    return S::rowCount({n}, l);
}

QString gapLabel(int gap) {
    return QStringLiteral("%1 px").arg(gap);
}

QString buildingLine(const QString& progress, AppLanguage l) {
    return S::buildingPrefix(l) + progress;
}

bool creativeOutcomeIsOrange(const QString& outcome) {
    return outcome.startsWith(QStringLiteral("✕")) || outcome.startsWith(QStringLiteral("⚠"));
}

CreativeButtons creativeButtons(bool running, int folderCount) {
    return {!running, !running && folderCount > 0};
}

QStringList renameTokens() {
    return {QStringLiteral("{name}"), QStringLiteral("{index:03}"), QStringLiteral("{date}"),
            QStringLiteral("{camera}"), QStringLiteral("{width}x{height}")};
}

QStringList caseSegments(AppLanguage l) {
    return {S::keepCase(l), S::lowercaseCase(l), S::uppercaseCase(l)};
}

QString startLabel(int start, AppLanguage l) {
    const QString n = QString::number(start);
    return S::startNumber({n}, l);
}

QString filesCapsule(int folderCount, AppLanguage l) {
    const QString n = QString::number(folderCount);
    return S::fileCount({n}, l);
}

QList<PreviewRow> previewRows(const QList<BatchRenamePlanItem>& plan) {
    QList<PreviewRow> rows;
    // The size is cut to the limit before it is narrowed to int, so a huge plan cannot wrap: 200
    // items give 60 rows, 12 give 12.
    const int count = previewRowCount(int(std::min<qsizetype>(plan.size(), kPreviewRowLimit)));
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const BatchRenamePlanItem& item = plan.at(i);
        const QString& source = item.sourceURL;
        rows.append({source.mid(source.lastIndexOf(QLatin1Char('/')) + 1), item.proposedName, item.hasConflict});
    }
    return rows;
}

RenameButtons renameButtons(bool running, int folderCount, int undoPairCount) {
    // The order is undoVisible, undoEnabled, closeEnabled, renameEnabled. During a run with undo
    // pairs the undo button stays visible but disabled; undoEnabled ignores the pair count, since
    // without pairs the button is hidden.
    return {undoPairCount > 0, !running, !running, !running && folderCount > 0};
}

}  // namespace CreativeRenameSheetsPresenter
