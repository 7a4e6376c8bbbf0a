/*
 * Stands between the main window and the editor's view model: it tells which parts of the window
 * show, builds the menus, shortcuts and texts, carries out commands and works out window sizes.
 * The layout and the enabled flags are cached as lists; view-model signals cause them to be worked
 * out again, and the view is told only when a list differs. Numbered commands, the toolbar's
 * included, run through trigger(), which checks the enabled rule afresh. setEngine() hands over
 * the QML engine, whose language then follows the view model's.
 */
#include "LensmereApp/Views/Shell/ShellController.h"

#include "LensmereApp/Views/Shell/WindowPalette.h"

#include "KestKit/UI/FocusState.h"
#include "KestKit/UI/KestDesktopSettings.h"
#include "KestKit/UI/KestUnifiedTitlebar.h"
#include "LensmereApp/Presenters/Shell/MenuPresenter.h"
#include "LensmereApp/Presenters/Shell/WorkspacePresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Common/WindowCommands.h"
#include "LensmereApp/Views/Toolbar/ToolbarController.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QMimeData>
#include <QQmlEngine>
#include <QScreen>
#include <QWindow>

using MenuPresenter::MenuCommand;

namespace {

// The window's minimum before the screen has its say.
constexpr double kPreferredMinimumWidth = 1080;
constexpr double kPreferredMinimumHeight = 680;
// A preference only: defaultSizeFor() cuts it down to a smaller screen.
constexpr double kDefaultWidth = 1280;
constexpr double kDefaultHeight = 820;

WorkspacePresenter::WorkspaceState workspaceState(const EditorViewModel& vm) {
    // The view mode crosses over by its number, so the view model's enum and the presenter's must
    // give the same modes the same values.
    return WorkspacePresenter::WorkspaceState{vm.hasImage(), int(vm.folderImages().size()),
                                              WorkspacePresenter::WorkspaceViewMode(int(vm.viewMode())),
                                              vm.showInspector(), vm.showFilmstrip()};
}

MenuPresenter::MenuState menuState(const EditorViewModel& vm) {
    // All sheets fold into one flag. A new sheet has to be added here and its change signal to the
    // constructor's list, or opening it would not refresh the enabled commands.
    const bool sheetOpen = vm.showExportSheet() || vm.showBatchSheet() || vm.showDuplicatesSheet() ||
                           vm.showCreativeSheet() || vm.showBatchRenameSheet();
    return MenuPresenter::MenuState{vm.hasImage(),
                                    vm.hasUnsavedEdits(),
                                    vm.canUndo(),
                                    vm.canRedo(),
                                    vm.copiedAdjustments().has_value(),
                                    int(vm.folderImages().size()),
                                    sheetOpen};
}

}  // namespace

// The view model must not be null: it is connected to and read right here, and the later methods
// use it without a test.
ShellController::ShellController(EditorViewModel* viewModel, LinkOpener openLink, QObject* parent)
    : QObject(parent), vm_(viewModel), openLink_(std::move(openLink)) {
    // A caller that passes its own function receives the addresses instead of the desktop.
    if (!openLink_) openLink_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    using VM = EditorViewModel;
    // An image change touches many of these; the view hears only what actually changed.
    for (auto signal : {&VM::renderedDisplayImageChanged, &VM::folderImagesChanged, &VM::viewModeChanged,
                        &VM::showInspectorChanged, &VM::showFilmstripChanged})
        connect(vm_, signal, this, &ShellController::refreshWorkspace);
    // The message and its error mark share one signal, so the view reads both again when either
    // changes.
    connect(vm_, &VM::toastMessageChanged, this, &ShellController::toastChanged);
    connect(vm_, &VM::toastIsErrorChanged, this, &ShellController::toastChanged);
    // These signals cover what menuState() and so the enabled flags are made from.
    // hasUnsavedEdits() has no signal of its own in the list; the edit signals, such as
    // adjustmentsChanged and annotationsChanged, stand in for it. Many may fire for one change,
    // which is why the slot compares before it rebuilds.
    for (auto signal :
         {&VM::renderedDisplayImageChanged, &VM::canUndoChanged, &VM::canRedoChanged, &VM::copiedAdjustmentsChanged,
          &VM::folderImagesChanged, &VM::adjustmentsChanged, &VM::annotationsChanged, &VM::bgSettingsChanged,
          &VM::documentInfoChanged, &VM::showExportSheetChanged, &VM::showBatchSheetChanged,
          &VM::showDuplicatesSheetChanged, &VM::showCreativeSheetChanged, &VM::showBatchRenameSheetChanged})
        connect(vm_, signal, this, &ShellController::refreshEnabledCommands);
    connect(vm_, &VM::languageChanged, this, &ShellController::followLanguage);
    // Both caches start from the present state, so a later refresh compares against real values
    // and stays silent if nothing moved.
    workspace_ = currentWorkspace();
    enabled_ = currentEnabledCommands();
    // The buttons get the same enabled check as the menus by going through trigger(). The toolbar
    // is a child of this object and is deleted with it, so the captured pointer does not outlive
    // its target in normal use.
    toolbar_ = new ToolbarController(
        vm_, [this](int command) { trigger(command); }, this);
}

