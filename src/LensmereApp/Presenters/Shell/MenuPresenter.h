#pragma once
// The window's menu bar as data: the File, Edit, Navigate and Help blocks with their titles in the interface
// language, their shortcuts (Ctrl where the design says ⌘, Alt for ⌥) and whether each item is enabled, computed
// from the view model's state each time the menus are shown. QML draws the list and calls the command back.
//
// Also the small rules behind some items: the text-field rule of Undo, Redo, Copy and Paste, the quarter-turn
// arithmetic of the rotations and the feedback page's address. Pure functions; safe from any thread.
#include "KestKit/UI/FocusState.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QUrl>

namespace MenuPresenter {

enum class MenuCommand {
    open,
    capture,
    save,
    exportImage,
    batch,
    creative,
    batchRename,
    duplicates,
    print,
    moveToTrash,
    undo,
    redo,
    copy,
    paste,
    copyEdits,
    pasteEdits,
    previous,
    next,
    grid,
    sideBySide,
    slideshow,
    fit,
    actualSize,
    zoomIn,
    zoomOut,
    rotateRight,
    rotateLeft,
    feedback,
    makerHomePage,
};

struct MenuState {
    bool hasImage = false;
    bool hasUnsavedEdits = false;
    bool canUndo = false;
    bool canRedo = false;
    bool hasCopiedAdjustments = false;
    int folderImageCount = 0;
    // One of the work sheets is open over the window: it owns the keyboard, so every command of the window
    // behind waits (the sheet's focused field still handles its own clipboard and undo keys).
    bool sheetOpen = false;

    bool operator==(const MenuState&) const = default;
};

struct MenuItem {
    MenuCommand command;
    QString title;
    QKeySequence shortcut;  // empty when the item has none
    bool enabled = true;
    bool separatorBefore = false;
};

struct Menu {
    QString title;
    QList<MenuItem> items;
};

// The four blocks in menu-bar order: File, Edit, Navigate, Help.
QList<Menu> menus(const MenuState& state, AppLanguage language);

// The arrow items show their keys but leave them to the window's key handling, which knows when a text field or
// the grid owns them; every other shortcut is the menu's own.
bool shortcutHandledByKeyRouting(MenuCommand command);

enum class ClipboardTarget { textField, image };
// The focused text item as the edit commands see it.
using TextFocus = FocusState::TextFocus;
// Where Undo, Redo, Copy and Paste act. An editable field keeps all four for its own text. A read-only one (an
// info value, recognised text) takes no typing, so Undo, Redo and Paste go to the image, and Copy takes its text
// only while some of it is selected: a click that merely focused it must not take Copy from the image. Every
// other command acts on the image.
ClipboardTarget clipboardTarget(MenuCommand command, const TextFocus& focus);

// Quarter turns after one rotation (the remainder keeps the sign of the dividend, as stored values are 0…3).
int rotatedQuarterTurns(int quarterTurns, bool clockwise);

// The maker's web site, the base of the feedback page and the home page.
inline constexpr const char* kMakerWebsite = "https://kestrolyn.com";
inline constexpr const char* kMakerDomain = "kestrolyn.com";
// The application version written into feedback links when none is known.
inline constexpr const char* kFallbackVersion = "1.0.0";

// The feedback page for a language: "/tr/geri-bildirim" in Turkish, else "/<code>/feedback", with the query items
// app, version, os, source in that order, appended to the base's own path. An empty version counts as unknown.
// A base that is not a valid https address gives an empty URL (nothing is opened).
QUrl feedbackUrl(const QString& websiteBase, const QString& languageCode, const QString& version,
                 const QString& systemText);

// "Debian GNU/Linux 12 (bookworm)" and the like: the running system as it names itself.
QString runningSystemText();

}  // namespace MenuPresenter
