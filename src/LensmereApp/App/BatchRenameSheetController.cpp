/*
 * Serves the batch rename sheet in QML from the EditorViewModel held in vm_, keeping no rename
 * state here. Getters read the view model anew on each call and give neutral values while none is
 * set. Field edits copy the current rule, change one member and go through edit(), which stores
 * the rule and then refreshes the preview. The view model's signals come back as changed,
 * previewChanged or textsChanged, on which QML reads the getters again.
 */
#include "LensmereApp/App/BatchRenameSheetController.h"

#include "LensmereApp/Presenters/Sheets/CreativeRenameSheetsPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>

namespace CP = CreativeRenameSheetsPresenter;

BatchRenameSheetController::BatchRenameSheetController(QObject* parent) : QObject(parent) {}

QObject* BatchRenameSheetController::viewModel() const { return vm_.data(); }

// An object of another type casts to null here, so it clears the view model just as passing null
// does. Setting the same one again returns early, which keeps each signal connected once.
void BatchRenameSheetController::setViewModel(QObject* viewModel) {
    auto* vm = qobject_cast<EditorViewModel*>(viewModel);
    if (vm == vm_) return;
    // Without this the former view model would go on triggering re-reads for a sheet that no
    // longer shows it.
    if (vm_) disconnect(vm_, nullptr, this, nullptr);
    vm_ = vm;
    if (vm_) {
        const auto relay = [this] { Q_EMIT changed(); };
        using VM = EditorViewModel;
        // The braced list compiles only while all these signals share one member function type; a
        // signal with different parameters needs its own connect.
        for (auto signal : {&VM::folderImagesChanged, &VM::renameRuleChanged, &VM::lastRenameUndoPairsChanged,
                            &VM::isRunningRenameChanged, &VM::renameResultSummaryChanged, &VM::languageChanged})
            connect(vm_, signal, this, relay);
        connect(vm_, &VM::renamePreviewItemsChanged, this, [this] { Q_EMIT previewChanged(); });
        // A language change fires both changed, for labels built with numbers such as
        // capsuleText(), and textsChanged, for the fixed captions.
        connect(vm_, &VM::languageChanged, this, [this] { Q_EMIT textsChanged(); });
    }
    // Emitted after vm_ is replaced, so handlers already read the new values, and also when it
    // became null, so the sheet empties.
    Q_EMIT changed();
    Q_EMIT previewChanged();
    Q_EMIT textsChanged();
}

namespace {
AppLanguage languageOf(const EditorViewModel* vm) { return vm ? vm->language() : AppLanguage(); }
}  // namespace

int BatchRenameSheetController::folderCount() const { return vm_ ? int(vm_->folderImages().size()) : 0; }

QString BatchRenameSheetController::capsuleText() const { return CP::filesCapsule(folderCount(), languageOf(vm_)); }
QString BatchRenameSheetController::pattern() const { return vm_ ? vm_->renameRule().pattern : QString(); }
QStringList BatchRenameSheetController::tokens() const { return CP::renameTokens(); }
QString BatchRenameSheetController::findText() const { return vm_ ? vm_->renameRule().findText : QString(); }
QString BatchRenameSheetController::replaceText() const { return vm_ ? vm_->renameRule().replaceText : QString(); }
// Clamped while still 64-bit, before the cast to int, so a huge stored index ends at kMaximumStart
// instead of wrapping. The stored rule itself stays untouched.
int BatchRenameSheetController::start() const {
    return vm_ ? int(std::clamp<qint64>(vm_->renameRule().startIndex, CP::kMinimumStart, CP::kMaximumStart)) : 0;
}
QString BatchRenameSheetController::startText() const { return CP::startLabel(start(), languageOf(vm_)); }
QStringList BatchRenameSheetController::caseSegments() const { return CP::caseSegments(languageOf(vm_)); }
int BatchRenameSheetController::caseTransform() const { return vm_ ? int(vm_->renameRule().caseTransform) : 0; }

QVariantList BatchRenameSheetController::previewRows() const {
    QVariantList rows;
    if (!vm_) return rows;
    for (const CP::PreviewRow& row : CP::previewRows(vm_->renamePreviewItems()))
        rows << QVariantMap{{QStringLiteral("current"), row.currentName},
                            {QStringLiteral("proposed"), row.proposedName},
                            {QStringLiteral("conflict"), row.conflict}};
    return rows;
}

bool BatchRenameSheetController::running() const { return vm_ && vm_->isRunningRename(); }
// Tests presence, not content: a summary that is set but empty still counts as shown, although
// summary() returns the same empty text for both cases.
bool BatchRenameSheetController::summaryShown() const { return vm_ && vm_->renameResultSummary().has_value(); }
QString BatchRenameSheetController::summary() const {
    return vm_ ? vm_->renameResultSummary().value_or(QString()) : QString();
}
bool BatchRenameSheetController::summaryRed() const { return CP::renameOutcomeIsRed(summary()); }