// The four answers travel in one list so that a single comparison in refreshWorkspace() tells
// whether the layout moved.
QVariantList ShellController::currentWorkspace() const {
    return {showsWorkArea(), filmstripShown(), inspectorShown(), centreView()};
}

void ShellController::refreshWorkspace() {
    QVariantList now = currentWorkspace();
    if (now == workspace_) return;
    workspace_ = std::move(now);
    Q_EMIT workspaceChanged();
}

// Works in two gates. The first compares the inputs and avoids building all the menus: a further
// adjustment to an image that already has unsaved edits and can be undone usually leaves them
// equal. The second compares the flags, since different inputs can give the same ones; going from
// 200 to 201 images changes the inputs but need not change a flag. The language is an input
// because the menus are built with it.
void ShellController::refreshEnabledCommands() {
    const std::pair<MenuPresenter::MenuState, AppLanguage> inputs(menuState(*vm_), vm_->language());
    if (enabledMadeFrom_ == inputs) return;
    enabledMadeFrom_ = inputs;
    QVariantList now = currentEnabledCommands();
    if (now == enabled_) return;
    enabled_ = std::move(now);
    Q_EMIT enabledCommandsChanged();
}

// The engine arrives after construction, so the language is applied again here to reach it. The
// constructor does not call followLanguage() itself, so without this step the default locale would
// wait for the first language change.
void ShellController::setEngine(QQmlEngine* engine) {
    engine_ = engine;
    followLanguage();
}

void ShellController::followLanguage() {
    // Dates, numbers and the engine's qsTr follow the interface language at once.
    const QString code = localeName();
    // The locale and the engine come before the signal, because menusChanged makes its listeners
    // read again at once and they should find the new language in place. setDefault() affects only
    // default QLocale objects made afterwards.
    QLocale::setDefault(QLocale(code));
    if (engine_) engine_->setUiLanguage(code);
    Q_EMIT menusChanged();
    refreshEnabledCommands();
}

bool ShellController::showsWorkArea() const {
    return WorkspacePresenter::showsWorkArea(workspaceState(*vm_));
}
bool ShellController::filmstripShown() const {
    return WorkspacePresenter::filmstripShown(workspaceState(*vm_));
}
bool ShellController::inspectorShown() const {
    return WorkspacePresenter::inspectorShown(workspaceState(*vm_));
}
int ShellController::centreView() const {
    return int(WorkspacePresenter::centreView(WorkspacePresenter::WorkspaceViewMode(int(vm_->viewMode()))));
}
int ShellController::inspectorWidth() const {
    return WorkspacePresenter::kInspectorPanelWidth;
}
int ShellController::toastTopSpace() const {
    return WorkspacePresenter::kToastTopSpace;
}

// The presence of a message decides, not its text: one that is set but empty still counts as
// shown.
bool ShellController::toastShown() const {
    return vm_->toastMessage().has_value();
}
QString ShellController::toastText() const {
    return vm_->toastMessage().value_or(QString());
}
bool ShellController::toastIsError() const {
    return vm_->toastIsError();
}

