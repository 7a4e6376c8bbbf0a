/*
 * Lets a QML sheet edit the rename rule held by the view model and shows what comes of it. An edit
 * copies the whole rule, changes one field and goes through edit(), which stores the rule and then
 * asks for a new preview. Results return by three signals: previewChanged for the rows,
 * textsChanged for wording that depends on the language alone, and changed for the rest. Renaming,
 * undoing and closing first pass the same button rules that the enabled properties report.
 */
#include "LensmereApp/Views/Sheets/BatchRenameSheetController.h"

#include "LensmereApp/Presenters/Sheets/CreativeRenameSheetsPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>

namespace CP = CreativeRenameSheetsPresenter;

using VM = EditorViewModel;

BatchRenameSheetController::BatchRenameSheetController(QObject* parent)
    : SheetController({&VM::folderImagesChanged, &VM::renameRuleChanged, &VM::lastRenameUndoPairsChanged,
                       &VM::isRunningRenameChanged, &VM::renameResultSummaryChanged},
                      parent) {}

// Both signals are raised once after connecting, since the rows and the texts may differ from what
// was read before the view model arrived. Passing this as context ends the connections when the
// controller is destroyed.
void BatchRenameSheetController::attached(EditorViewModel& vm) {
    connect(&vm, &VM::renamePreviewItemsChanged, this, [this] { Q_EMIT previewChanged(); });
    connect(&vm, &VM::languageChanged, this, [this] { Q_EMIT textsChanged(); });
    Q_EMIT previewChanged();
    Q_EMIT textsChanged();
}

int BatchRenameSheetController::folderCount() const {
    return vm() ? int(vm()->folderImages().size()) : 0;
}

QString BatchRenameSheetController::capsuleText() const {
    return CP::filesCapsule(folderCount(), language());
}
QString BatchRenameSheetController::pattern() const {
    return vm() ? vm()->renameRule().pattern : QString();
}
QStringList BatchRenameSheetController::tokens() const {
    return CP::renameTokens();
}
QString BatchRenameSheetController::findText() const {
    return vm() ? vm()->renameRule().findText : QString();
}
QString BatchRenameSheetController::replaceText() const {
    return vm() ? vm()->renameRule().replaceText : QString();
}
int BatchRenameSheetController::start() const {
    // Clamps in 64 bits before narrowing to int, so a stored start too large for an int shows as
    // kMaximumStart and does not wrap round. The stored rule is left as it is; stepStart() is what
    // brings it back into range.
    return vm() ? int(std::clamp<qint64>(vm()->renameRule().startIndex, CP::kMinimumStart, CP::kMaximumStart)) : 0;
}
QString BatchRenameSheetController::startText() const {
    return CP::startLabel(start(), language());
}
QStringList BatchRenameSheetController::caseSegments() const {
    return CP::caseSegments(language());
}
int BatchRenameSheetController::caseTransform() const {
    return vm() ? int(vm()->renameRule().caseTransform) : 0;
}

QVariantList BatchRenameSheetController::previewRows() const {
    QVariantList rows;
    if (!vm()) return rows;
    // The presenter decides which rows appear. The three keys are the names QML looks up, so
    // renaming one here leaves that part of the row undefined there.
    for (const CP::PreviewRow& row : CP::previewRows(vm()->renamePreviewItems()))
        rows << QVariantMap{{QStringLiteral("current"), row.currentName},
                            {QStringLiteral("proposed"), row.proposedName},
                            {QStringLiteral("conflict"), row.conflict}};
    return rows;
}

bool BatchRenameSheetController::running() const {
    return vm() && vm()->isRunningRename();
}
bool BatchRenameSheetController::summaryShown() const {
    // Tests for a result and not for its text: a result that is an empty string still counts as
    // shown, although summary() looks the same as when there is none.
    return vm() && vm()->renameResultSummary().has_value();
}
QString BatchRenameSheetController::summary() const {
    return vm() ? vm()->renameResultSummary().value_or(QString()) : QString();
}
bool BatchRenameSheetController::summaryRed() const {
    return CP::renameOutcomeIsRed(summary());
}

namespace {
// Gathers the inputs of the button rules in one place, so the four getters below cannot judge by
// different states. A null view model counts as not running, with no files and nothing to undo.
CP::RenameButtons buttonsOf(const EditorViewModel* vm, int folderCount) {
    return CP::renameButtons(vm && vm->isRunningRename(), folderCount, vm ? int(vm->lastRenameUndoPairs().size()) : 0);
}
}  // namespace