namespace {
// One source for all four button states, so what the sheet draws and what rename(), undo() and
// close() accept cannot drift apart. Without a view model it counts as not running, with nothing
// to undo.
CP::RenameButtons buttonsOf(const EditorViewModel* vm, int folderCount) {
    return CP::renameButtons(vm && vm->isRunningRename(), folderCount,
                             vm ? int(vm->lastRenameUndoPairs().size()) : 0);
}
}  // namespace

bool BatchRenameSheetController::undoVisible() const { return buttonsOf(vm_, folderCount()).undoVisible; }
bool BatchRenameSheetController::undoEnabled() const { return buttonsOf(vm_, folderCount()).undoEnabled; }
bool BatchRenameSheetController::closeEnabled() const { return buttonsOf(vm_, folderCount()).closeEnabled; }
bool BatchRenameSheetController::renameEnabled() const { return buttonsOf(vm_, folderCount()).renameEnabled; }

QVariantMap BatchRenameSheetController::texts() const {
    const AppLanguage l = languageOf(vm_);
    return {
        {QStringLiteral("title"), S::batchRenameTitle(l)},
        {QStringLiteral("patternCaption"), S::t(QStringLiteral("Filename Pattern"), QStringLiteral("Dosya Adı Şablonu"), l)},
        {QStringLiteral("findPlaceholder"), S::t(QStringLiteral("Find text"), QStringLiteral("Bul"), l)},
        {QStringLiteral("replacePlaceholder"), S::t(QStringLiteral("Replace with"), QStringLiteral("Değiştir"), l)},
        {QStringLiteral("case"), S::t(QStringLiteral("Case"), QStringLiteral("Harf Biçimi"), l)},
        {QStringLiteral("undo"), S::t(QStringLiteral("Undo Last Rename"), QStringLiteral("Son Adlandırmayı Geri Al"), l)},
        {QStringLiteral("close"), S::t(QStringLiteral("Close"), QStringLiteral("Kapat"), l)},
        {QStringLiteral("rename"), S::t(QStringLiteral("Rename Files"), QStringLiteral("Dosyaları Yeniden Adlandır"), l)},
    };
}

// The refresh takes no rule as an argument, so the new one has to be stored before it is called.
void BatchRenameSheetController::edit(BatchRenameRule rule) {
    if (!vm_) return;
    vm_->setRenameRule(std::move(rule));
    vm_->refreshBatchRenamePreview();
}

void BatchRenameSheetController::setPattern(const QString& pattern) {
    if (!vm_) return;
    BatchRenameRule rule = vm_->renameRule();
    rule.pattern = pattern;
    edit(std::move(rule));
}

// The index refers to the list tokens() hands to QML; one outside it is ignored. The result goes
// through setPattern(), so the preview follows as it does for typing.
void BatchRenameSheetController::appendToken(int index) {
    const QStringList all = tokens();
    if (!vm_ || index < 0 || index >= all.size()) return;
    setPattern(CP::patternWithToken(vm_->renameRule().pattern, all.at(index)));
}

void BatchRenameSheetController::setFindText(const QString& text) {
    if (!vm_) return;
    BatchRenameRule rule = vm_->renameRule();
    rule.findText = text;
    edit(std::move(rule));
}

void BatchRenameSheetController::setReplaceText(const QString& text) {
    if (!vm_) return;
    BatchRenameRule rule = vm_->renameRule();
    rule.replaceText = text;
    edit(std::move(rule));
}

// Only the sign of delta counts: 5 asks for the same single step as 1. Stepping begins at the
// clamped start(), so a stored index outside the limits is left behind at the first step.
void BatchRenameSheetController::stepStart(int delta) {
    if (!vm_ || delta == 0) return;
    BatchRenameRule rule = vm_->renameRule();
    rule.startIndex = CP::stepped(start(), delta > 0 ? 1 : -1, CP::kMinimumStart, CP::kMaximumStart);
    edit(std::move(rule));
}

// The range test relies on keep being the lowest and uppercase the highest enumerator, with no
// gaps between; a value added after uppercase would be refused until this line changes.
void BatchRenameSheetController::chooseCase(int caseTransform) {
    if (!vm_ || caseTransform < int(RenameCaseTransform::keep) || caseTransform > int(RenameCaseTransform::uppercase))
        return;
    BatchRenameRule rule = vm_->renameRule();
    rule.caseTransform = RenameCaseTransform(caseTransform);
    edit(std::move(rule));
}

// The button state is tested again at the moment of the call, so a request arriving while a rename
// runs is judged by the current state, not by what QML last drew.
void BatchRenameSheetController::rename() {
    if (vm_ && renameEnabled()) vm_->executeBatchRenameNow();
}
void BatchRenameSheetController::undo() {
    if (vm_ && undoVisible() && undoEnabled()) vm_->undoLastBatchRename();
}
void BatchRenameSheetController::close() {
    if (vm_ && closeEnabled()) vm_->setShowBatchRenameSheet(false);
}