// Rows carry no enabled flag. Those are kept in the list from currentEnabledCommands(), indexed by
// command number, so a change of state need not rebuild the menus.
QVariantList ShellController::menus() const {
    QVariantList out;
    // An item with separatorBefore yields two rows, the separator first. The separator's command
    // is -1, a number that trigger() turns away.
    for (const MenuPresenter::Menu& menu : MenuPresenter::menus(menuState(*vm_), vm_->language())) {
        QVariantList items;
        for (const MenuPresenter::MenuItem& item : menu.items) {
            // The arrows show their keys but belong to the window's key handling (text fields, the grid).
            if (item.separatorBefore)
                items << QVariantMap{{QStringLiteral("command"), -1}, {QStringLiteral("separator"), true}};
            // Such an item gets an empty shortcut to bind but keeps shortcutText to show.
            // PortableText is the same on all platforms, like "Ctrl+S", while NativeText follows
            // the system and reads "⌘S" on macOS.
            const bool ownShortcut = !MenuPresenter::shortcutHandledByKeyRouting(item.command);
            items << QVariantMap{
                {QStringLiteral("command"), int(item.command)},
                {QStringLiteral("title"), item.title},
                {QStringLiteral("shortcut"),
                 ownShortcut ? item.shortcut.toString(QKeySequence::PortableText) : QString()},
                {QStringLiteral("shortcutText"), item.shortcut.toString(QKeySequence::NativeText)},
                {QStringLiteral("separator"), false},
            };
        }
        out << QVariantMap{{QStringLiteral("title"), menu.title}, {QStringLiteral("items"), items}};
    }
    return out;
}

QVariantList ShellController::shortcuts() const {
    // The keys do not depend on the state or the language, so any state gives them.
    QVariantList out;
    // The key-routing test is the same as in menus(), so both lists agree on which keys are bound;
    // items without a key are left out.
    for (const MenuPresenter::Menu& menu : MenuPresenter::menus(MenuPresenter::MenuState{}, AppLanguage::en))
        for (const MenuPresenter::MenuItem& item : menu.items)
            if (!item.shortcut.isEmpty() && !MenuPresenter::shortcutHandledByKeyRouting(item.command))
                out << QVariantMap{{QStringLiteral("command"), int(item.command)},
                                   {QStringLiteral("sequence"), item.shortcut.toString(QKeySequence::PortableText)}};
    return out;
}

// Gives one flag per command, found by the command's number. Commands that appear in no menu keep
// the initial true.
QVariantList ShellController::currentEnabledCommands() const {
    QVariantList out;
    // makerHomePage has to stay the enum's last value: if it were 26, the list would hold 27
    // flags, 0 to 26. A command added after it would fall outside this list and be refused by
    // trigger().
    const int count = int(MenuCommand::makerHomePage) + 1;
    for (int i = 0; i < count; ++i)
        out << true;
    for (const MenuPresenter::Menu& menu : MenuPresenter::menus(menuState(*vm_), vm_->language()))
        for (const MenuPresenter::MenuItem& item : menu.items)
            out[int(item.command)] = item.enabled;
    return out;
}

QVariantMap ShellController::texts() const {
    const AppLanguage language = vm_->language();
    // The title is a fixed name; the other entries follow the interface language.
    return {
        {QStringLiteral("title"), QStringLiteral("Lensmere")},
        {QStringLiteral("subtitle"), S::appSubtitle(language)},
        {QStringLiteral("dropHint"), S::dropHint(language)},
        {QStringLiteral("formatsHint"), S::dropFormatsHint(language)},
        {QStringLiteral("open"), S::openPhotoOrFolder(language)},
        {QStringLiteral("paste"), S::pasteFromClipboard(language)},
        {QStringLiteral("capture"), S::captureScreen(language)},
        {QStringLiteral("close"), S::close(language)},
        {QStringLiteral("discardTitle"), S::discardUnsavedEdits(language)},
        {QStringLiteral("discard"), S::discard(language)},
        {QStringLiteral("cancel"), S::cancel(language)},
    };
}

QVariantMap ShellController::palette() const {
    return WindowPalette::colours(WindowPalette::dark());
}
QString ShellController::windowTitle() const {
    return QStringLiteral("Lensmere — by Kestrolyn");
}
// The same code names the locale, the engine's language and the language sent with feedback.
QString ShellController::localeName() const {
    return vm_->language().rawValue();
}

