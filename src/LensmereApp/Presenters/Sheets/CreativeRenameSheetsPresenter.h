#pragma once
// The rules of the creative outputs sheet and the batch rename sheet: segment titles, stepper limits, the running
// line, the result box's tint and its Show in File Manager button, token insertion, the preview's first rows and
// conflict marks, and when each button is enabled. The jobs are the view model's. Pure functions; thread-safe.
#include "LensmereCore/Models/BatchRenamePlanItem.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace CreativeRenameSheetsPresenter {

// Creative outputs.
inline constexpr int kCreativeSheetWidth = 490;
QStringList creativeSegments(AppLanguage language);  // contact sheet, strip stitcher, multi-page PDF
QStringList stripDirectionSegments(AppLanguage language);
// A stepper's next value: one step up or down, held within its range (columns 1…8, rows 1…10, gap 0…120 by 4).
int stepped(int value, int step, int minimum, int maximum);
inline constexpr int kGapStep = 4;
QString columnsLabel(int columns, AppLanguage language);
QString rowsLabel(int rows, AppLanguage language);
QString gapLabel(int gap);
QString buildingLine(const QString& progress, AppLanguage language);
// Orange for "✕" and "⚠" results, green otherwise.
bool creativeOutcomeIsOrange(const QString& outcome);
// The button that shows the written file, only while a last output exists.
inline bool showInFileManagerVisible(bool hasSummary, bool hasLastOutput) {
    return hasSummary && hasLastOutput;
}
struct CreativeButtons {
    bool closeEnabled;
    bool generateEnabled;
};
CreativeButtons creativeButtons(bool running, int folderCount);
// The uniform edge field's range: below 1 means no uniform edge, so negatives are held at 0. A huge edge is kept
// as typed: the strip refuses an oversized canvas from the headers before decoding a pixel.
inline constexpr int kMinimumUniformEdge = 0;
inline constexpr int kMaximumUniformEdge = 2147483647;
// What Show in File Manager selects: the written file, which for a paged image output is its first page.
inline QStringList revealTargets(const QString& lastOutput) {
    return {lastOutput};
}

// Batch rename.
inline constexpr int kRenameSheetWidth = 600;
inline constexpr int kPreviewRowLimit = 60;
inline constexpr int kMinimumStart = 0;
inline constexpr int kMaximumStart = 9999;
QStringList renameTokens();
// The pattern after pressing a token button: the token appended exactly, wherever the caret is.
inline QString patternWithToken(const QString& pattern, const QString& token) {
    return pattern + token;
}
QStringList caseSegments(AppLanguage language);  // keep, lowercase, uppercase
QString startLabel(int start, AppLanguage language);
QString filesCapsule(int folderCount, AppLanguage language);
// How many preview rows are drawn for a plan.
inline int previewRowCount(int planItems) {
    return planItems < kPreviewRowLimit ? planItems : kPreviewRowLimit;
}
// One drawn preview row: the current file name, the proposed one, and whether it conflicts.
struct PreviewRow {
    QString currentName;
    QString proposedName;
    bool conflict = false;
    friend bool operator==(const PreviewRow&, const PreviewRow&) = default;
};
// The rows of the first 60 plan items, in plan order.
QList<PreviewRow> previewRows(const QList<BatchRenamePlanItem>& plan);
// Red for "✕", green otherwise.
inline bool renameOutcomeIsRed(const QString& outcome) {
    return outcome.startsWith(QStringLiteral("✕"));
}
struct RenameButtons {
    bool undoVisible;
    bool undoEnabled;
    bool closeEnabled;
    bool renameEnabled;
};
RenameButtons renameButtons(bool running, int folderCount, int undoPairCount);

}  // namespace CreativeRenameSheetsPresenter