bool BatchRenameSheetController::undoVisible() const {
    return buttonsOf(vm(), folderCount()).undoVisible;
}
bool BatchRenameSheetController::undoEnabled() const {
    return buttonsOf(vm(), folderCount()).undoEnabled;
}
bool BatchRenameSheetController::closeEnabled() const {
    return buttonsOf(vm(), folderCount()).closeEnabled;
}
bool BatchRenameSheetController::renameEnabled() const {
    return buttonsOf(vm(), folderCount()).renameEnabled;
}

QVariantMap BatchRenameSheetController::texts() const {
    // Read once, so that all the entries of the map are in the same language.
    const AppLanguage l = language();
    return {
        {QStringLiteral("title"), S::batchRenameTitle(l)},
        {QStringLiteral("patternCaption"), S::filenamePattern(l)},
        {QStringLiteral("findPlaceholder"), S::findText(l)},
        {QStringLiteral("replacePlaceholder"), S::replaceWith(l)},
        {QStringLiteral("case"), S::caseLabel(l)},
        {QStringLiteral("undo"), S::undoLastRename(l)},
        {QStringLiteral("close"), S::close(l)},
        {QStringLiteral("rename"), S::renameFiles(l)},
    };
}

void BatchRenameSheetController::edit(BatchRenameRule rule) {
    if (!vm()) return;
    // The rule must be stored before the refresh, which takes no argument and so cannot be told of
    // the new rule in any other way. In the reverse order the preview would lag one edit behind.
    vm()->setRenameRule(std::move(rule));
    vm()->refreshBatchRenamePreview();
}

void BatchRenameSheetController::setPattern(const QString& pattern) {
    if (!vm()) return;
    // A full copy of the current rule, so the find text, replacement, start and case survive a
    // change of the pattern. The null check has to come first because this line dereferences the
    // view model.
    BatchRenameRule rule = vm()->renameRule();
    rule.pattern = pattern;
    edit(std::move(rule));
}

void BatchRenameSheetController::appendToken(int index) {
    const QStringList all = tokens();
    if (!vm() || index < 0 || index >= all.size()) return;
    // Goes through setPattern(), so a token button stores the rule and refreshes the preview just
    // as typing does.
    setPattern(CP::patternWithToken(vm()->renameRule().pattern, all.at(index)));
}

void BatchRenameSheetController::setFindText(const QString& text) {
    if (!vm()) return;
    BatchRenameRule rule = vm()->renameRule();
    rule.findText = text;
    edit(std::move(rule));
}

void BatchRenameSheetController::setReplaceText(const QString& text) {
    if (!vm()) return;
    BatchRenameRule rule = vm()->renameRule();
    rule.replaceText = text;
    edit(std::move(rule));
}

void BatchRenameSheetController::stepStart(int delta) {
    if (!vm() || delta == 0) return;
    BatchRenameRule rule = vm()->renameRule();
    // Steps from start(), the clamped value, so a stored start outside the limits is back in range
    // after one press. Only the sign of delta counts: stepStart(-3) asks for a step of -1, the
    // same as stepStart(-1).
    rule.startIndex = CP::stepped(start(), delta > 0 ? 1 : -1, CP::kMinimumStart, CP::kMaximumStart);
    edit(std::move(rule));
}

void BatchRenameSheetController::chooseCase(int caseTransform) {
    // The cast below is valid because keep is 0, lowercase 1 and uppercase 2, so -1 or 3 is
    // dropped here. A case added after uppercase would be refused until this upper bound moves.
    if (!vm() || caseTransform < int(RenameCaseTransform::keep) || caseTransform > int(RenameCaseTransform::uppercase))
        return;
    BatchRenameRule rule = vm()->renameRule();
    rule.caseTransform = RenameCaseTransform(caseTransform);
    edit(std::move(rule));
}

void BatchRenameSheetController::rename() {
    if (vm() && renameEnabled()) vm()->executeBatchRenameNow();
}
void BatchRenameSheetController::undo() {
    // Checks visibility as well as the enabled state, since QML could call this while the button
    // is hidden.
    if (vm() && undoVisible() && undoEnabled()) vm()->undoLastBatchRename();
}
void BatchRenameSheetController::close() {
    if (vm() && closeEnabled()) vm()->setShowBatchRenameSheet(false);
}
