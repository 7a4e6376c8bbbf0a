#pragma once
// The top studio toolbar and its pro tools menu as data: which items the row holds (the empty form without a
// folder, the full form otherwise), each item's symbol, title or tooltip, highlight, highlight colour and enabled
// state, and the menu's entries with the slideshow speeds. QML draws the list through the two button looks
// below and calls the item's command back on the view model. Pure functions; cheap enough to run on every edit.
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QList>
#include <QString>

namespace ToolbarPresenter {

enum class ToolbarKind { brand, label, icon, divider, spacer, proToolsMenu, makerLink, languageMenu };
enum class HighlightColour { accent, green, red, orange };

enum class ToolbarCommand {
    none,
    open,
    capture,
    previous,
    next,
    grid,
    sideBySide,
    slideshow,
    rotateRight,
    crop,
    compare,
    undo,
    redo,
    favorite,
    pin,
    copy,
    save,
    exportImage,
    toggleFilmstrip,
    toggleInspector,
    makerLink,
    feedback,
};

struct ToolbarState {
    bool hasImage = false;
    int folderImageCount = 0;
    bool gridMode = false;
    bool sideBySideMode = false;
    bool slideshowRunning = false;
    bool cropMode = false;
    bool compareMode = false;
    bool canUndo = false;
    bool canRedo = false;
    bool hasUnsavedEdits = false;
    bool currentIsFavorite = false;
    bool pinnedOnTop = false;
    bool showFilmstrip = true;
    bool showInspector = true;

    bool operator==(const ToolbarState&) const = default;
};

struct ToolbarItem {
    ToolbarKind kind = ToolbarKind::icon;
    ToolbarCommand command = ToolbarCommand::none;
    QString symbol;
    QString text;  // the label button's title, or the icon button's tooltip
    bool highlighted = false;
    bool prominent = false;
    HighlightColour colour = HighlightColour::accent;
    bool enabled = true;
    double minimumLength = 0;  // spacers
};

// Both button looks: 28 high, corner radius 7, drawn at this opacity when disabled.
inline constexpr double kButtonHeight = 28;
inline constexpr double kButtonCornerRadius = 7;
inline constexpr double kDisabledOpacity = 0.38;
inline constexpr double kItemSpacing = 5;
// The brand mark is larger (with the product name) while the window is empty.
inline constexpr double kBrandSizeFull = 21;
inline constexpr double kBrandSizeEmpty = 24;

// The full form shows as soon as there is an image or a folder list.
inline bool isFullForm(const ToolbarState& s) {
    return s.hasImage || s.folderImageCount > 0;
}

QList<ToolbarItem> toolbarItems(const ToolbarState& state, AppLanguage language);

// What the compare toggle leaves: compare inverted; turning it on also turns crop mode and the eyedropper off.
struct CompareToggle {
    bool compareMode;
    bool cropMode;
    bool eyedropperActive;
};
CompareToggle toggledCompare(bool compareMode, bool cropMode, bool eyedropperActive);

// The favourite toggle's toast.
QString favoriteToast(bool nowFavorite, AppLanguage language);

// The pro tools menu.
enum class ProToolsCommand { analyzeFocus, duplicates, creative, batchRename, batch, slideshowSpeed, shuffle, print };
struct ProToolsEntry {
    ProToolsCommand command;
    QString text;
    QString symbol;
    bool enabled = true;
    bool separatorBefore = false;
    bool inSpeedSubmenu = false;
    double speedSeconds = 0;  // for slideshowSpeed entries
};
inline constexpr double kSlideshowSpeeds[] = {1.5, 3, 5, 8, 12};
QList<ProToolsEntry> proToolsEntries(int folderImageCount, bool hasImage, double slideshowIntervalSeconds,
                                     bool slideshowShuffle, AppLanguage language);
QString slideshowSpeedMenuTitle(AppLanguage language);
// "8.0s ✓" when the interval is within 0.1 s of the speed, else "8.0s"; always in the C locale.
QString slideshowSpeedTitle(double speedSeconds, double slideshowIntervalSeconds);

}  // namespace ToolbarPresenter
