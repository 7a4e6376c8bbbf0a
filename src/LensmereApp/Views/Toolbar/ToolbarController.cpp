/*
 * Turns the editor view model's state into flat lists of string-keyed maps for the toolbar row,
 * the pro tools menu and the language menu, and turns the user's choices back into view-model
 * calls. View-model signals run the refresh methods, which rebuild a list, compare it with the
 * cached one and announce it only when it differs. Choices go the other way: each is checked
 * against a list built afresh from the current state, not against the cache, before anything is
 * called. Two menu commands go to the runner handed to the constructor instead of to the view
 * model.
 */
#include "LensmereApp/Views/Toolbar/ToolbarController.h"

#include "LensmereApp/Presenters/Shell/LanguageMenuPresenter.h"
#include "LensmereApp/Presenters/Shell/MenuPresenter.h"
#include "LensmereApp/Presenters/Toolbar/ToolbarPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Common/WindowCommands.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

using namespace ToolbarPresenter;

namespace {

// Copies everything the row depends on into one comparable value. refreshItems uses it to detect a
// change and activate to decide what is allowed, so both judge by the same facts. A field added
// here also needs its change signal in the constructor's first list, or the row will go stale.
ToolbarState toolbarState(const EditorViewModel& vm) {
    using Mode = EditorViewModel::WorkspaceViewMode;
    ToolbarState s;
    s.hasImage = vm.hasImage();
    s.folderImageCount = int(vm.folderImages().size());
    s.gridMode = vm.viewMode() == Mode::grid;
    s.sideBySideMode = vm.viewMode() == Mode::sideBySide;
    s.slideshowRunning = vm.isSlideshowRunning();
    s.cropMode = vm.isCropMode();
    s.compareMode = vm.isCompareMode();
    s.canUndo = vm.canUndo();
    s.canRedo = vm.canRedo();
    s.hasUnsavedEdits = vm.hasUnsavedEdits();
    s.currentIsFavorite = vm.isCurrentFavorite();
    s.pinnedOnTop = vm.isWindowPinnedOnTop();
    s.showFilmstrip = vm.showFilmstrip();
    s.showInspector = vm.showInspector();
    return s;
}

// These strings are what the item maps carry under "kind", so renaming one breaks whoever matches
// on it. A value outside the enum falls through to the empty string.
QString kindName(ToolbarKind kind) {
    switch (kind) {
        case ToolbarKind::brand:
            return QStringLiteral("brand");
        case ToolbarKind::label:
            return QStringLiteral("label");
        case ToolbarKind::icon:
            return QStringLiteral("icon");
        case ToolbarKind::divider:
            return QStringLiteral("divider");
        case ToolbarKind::spacer:
            return QStringLiteral("spacer");
        case ToolbarKind::proToolsMenu:
            return QStringLiteral("proToolsMenu");
        case ToolbarKind::makerLink:
            return QStringLiteral("makerLink");
        case ToolbarKind::languageMenu:
            return QStringLiteral("languageMenu");
    }
    return {};
}

// Gives the colour as a name, not as a QColor, so the actual shade is chosen by the reader of the
// map. An unlisted value gives an empty string.
QString colourName(HighlightColour colour) {
    switch (colour) {
        case HighlightColour::accent:
            return QStringLiteral("accent");
        case HighlightColour::green:
            return QStringLiteral("green");
        case HighlightColour::red:
            return QStringLiteral("red");
        case HighlightColour::orange:
            return QStringLiteral("orange");
    }
    return {};
}

// Shared by refreshProTools and chooseProTool, so the enabled flags shown and the ones enforced
// come from the same rules.
QList<ProToolsEntry> menuEntries(const EditorViewModel& vm) {
    return ToolbarPresenter::proToolsEntries(int(vm.folderImages().size()), vm.hasImage(),
                                             vm.slideshowIntervalSeconds(), vm.slideshowShuffle(), vm.language());
}

// Shared by refreshLanguages and chooseLanguage, which keeps an index into the shown menu
// meaningful when the list is built again.
QList<LanguageMenuPresenter::LanguageEntry> languageMenu(const EditorViewModel& vm) {
    return LanguageMenuPresenter::entries(vm.language(), vm.isFollowingSystemLanguage(), AppLanguage::systemResolved(),
                                          vm.language());
}

}  // namespace

