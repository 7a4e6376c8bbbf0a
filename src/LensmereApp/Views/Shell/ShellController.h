#pragma once
// The window's side of the view model for QML, apart from the stage: what the workspace shows (welcome state or
// work area, filmstrip, inspector, centre view), the menu bar's blocks and enabled states, the menu commands, the
// toast, the welcome texts and buttons, whole-window drops, the window's minimum size on its screen, the title
// bar's double click, the locale that follows the interface language, and the question asked when the last window
// closes over unsaved edits.
//
// Rules come from the shell presenters. Not on ViewModelRelay: main builds the one shell controller with the view
// model before the window exists and hands it to QML, so the view model is given once and never swapped. Links open
// through the function given (the desktop's browser in the program, a recorder in tests). Main thread only.
#include "LensmereApp/Presenters/Shell/MenuPresenter.h"
#include "LensmereApp/Views/Toolbar/ToolbarController.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class EditorViewModel;
class QMimeData;
class QQmlEngine;
class QWindow;

class ShellController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showsWorkArea READ showsWorkArea NOTIFY workspaceChanged)
    Q_PROPERTY(bool filmstripShown READ filmstripShown NOTIFY workspaceChanged)
    Q_PROPERTY(bool inspectorShown READ inspectorShown NOTIFY workspaceChanged)
    Q_PROPERTY(int centreView READ centreView NOTIFY workspaceChanged)  // 0 stage, 1 grid, 2 compare
    Q_PROPERTY(int inspectorWidth READ inspectorWidth CONSTANT)
    Q_PROPERTY(int toastTopSpace READ toastTopSpace CONSTANT)

    Q_PROPERTY(bool toastShown READ toastShown NOTIFY toastChanged)
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    Q_PROPERTY(bool toastIsError READ toastIsError NOTIFY toastChanged)

    // [{title, items: [{command, title, shortcut, shortcutText, separator}]}], a separator being an entry of its
    // own (command -1); rebuilt with the language.
    Q_PROPERTY(QVariantList menus READ menus NOTIFY menusChanged)
    // Enabled state by command number; follows the view model at once, so shortcuts obey it too. All false while
    // a work sheet is open: its keys then belong to the sheet.
    Q_PROPERTY(QVariantList enabledCommands READ enabledCommands NOTIFY enabledCommandsChanged)
    // The window's own menu keys, [{command, sequence}]: the same in every state and language, so the view makes
    // its shortcuts once and they live as long as the window (the arrows belong to the key handling).
    Q_PROPERTY(QVariantList shortcuts READ shortcuts CONSTANT)

    Q_PROPERTY(QVariantMap texts READ texts NOTIFY menusChanged)
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    // The window's one palette (WindowPalette), by the roles' QML names.
    Q_PROPERTY(QVariantMap palette READ palette CONSTANT)
    Q_PROPERTY(QString localeName READ localeName NOTIFY menusChanged)
    Q_PROPERTY(ToolbarController* toolbar READ toolbar CONSTANT)

public:
    using LinkOpener = std::function<bool(const QUrl&)>;
    explicit ShellController(EditorViewModel* viewModel, LinkOpener openLink = {}, QObject* parent = nullptr);

    // The engine whose UI language follows the interface language (none in tests of the rules alone).
    void setEngine(QQmlEngine* engine);

    bool showsWorkArea() const;
    bool filmstripShown() const;
    bool inspectorShown() const;
    int centreView() const;
    int inspectorWidth() const;
    int toastTopSpace() const;
    bool toastShown() const;
    QString toastText() const;
    bool toastIsError() const;
    QVariantList menus() const;
    QVariantList enabledCommands() const { return enabled_; }
    QVariantList shortcuts() const;
    QVariantMap texts() const;
    QString windowTitle() const;
    QVariantMap palette() const;
    QString localeName() const;

    // A menu command by its number; the text-field rule first for Copy, Paste, Undo and Redo (a read-only text
    // keeps only the copy of its selection).
    Q_INVOKABLE void trigger(int command);
    // The welcome buttons.
    Q_INVOKABLE void openFileOrFolder();
    Q_INVOKABLE void pasteImage();
    Q_INVOKABLE void captureScreen();

    // The window's minimum size on a screen of this available geometry: the preferred minimum where it fits,
    // never more than the screen offers.
    Q_INVOKABLE QSizeF minimumSizeFor(const QRectF& availableGeometry) const;
    // The same for the screen the window is on (the preferred minimum when it has none).
    Q_INVOKABLE QSizeF minimumSizeForWindow(QWindow* window) const;
    // The size the window first shows at on a screen of this available geometry: 1280 × 820 where it fits, never
    // more than the screen offers, never less than the minimum.
    Q_INVOKABLE QSizeF defaultSizeFor(const QRectF& availableGeometry) const;
    Q_INVOKABLE QSizeF defaultSizeForWindow(QWindow* window) const;
    // A double click on the title bar, as the desktop's setting says (maximise when unknown).
    Q_INVOKABLE void titlebarDoubleClicked(QWindow* window) const;

    // True when closing would lose edits of this session (the image in view or one kept from earlier).
    Q_INVOKABLE bool hasUnsavedSessionEdits() const;

    // One drop on the window: its local files, in their order, go to the opening operation in one call; anything
    // else is ignored. The drop counts as accepted in every case.
    bool openDrop(const QMimeData& mime);

    // The toolbar row, its pro tools menu and its language menu.
    ToolbarController* toolbar() const { return toolbar_; }

Q_SIGNALS:
    void workspaceChanged();
    void toastChanged();
    void menusChanged();
    void enabledCommandsChanged();

private:
    void followLanguage();
    // The workspace's and the commands' states as last announced; a view-model signal that leaves them as they
    // were announces nothing.
    QVariantList currentWorkspace() const;
    void refreshWorkspace();
    QVariantList currentEnabledCommands() const;
    void refreshEnabledCommands();

    EditorViewModel* vm_;
    LinkOpener openLink_;
    QQmlEngine* engine_ = nullptr;
    ToolbarController* toolbar_ = nullptr;
    QVariantList workspace_;
    QVariantList enabled_;
    // What `enabled_` was made from: an image change leaves it as it was, and making it builds every menu.
    std::optional<std::pair<MenuPresenter::MenuState, AppLanguage>> enabledMadeFrom_;
};
