/*
 * Builds the toolbar row and the pro tools menu as flat lists of plain values, worked out afresh
 * from the state on each call. toolbarItems assembles the row from three small builders, with a
 * shared start and end around either the full or the empty middle part. proToolsEntries does the
 * same for the menu, marking submenu entries and separators with flags instead of nesting them.
 * List order is the intended display order, and commands identify what an item does, since nothing
 * is executed here.
 */
#include "LensmereApp/Presenters/Toolbar/ToolbarPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QKeySequence>
#include <cmath>

namespace ToolbarPresenter {
namespace {

// The colour comes before the enabled flag, so a call that only sets enabled must also spell out
// the highlight and the colour.
ToolbarItem icon(ToolbarCommand command, const QString& symbol, const QString& tooltip, bool highlighted = false,
                 HighlightColour colour = HighlightColour::accent, bool enabled = true) {
    ToolbarItem item;
    item.kind = ToolbarKind::icon;
    item.command = command;
    item.symbol = symbol;
    item.text = tooltip;
    item.highlighted = highlighted;
    item.colour = colour;
    item.enabled = enabled;
    return item;
}

ToolbarItem label(ToolbarCommand command, const QString& symbol, const QString& title, bool highlighted = false,
                  bool enabled = true, bool prominent = false) {
    ToolbarItem item;
    item.kind = ToolbarKind::label;
    item.command = command;
    item.symbol = symbol;
    item.text = title;
    // A prominent label always counts as highlighted, whatever the caller passed for the
    // highlight.
    item.highlighted = highlighted || prominent;
    item.prominent = prominent;
    item.enabled = enabled;
    return item;
}

// For items that are not ordinary buttons: the command stays none and the text empty unless the
// caller fills them in afterwards.
ToolbarItem plain(ToolbarKind kind, double minimumLength = 0) {
    ToolbarItem item;
    item.kind = kind;
    item.minimumLength = minimumLength;
    return item;
}

}  // namespace

QList<ToolbarItem> toolbarItems(const ToolbarState& s, AppLanguage l) {
    // Moving between photos needs at least two. With fewer, previous, next, side by side and
    // slideshow stay in the full row but disabled, so the other buttons keep their places.
    const bool browsable = s.folderImageCount >= 2;
    // Native text follows the platform's way of writing shortcuts. It only feeds the tooltip; the
    // shortcut itself is not registered here, so the two must be kept in step.
    const QString captureKeys = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A).toString(QKeySequence::NativeText);
    QList<ToolbarItem> items;
    // The full form's length: 3 shared items, 22 of its own and 2 at the end. The empty form has
    // 7. This only sets capacity, so a different count costs at most some memory or a
    // reallocation.
    items.reserve(27);
    items << plain(ToolbarKind::brand)
          << label(ToolbarCommand::open, QStringLiteral("folder.badge.plus"), S::openPhotoOrFolder(l))
          << icon(ToolbarCommand::capture, QStringLiteral("camera.viewfinder"),
                  S::captureScreen(l) + QStringLiteral(" (") + captureKeys + QLatin1Char(')'));
    if (isFullForm(s)) {
        // Enabled states come from different flags: the browsing buttons use the folder count,
        // compare and save the unsaved edits, undo and redo their own flags, and favourite the
        // presence of an image. A folder list without an image therefore shows this form with
        // favourite disabled.
        items << plain(ToolbarKind::divider)
              << icon(ToolbarCommand::previous, QStringLiteral("chevron.left"), S::previousPhoto(l), false,
                      HighlightColour::accent, browsable)
              << icon(ToolbarCommand::next, QStringLiteral("chevron.right"), S::nextPhoto(l), false,
                      HighlightColour::accent, browsable)
              << icon(ToolbarCommand::grid, QStringLiteral("square.grid.2x2"), S::gridView(l), s.gridMode)
              << icon(ToolbarCommand::sideBySide, QStringLiteral("rectangle.split.2x1"), S::sideBySide(l),
                      s.sideBySideMode, HighlightColour::accent, browsable)
              << icon(ToolbarCommand::slideshow,
                      s.slideshowRunning ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), S::slideshow(l),
                      s.slideshowRunning, HighlightColour::green, browsable)
              << plain(ToolbarKind::divider)
              << icon(ToolbarCommand::rotateRight, QStringLiteral("rotate.right"), S::rotateRight(l))
              << label(ToolbarCommand::crop, QStringLiteral("crop"), S::cropMode(l), s.cropMode)
              << label(ToolbarCommand::compare, QStringLiteral("square.lefthalf.filled"), S::compareSplit(l),
                       s.compareMode, s.hasUnsavedEdits)
              << icon(ToolbarCommand::undo, QStringLiteral("arrow.uturn.backward"), S::undo(l), false,
                      HighlightColour::accent, s.canUndo)
              << icon(ToolbarCommand::redo, QStringLiteral("arrow.uturn.forward"), S::redo(l), false,
                      HighlightColour::accent, s.canRedo)
              << icon(ToolbarCommand::favorite,
                      s.currentIsFavorite ? QStringLiteral("heart.fill") : QStringLiteral("heart"),
                      S::favoriteToggle(l), s.currentIsFavorite, HighlightColour::red, s.hasImage)
              << plain(ToolbarKind::spacer, 8) << plain(ToolbarKind::proToolsMenu)
              << icon(ToolbarCommand::pin, s.pinnedOnTop ? QStringLiteral("pin.fill") : QStringLiteral("pin"),
                      S::pinOnTop(l), s.pinnedOnTop, HighlightColour::orange)
              << label(ToolbarCommand::copy, QStringLiteral("doc.on.doc"), S::copyImage(l))
              << label(ToolbarCommand::save, QStringLiteral("square.and.arrow.down"), S::saveOverwrite(l), false,
                       s.hasUnsavedEdits)
              << label(ToolbarCommand::exportImage, QStringLiteral("square.and.arrow.up"), S::exportAs(l), false, true,
                       true)
              << plain(ToolbarKind::divider)
              << icon(ToolbarCommand::toggleFilmstrip, QStringLiteral("rectangle.bottomthird.inset.filled"),
                      S::filmstrip(l), s.showFilmstrip)
              << icon(ToolbarCommand::toggleInspector, QStringLiteral("sidebar.right"), S::inspector(l),
                      s.showInspector);
    } else {
        // Built apart from the chain because plain sets neither command nor text, and this item
        // needs both.
        ToolbarItem maker = plain(ToolbarKind::makerLink);
        maker.command = ToolbarCommand::makerLink;
        maker.text = S::byMaker(l);
        items << plain(ToolbarKind::spacer) << maker;
    }
    items << icon(ToolbarCommand::feedback, QStringLiteral("bubble.left.and.exclamationmark.bubble.right"),
                  S::feedbackButtonHelp(l))
          << plain(ToolbarKind::languageMenu);
    return items;
}

