/*
 * Computes the complete menu bar anew from a state snapshot and a language, then answers the
 * questions that arise when an item is chosen. menus sets titles, shortcuts and enabled flags item
 * by item, and an open sheet overrides those flags at the end. clipboardTarget decides whether an
 * edit command belongs to the focused text or to the image, and shortcutHandledByKeyRouting marks
 * the keys that the menu shows without owning. The rotation and feedback helpers are independent
 * of the menu list.
 */
#include "LensmereApp/Presenters/Shell/MenuPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QSysInfo>
#include <QUrlQuery>

namespace MenuPresenter {
namespace {

// Items start without a separator; afterSeparator adds it by wrapping the call, which keeps each
// list below readable as one expression.
MenuItem item(MenuCommand command, const QString& title, const QKeySequence& shortcut = {}, bool enabled = true) {
    return MenuItem{command, title, shortcut, enabled, false};
}

MenuItem afterSeparator(MenuItem entry) {
    entry.separatorBefore = true;
    return entry;
}

}  // namespace

QList<Menu> menus(const MenuState& s, AppLanguage l) {
    const bool anyImages = s.folderImageCount > 0;
    // Two images are the threshold for commands that compare, step through or process a set;
    // anyImages is enough for those that also make sense on a single file.
    const bool severalImages = s.folderImageCount >= 2;
    Menu file{
        S::fileTitle(l),
        {
            item(MenuCommand::open, S::openPhotoOrFolder(l), QKeySequence(Qt::CTRL | Qt::Key_O)),
            item(MenuCommand::capture, S::captureScreen(l), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)),
            afterSeparator(
                item(MenuCommand::save, S::saveOverwrite(l), QKeySequence(Qt::CTRL | Qt::Key_S), s.hasUnsavedEdits)),
            item(MenuCommand::exportImage, S::exportAs(l), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), s.hasImage),
            item(MenuCommand::batch, S::batchProcess(l), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), severalImages),
            item(MenuCommand::creative, S::creativeToolsTitle(l), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K),
                 anyImages),
            item(MenuCommand::batchRename, S::batchRenameTitle(l), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R),
                 anyImages),
            item(MenuCommand::duplicates, S::duplicateFinderTitle(l), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D),
                 severalImages),
            afterSeparator(item(MenuCommand::print, S::printImage(l), QKeySequence(Qt::CTRL | Qt::Key_P), s.hasImage)),
            // Ctrl+Delete, never Delete alone: a plain key must not send a photo to the Trash.
            afterSeparator(
                item(MenuCommand::moveToTrash, S::moveToTrash(l), QKeySequence(Qt::CTRL | Qt::Key_Delete), s.hasImage)),
        }};
    // Copy and Paste carry no condition, unlike their neighbours, because they can also serve a
    // focused text field, whose content this state does not describe. Undo and Redo follow only
    // the image's history flags.
    Menu edit{S::editMenu(l),
              {
                  item(MenuCommand::undo, S::undo(l), QKeySequence(Qt::CTRL | Qt::Key_Z), s.canUndo),
                  item(MenuCommand::redo, S::redo(l), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), s.canRedo),
                  afterSeparator(item(MenuCommand::copy, S::copyImage(l), QKeySequence(Qt::CTRL | Qt::Key_C))),
                  item(MenuCommand::paste, S::pasteFromClipboard(l), QKeySequence(Qt::CTRL | Qt::Key_V)),
                  afterSeparator(item(MenuCommand::copyEdits, S::copyEdits(l),
                                      QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), s.hasImage)),
                  item(MenuCommand::pasteEdits, S::pasteEdits(l), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V),
                       s.hasCopiedAdjustments),
              }};
    // Previous and Next show bare arrow keys, and shortcutHandledByKeyRouting must keep naming
    // both: if the menu claimed these keys too, they would no longer be left to text fields and
    // the grid. The grid, zoom and rotation items have no condition of their own, so only an open
    // sheet disables them.
    Menu navigate{
        S::navigateMenu(l),
        {
            item(MenuCommand::previous, S::previousPhoto(l), QKeySequence(Qt::Key_Left), severalImages),
            item(MenuCommand::next, S::nextPhoto(l), QKeySequence(Qt::Key_Right), severalImages),
            afterSeparator(item(MenuCommand::grid, S::gridView(l), QKeySequence(Qt::CTRL | Qt::Key_G))),
            item(MenuCommand::sideBySide, S::sideBySide(l), QKeySequence(Qt::CTRL | Qt::Key_2), severalImages),
            item(MenuCommand::slideshow, S::slideshow(l), {}, severalImages),
            afterSeparator(item(MenuCommand::fit, S::fitWindow(l), QKeySequence(Qt::CTRL | Qt::Key_0))),
            item(MenuCommand::actualSize, S::actualSize(l), QKeySequence(Qt::CTRL | Qt::Key_1)),
            item(MenuCommand::zoomIn, QStringLiteral("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_Plus)),
            item(MenuCommand::zoomOut, QStringLiteral("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus)),
            afterSeparator(item(MenuCommand::rotateRight, S::rotateRight(l), QKeySequence(Qt::CTRL | Qt::Key_R))),
            item(MenuCommand::rotateLeft, S::rotateLeft(l), QKeySequence(Qt::CTRL | Qt::Key_L)),
        }};
    Menu help{S::helpMenu(l),
              {
                  item(MenuCommand::feedback, S::sendFeedbackMenuItem(l)),
                  afterSeparator(item(MenuCommand::makerHomePage,
                                      QStringLiteral("Kestrolyn (%1)").arg(QLatin1String(kMakerDomain)))),
              }};
    // The list holds copies of the four menus, so the loop below has to change the entries in it;
    // changing file or edit after this point would have no effect on the result.
    QList<Menu> all{file, edit, navigate, help};
    // Runs last so that it overrides every condition above, including the items that are otherwise
    // unconditional. Titles and shortcuts stay, so the menus look the same but greyed.
    if (s.sheetOpen)
        for (Menu& menu : all)
            for (MenuItem& entry : menu.items)
                entry.enabled = false;
    return all;
}

// Without text focus everything goes to the image. With a read-only field focused and nothing
// selected, Copy still means the image; once some text is selected, Copy means that text, while
// Paste continues to go to the image.
ClipboardTarget clipboardTarget(MenuCommand command, const TextFocus& focus) {
    if (!focus.focused) return ClipboardTarget::image;
    switch (command) {
        case MenuCommand::copy:
            // An editable field keeps Copy even with no selection, so the image is not copied
            // unexpectedly while the user is typing.
            return !focus.readOnly || focus.hasSelection ? ClipboardTarget::textField : ClipboardTarget::image;
        case MenuCommand::undo:
        case MenuCommand::redo:
        case MenuCommand::paste:
            return focus.readOnly ? ClipboardTarget::image : ClipboardTarget::textField;
        default:
            return ClipboardTarget::image;
    }
}

bool shortcutHandledByKeyRouting(MenuCommand command) {
    return command == MenuCommand::previous || command == MenuCommand::next;
}

// A counter-clockwise turn is added as three clockwise ones, which avoids a negative remainder:
// from 0 it gives 3 % 4 = 3, where 0 - 1 would give -1. Clockwise from 3 gives 4 % 4 = 0.
int rotatedQuarterTurns(int quarterTurns, bool clockwise) {
    // In 64 bits so that the largest stored value cannot overflow on the way.
    return int((qint64(quarterTurns) + (clockwise ? 1 : 3)) % 4);
}

QUrl feedbackUrl(const QString& websiteBase, const QString& languageCode, const QString& version,
                 const QString& systemText) {
    QUrl url(websiteBase, QUrl::StrictMode);
    // Strict parsing rejects malformed addresses instead of repairing them, and the host test
    // catches text that has the scheme but names no site. Callers must check for the empty URL.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return {};
    const QString path = languageCode == QLatin1String("tr")
                             ? QStringLiteral("/tr/geri-bildirim")
                             : QLatin1Char('/') + languageCode + QStringLiteral("/feedback");
    // The page's path is appended to whatever path the base carries; the base's own query and fragment give way
    // to the page's query items.
    QString basePath = url.path();
    // The page path begins with a slash, so trailing ones are removed first: a base path of
    // "/site//" becomes "/site" and then "/site/en/feedback". A bare "/" shrinks to nothing, which
    // ends the loop.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    url.setFragment({});
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), QStringLiteral("lensmere"));
    query.addQueryItem(QStringLiteral("version"), version.isEmpty() ? QLatin1String(kFallbackVersion) : version);
    query.addQueryItem(QStringLiteral("os"), systemText);
    query.addQueryItem(QStringLiteral("source"), QStringLiteral("desktop_app"));
    // Replaces the whole query, which is how items carried by the base disappear; the fragment was
    // cleared separately above.
    url.setQuery(query);
    return url;
}

QString runningSystemText() {
    return QSysInfo::prettyProductName();
}

}  // namespace MenuPresenter