// The view model must not be null: the refreshes at the end read it at once. Looping over a braced
// list of signals works only while all of them share one member-pointer type, so a signal with a
// different signature needs its own connect call.
ToolbarController::ToolbarController(EditorViewModel* viewModel, MenuCommandRunner runMenuCommand, QObject* parent)
    : QObject(parent), vm_(viewModel), runMenuCommand_(std::move(runMenuCommand)) {
    using VM = EditorViewModel;
    // Each list hears only the properties it reads.
    for (auto signal :
         {&VM::renderedDisplayImageChanged, &VM::folderImagesChanged, &VM::currentIndexChanged, &VM::viewModeChanged,
          &VM::isSlideshowRunningChanged, &VM::isCropModeChanged, &VM::isCompareModeChanged, &VM::canUndoChanged,
          &VM::canRedoChanged, &VM::adjustmentsChanged, &VM::annotationsChanged, &VM::bgSettingsChanged,
          &VM::documentInfoChanged, &VM::favoritePathsChanged, &VM::isWindowPinnedOnTopChanged,
          &VM::showFilmstripChanged, &VM::showInspectorChanged, &VM::languageChanged})
        connect(vm_, signal, this, &ToolbarController::refreshItems);
    for (auto signal : {&VM::renderedDisplayImageChanged, &VM::folderImagesChanged, &VM::currentIndexChanged,
                        &VM::slideshowIntervalSecondsChanged, &VM::slideshowShuffleChanged, &VM::languageChanged})
        connect(vm_, signal, this, &ToolbarController::refreshProTools);
    for (auto signal : {&VM::languageChanged, &VM::isFollowingSystemLanguageChanged})
        connect(vm_, signal, this, &ToolbarController::refreshLanguages);
    // Connected after the refreshes, because Qt calls direct connections in the order they were
    // made: the row and the pro tools menu are already in the new language when the texts are
    // announced.
    connect(vm_, &VM::languageChanged, this, &ToolbarController::textsChanged);
    // Fills the three caches once, since no signal may come before the first read.
    refreshItems();
    refreshProTools();
    refreshLanguages();
}

// Filters twice: equal inputs stop before the row is built, and an equal result stops before
// anything is announced.
void ToolbarController::refreshItems() {
    const ToolbarState state = toolbarState(*vm_);
    const std::pair<ToolbarState, AppLanguage> inputs(state, vm_->language());
    // During a slider drag adjustmentsChanged may fire many times, but once hasUnsavedEdits is
    // true the further steps leave the inputs equal and end here. The language is compared too,
    // because the texts depend on it.
    if (itemsMadeFrom_ == inputs) return;
    itemsMadeFrom_ = inputs;
    QVariantList out;
    const QList<ToolbarItem> row = toolbarItems(state, vm_->language());
    for (const ToolbarItem& item : row)
        out << QVariantMap{
            {QStringLiteral("kind"), kindName(item.kind)},
            {QStringLiteral("command"), int(item.command)},
            {QStringLiteral("symbol"), item.symbol},
            {QStringLiteral("text"), item.text},
            {QStringLiteral("highlighted"), item.highlighted},
            {QStringLiteral("prominent"), item.prominent},
            {QStringLiteral("colour"), colourName(item.colour)},
            {QStringLiteral("enabled"), item.enabled},
            {QStringLiteral("minimumLength"), item.minimumLength},
        };
    // Taken from the same snapshot as the row, so the form and the items cannot disagree.
    const bool full = isFullForm(state);
    // The form is compared separately because brandSize depends on it and the item maps do not
    // carry it.
    if (out == items_ && full == fullForm_) return;
    items_ = out;
    fullForm_ = full;
    // The row's length follows the form alone, so the row is built again only when the form flips.
    const bool countChanged = int(row.size()) != itemCount_;
    itemCount_ = int(row.size());
    // All three members are already written, so a slot that reads back during either signal sees
    // the new row. A row that keeps its length raises itemsChanged alone.
    if (countChanged) Q_EMIT itemCountChanged();
    Q_EMIT itemsChanged();
}

// Has no input check like the one in refreshItems: the entries are built each time and only the
// finished list is compared.
void ToolbarController::refreshProTools() {
    QVariantList out;
    for (const ProToolsEntry& entry : menuEntries(*vm_))
        out << QVariantMap{
            {QStringLiteral("command"), int(entry.command)},
            {QStringLiteral("text"), entry.text},
            {QStringLiteral("symbol"), entry.symbol},
            {QStringLiteral("enabled"), entry.enabled},
            {QStringLiteral("separatorBefore"), entry.separatorBefore},
            {QStringLiteral("inSpeedSubmenu"), entry.inSpeedSubmenu},
            {QStringLiteral("speedSeconds"), entry.speedSeconds},
        };
    if (out == proTools_) return;
    proTools_ = out;
    Q_EMIT proToolsChanged();
}