CompareToggle toggledCompare(bool compareMode, bool cropMode, bool eyedropperActive) {
    const bool on = !compareMode;
    // Turning compare off passes the other two through unchanged and does not bring back what
    // turning it on cleared: crop on, compare off becomes compare on, crop off, and a second
    // toggle leaves both off.
    return {on, on ? false : cropMode, on ? false : eyedropperActive};
}

QString favoriteToast(bool nowFavorite, AppLanguage l) {
    return nowFavorite ? S::addedToFavorites(l) : S::removedFromFavorites(l);
}

QString slideshowSpeedTitle(double speedSeconds, double interval) {
    // The tolerance spares an exact comparison of doubles: 5.05 ticks the 5.0 entry, while 4 ticks
    // none. The listed speeds lie at least 1.5 apart, so no two can be ticked together.
    const bool current = std::fabs(interval - speedSeconds) < 0.1;
    return QString::number(speedSeconds, 'f', 1) + QLatin1Char('s') + (current ? QStringLiteral(" ✓") : QString());
}

QList<ProToolsEntry> proToolsEntries(int count, bool hasImage, double interval, bool shuffle, AppLanguage l) {
    // Duplicates, creative tools and batch rename stay listed when the folder holds too few images
    // and are only disabled.
    QList<ProToolsEntry> entries{
        {ProToolsCommand::analyzeFocus, S::analyzeFocusNow(l), QStringLiteral("scope")},
        {ProToolsCommand::duplicates, S::duplicateFinderTitle(l),
         QStringLiteral("square.on.square.intersection.dashed"), count >= 2},
        {ProToolsCommand::creative, S::creativeToolsTitle(l), QStringLiteral("rectangle.grid.3x2"), count > 0},
        {ProToolsCommand::batchRename, S::batchRenameTitle(l), QStringLiteral("textformat.abc.dottedunderline"),
         count > 0},
    };
    // Batch is left out altogether below two images, so later entries shift by one: 11 entries
    // without it, 12 with it. Find an entry by its command, not by its position.
    if (count >= 2) entries.append({ProToolsCommand::batch, S::batchTitle(l), QStringLiteral("square.stack.3d.up")});
    bool first = true;
    for (double speed : kSlideshowSpeeds) {
        // All the speed entries share one command, so speedSeconds is what tells them apart when
        // one is chosen.
        ProToolsEntry entry{ProToolsCommand::slideshowSpeed, slideshowSpeedTitle(speed, interval), {}};
        // Only the first speed gets a separator, which sets the group off from the tools before
        // it.
        entry.separatorBefore = first;
        entry.inSpeedSubmenu = true;
        entry.speedSeconds = speed;
        entries.append(entry);
        first = false;
    }
    ProToolsEntry shuffleEntry{ProToolsCommand::shuffle, shuffle ? S::shuffleOn(l) : S::shuffleOff(l), {}};
    // This separator lies inside the submenu, between the last speed and shuffle.
    shuffleEntry.separatorBefore = true;
    shuffleEntry.inSpeedSubmenu = true;
    entries.append(shuffleEntry);
    // Print leaves the submenu flag at false, so it belongs to the main menu again although it
    // follows submenu entries in the list.
    entries.append({ProToolsCommand::print, S::printImage(l), QStringLiteral("printer"), hasImage});
    return entries;
}

QString slideshowSpeedMenuTitle(AppLanguage l) {
    return S::slideshowSpeed(l);
}

}  // namespace ToolbarPresenter