void ShellController::trigger(int command) {
    // The range is checked before the cast, so a separator's -1 or a number past the last command
    // ends here.
    if (command < 0 || command > int(MenuCommand::makerHomePage)) return;
    const auto which = MenuCommand(command);
    // A shortcut reaches here even while the item is greyed out in a closed menu; the rule is the same.
    if (!currentEnabledCommands().value(command).toBool()) return;
    // The focused item is fetched once, so the focus that is judged and the item that gets the
    // call are the same.
    QObject* textItem = FocusState::focusedTextItem();
    const MenuPresenter::TextFocus focus = FocusState::textFocusOf(textItem);
    // Returns true when the text item has taken the command, and false when it is left to the
    // image. Both the command and the kind of focus decide. The method is called by name because
    // the item is known here only as a QObject; Qt Quick's text items offer undo, redo, copy and
    // paste this way.
    const auto toTextItem = [&](const char* method) {
        if (MenuPresenter::clipboardTarget(which, focus) != MenuPresenter::ClipboardTarget::textField) return false;
        QMetaObject::invokeMethod(textItem, method);
        return true;
    };
    EditorViewModel* vm = vm_;
    // Without a default case, compilers that check enum switches can point out a command that was
    // added but not handled.
    switch (which) {
        case MenuCommand::open:
            vm->promptOpenFileOrFolder();
            return;
        case MenuCommand::capture:
            vm->captureInteractiveScreenshot();
            return;
        case MenuCommand::save:
            vm->saveInPlace();
            return;
        case MenuCommand::exportImage:
            vm->presentExportSheet();
            return;
        case MenuCommand::batch:
            // Opening a sheet only sets a flag on the view model; its change signal comes back to
            // refreshEnabledCommands() through the constructor's connections.
            vm->setShowBatchSheet(true);
            return;
        case MenuCommand::creative:
            vm->setShowCreativeSheet(true);
            return;
        case MenuCommand::batchRename:
            WindowCommands::openBatchRenamer(*vm);
            return;
        case MenuCommand::duplicates:
            vm->setShowDuplicatesSheet(true);
            return;
        case MenuCommand::print:
            vm->printCurrentImage();
            return;
        case MenuCommand::moveToTrash:
            vm->moveCurrentToTrash();
            return;
        // A focused text field keeps its own clipboard and undo; a read-only one only the copy of its selection.
        case MenuCommand::undo:
            if (!toTextItem("undo")) vm->undo();
            return;
        case MenuCommand::redo:
            if (!toTextItem("redo")) vm->redo();
            return;
        case MenuCommand::copy:
            if (!toTextItem("copy")) vm->copyCurrentImageToClipboard();
            return;
        case MenuCommand::paste:
            if (!toTextItem("paste")) vm->pasteImageFromClipboard();
            return;
        case MenuCommand::copyEdits:
            vm->copyCurrentEdits();
            return;
        case MenuCommand::pasteEdits:
            vm->pasteCopiedEdits();
            return;
        case MenuCommand::previous:
            vm->navigatePrevious();
            return;
        case MenuCommand::next:
            vm->navigateNext();
            return;
        case MenuCommand::grid:
            vm->toggleGridView();
            return;
        case MenuCommand::sideBySide:
            vm->toggleSideBySideCompare();
            return;
        case MenuCommand::slideshow:
            vm->toggleSlideshow();
            return;
        case MenuCommand::fit:
            vm->zoomFit();
            return;
        case MenuCommand::actualSize:
            vm->toggleActualSize();
            return;
        case MenuCommand::zoomIn:
            vm->zoomIn(1.25);
            return;
        case MenuCommand::zoomOut:
            vm->zoomOut(1.25);
            return;
        case MenuCommand::rotateRight:
            WindowCommands::rotateQuarterTurn(*vm, true);
            return;
        case MenuCommand::rotateLeft:
            WindowCommands::rotateQuarterTurn(*vm, false);
            return;
        case MenuCommand::feedback: {
            // The address is made from the website, the language, the program's version and a text
            // about the running system; an invalid or empty result opens nothing.
            const QUrl url =
                MenuPresenter::feedbackUrl(QString::fromLatin1(MenuPresenter::kMakerWebsite), vm->language().rawValue(),
                                           QCoreApplication::applicationVersion(), MenuPresenter::runningSystemText());
            if (url.isValid() && !url.isEmpty()) openLink_(url);
            return;
        }
        case MenuCommand::makerHomePage: {
            const QUrl url(QString::fromLatin1(MenuPresenter::kMakerWebsite));
            if (url.isValid()) openLink_(url);
            return;
        }
    }
}