void ToolbarController::refreshLanguages() {
    // Set while chooseLanguage makes its two writes; the half-changed state between them is
    // skipped, and chooseLanguage calls this again afterwards.
    if (choosingLanguage_) return;
    QVariantList out;
    for (const LanguageMenuPresenter::LanguageEntry& entry : languageMenu(*vm_))
        out << QVariantMap{
            {QStringLiteral("label"), entry.label},
            {QStringLiteral("checked"), entry.checked},
            {QStringLiteral("separatorAfter"), entry.separatorAfter},
            {QStringLiteral("isSystemEntry"), entry.isSystemEntry},
            {QStringLiteral("code"), entry.language.rawValue()},
        };
    if (out == languages_) return;
    languages_ = out;
    Q_EMIT languageMenuChanged();
}

// Follows the cached form, which changes only in refreshItems, just before itemsChanged.
double ToolbarController::brandSize() const {
    return fullForm_ ? kBrandSizeFull : kBrandSizeEmpty;
}

// Keeps the order of the full menu, so the nth entry here is the one speedMenuRows calls n.
QVariantList ToolbarController::speedEntries() const {
    QVariantList out;
    for (const QVariant& entry : proTools_)
        if (entry.toMap().value(QStringLiteral("inSpeedSubmenu")).toBool()) out << entry;
    return out;
}

// Gives the submenu's layout as positions among the speed entries, with -1 for a separator. Three
// speeds with separatorBefore on the third give 0, 1, -1, 2.
QVariantList ToolbarController::speedMenuRows() const {
    // The shape of the submenu does not depend on the state: any state gives it.
    QVariantList rows;
    int index = 0;
    for (const ProToolsEntry& entry : ToolbarPresenter::proToolsEntries(0, false, 0, false, AppLanguage::en)) {
        if (!entry.inSpeedSubmenu) continue;
        // The index test drops a separator that would otherwise stand at the very top of the
        // submenu.
        if (entry.separatorBefore && index > 0) rows << -1;
        // Counts speed entries only; the skipped entries and the -1 rows do not advance it.
        rows << index++;
    }
    return rows;
}

QString ToolbarController::proToolsTitle() const {
    return S::proToolsMenu(vm_->language());
}
QString ToolbarController::speedMenuTitle() const {
    return slideshowSpeedMenuTitle(vm_->language());
}

// Same scheme as speedMenuRows, but the separator comes after its entry: three languages with
// separatorAfter on the first give 0, -1, 1, 2.
QVariantList ToolbarController::languageMenuRows() const {
    QVariantList rows;
    for (int i = 0; i < languages_.size(); ++i) {
        rows << i;
        if (languages_[i].toMap().value(QStringLiteral("separatorAfter")).toBool()) rows << -1;
    }
    return rows;
}

QString ToolbarController::languageCode() const {
    return LanguageMenuPresenter::buttonCode(vm_->language());
}
QString ToolbarController::languageTooltip() const {
    return LanguageMenuPresenter::buttonTooltip(vm_->language());
}