// This call and the two after it go straight to the view model, without trigger()'s enabled check.
void ShellController::openFileOrFolder() {
    vm_->promptOpenFileOrFolder();
}
// Unlike the paste command, this does not look at the text focus, so it always asks for an image
// paste.
void ShellController::pasteImage() {
    vm_->pasteImageFromClipboard();
}
void ShellController::captureScreen() {
    vm_->captureInteractiveScreenshot();
}

// On a free area of 1000×600 the result is at most 1000×600, although the preferred minimum is
// 1080×680. An empty rectangle means that the screen is unknown; the cap is then skipped, since
// bounding by zero would leave no minimum at all.
QSizeF ShellController::minimumSizeFor(const QRectF& availableGeometry) const {
    const QSizeF resolved = KestDesktopWindowSizing::resolveMinimumSize(
        kPreferredMinimumWidth, kPreferredMinimumHeight, availableGeometry.width(), availableGeometry.height());
    // Capped by the screen, so the header and the window buttons stay on it.
    if (availableGeometry.width() <= 0 || availableGeometry.height() <= 0) return resolved;
    return resolved.boundedTo(availableGeometry.size());
}

// No window, or a window without a screen, passes an empty rectangle, which minimumSizeFor() takes
// as an unknown screen.
QSizeF ShellController::minimumSizeForWindow(QWindow* window) const {
    const QScreen* screen = window ? window->screen() : nullptr;
    return minimumSizeFor(screen ? QRectF(screen->availableGeometry()) : QRectF());
}

QSizeF ShellController::defaultSizeFor(const QRectF& availableGeometry) const {
    const QSizeF preferred(kDefaultWidth, kDefaultHeight);
    if (availableGeometry.width() <= 0 || availableGeometry.height() <= 0) return preferred;
    // Shrinks to the screen first and then grows to the minimum. As that minimum is itself capped
    // by the screen, the result still fits: with 1200×700 free, 1280×820 becomes 1200×700, and a
    // minimum of at most 1200×700 cannot enlarge it.
    return preferred.boundedTo(availableGeometry.size()).expandedTo(minimumSizeFor(availableGeometry));
}

QSizeF ShellController::defaultSizeForWindow(QWindow* window) const {
    const QScreen* screen = window ? window->screen() : nullptr;
    return defaultSizeFor(screen ? QRectF(screen->availableGeometry()) : QRectF());
}

void ShellController::titlebarDoubleClicked(QWindow* window) const {
    if (!window) return;
    switch (kestTitlebarDoubleClick(KestDesktopSettings::titlebarDoubleClickAction().value_or(QString()))) {
        case KestTitlebarDoubleClick::toggleMaximize:
            // Only a maximized window goes back to normal; any other state, full screen included,
            // becomes maximized.
            if (window->visibility() == QWindow::Maximized)
                window->showNormal();
            else
                window->showMaximized();
            return;
        case KestTitlebarDoubleClick::minimize:
            window->showMinimized();
            return;
        case KestTitlebarDoubleClick::none:
            return;
    }
}

// Wider than the flag behind the menus: menuState() looks at hasUnsavedEdits() alone, so this can
// be true while that one is false.
bool ShellController::hasUnsavedSessionEdits() const {
    return vm_->hasUnsavedEdits() || vm_->hasKeptUnsavedEdits();
}

// All dropped files go over in one openURLs() call, as local paths. A drop that yields no files
// opens nothing but still returns true, so the caller gets the same answer either way.
bool ShellController::openDrop(const QMimeData& mime) {
    QStringList paths;
    for (const QUrl& url : WorkspacePresenter::droppedFiles(mime))
        paths << url.toLocalFile();
    if (!paths.isEmpty()) vm_->openURLs(paths);
    return true;
}