void ToolbarController::activate(int command) {
    // The row as it stands decides: an absent or greyed-out item does nothing, even if QML lags behind.
    bool allowed = false;
    // If a command stood in the row twice, the last occurrence would decide.
    for (const ToolbarItem& item : toolbarItems(toolbarState(*vm_), vm_->language()))
        if (int(item.command) == command && item.command != ToolbarCommand::none) allowed = item.enabled;
    if (!allowed) return;
    EditorViewModel* vm = vm_;
    // The number was matched against a command in the row just built, so the cast cannot yield a
    // value outside the enum.
    switch (ToolbarCommand(command)) {
        case ToolbarCommand::none:
            return;
        case ToolbarCommand::open:
            vm->promptOpenFileOrFolder();
            return;
        case ToolbarCommand::capture:
            vm->captureInteractiveScreenshot();
            return;
        case ToolbarCommand::previous:
            vm->navigatePrevious();
            return;
        case ToolbarCommand::next:
            vm->navigateNext();
            return;
        case ToolbarCommand::grid:
            vm->toggleGridView();
            return;
        case ToolbarCommand::sideBySide:
            vm->toggleSideBySideCompare();
            return;
        case ToolbarCommand::slideshow:
            vm->toggleSlideshow();
            return;
        case ToolbarCommand::rotateRight:
            WindowCommands::rotateQuarterTurn(*vm, true);
            return;
        case ToolbarCommand::crop:
            vm->toggleCropMode();
            return;
        case ToolbarCommand::compare: {
            // All three new modes are worked out before the first is written, so side effects of
            // one setter cannot alter the input for the others.
            const CompareToggle next = toggledCompare(vm->isCompareMode(), vm->isCropMode(), vm->isEyedropperActive());
            vm->setIsCompareMode(next.compareMode);
            vm->setIsCropMode(next.cropMode);
            vm->setIsEyedropperActive(next.eyedropperActive);
            return;
        }
        case ToolbarCommand::undo:
            vm->undo();
            return;
        case ToolbarCommand::redo:
            vm->redo();
            return;
        case ToolbarCommand::favorite:
            vm->toggleCurrentFavorite();
            return;
        case ToolbarCommand::pin:
            vm->toggleWindowPinnedOnTop();
            return;
        case ToolbarCommand::copy:
            vm->copyCurrentImageToClipboard();
            return;
        case ToolbarCommand::save:
            vm->saveInPlace();
            return;
        case ToolbarCommand::exportImage:
            vm->presentExportSheet();
            return;
        case ToolbarCommand::toggleFilmstrip:
            vm->setShowFilmstrip(!vm->showFilmstrip());
            return;
        case ToolbarCommand::toggleInspector:
            vm->setShowInspector(!vm->showInspector());
            return;
        case ToolbarCommand::makerLink:
            // An empty runner makes the click do nothing.
            if (runMenuCommand_) runMenuCommand_(int(MenuPresenter::MenuCommand::makerHomePage));
            return;
        case ToolbarCommand::feedback:
            if (runMenuCommand_) runMenuCommand_(int(MenuPresenter::MenuCommand::feedback));
            return;
    }
}

// The speed matters only for slideshowSpeed; the other commands ignore it.
void ToolbarController::chooseProTool(int command, double speedSeconds) {
    bool allowed = false;
    for (const ProToolsEntry& entry : menuEntries(*vm_))
        if (int(entry.command) == command) allowed = entry.enabled;
    if (!allowed) return;
    EditorViewModel* vm = vm_;
    switch (ProToolsCommand(command)) {
        case ProToolsCommand::analyzeFocus:
            // The tab opens even when there is nothing to analyse.
            vm->analyzeCurrentImageFocus();
            // The tab is chosen before the inspector is shown, so a hidden inspector opens on it
            // directly.
            vm->setSelectedTab(EditorViewModel::InspectorTab::aiColor);
            vm->setShowInspector(true);
            return;
        case ProToolsCommand::duplicates:
            vm->setShowDuplicatesSheet(true);
            return;
        case ProToolsCommand::creative:
            vm->setShowCreativeSheet(true);
            return;
        case ProToolsCommand::batchRename:
            WindowCommands::openBatchRenamer(*vm);
            return;
        case ProToolsCommand::batch:
            vm->setShowBatchSheet(true);
            return;
        // The comparison is exact, so the speed must come back just as the entry's speedSeconds
        // gave it, without rounding.
        case ProToolsCommand::slideshowSpeed:
            // Only the menu's own speeds; anything else (NaN, a stale value from QML) is refused.
            for (double speed : kSlideshowSpeeds)
                if (speed == speedSeconds) vm->setSlideshowIntervalSeconds(speed);
            return;
        case ProToolsCommand::shuffle:
            vm->setSlideshowShuffle(!vm->slideshowShuffle());
            return;
        case ProToolsCommand::print:
            vm->printCurrentImage();
            return;
    }
}

void ToolbarController::chooseLanguage(int index) {
    const QList<LanguageMenuPresenter::LanguageEntry> entries = languageMenu(*vm_);
    // Also covers an empty list, where every index is out of range.
    if (index < 0 || index >= entries.size()) return;
    // Refers into the local list, not languages_, so it stays valid while the writes below set off
    // signals.
    const LanguageMenuPresenter::LanguageEntry& entry = entries[index];
    // The preference is stored first, so whatever follows the language change reads the new choice.
    if (entry.isSystemEntry)
        AppLanguage::setFollowSystem();
    else
        AppLanguage::setCurrent(entry.language);
    // Two writes, one choice: the menu hears of it once.
    choosingLanguage_ = true;
    vm_->setIsFollowingSystemLanguage(entry.isSystemEntry);
    // The flag holds back only refreshLanguages; the row and the pro tools menu still follow
    // languageChanged at once.
    vm_->setLanguage(entry.language);
    choosingLanguage_ = false;
    // Makes up for the refreshes skipped above, and stays silent if the menu came out the same.
    refreshLanguages();
}
