/*
 * Checks the menu model built from a MenuState: which commands are enabled, how they are grouped,
 * and which shortcuts they carry. It also covers helpers used when a command runs: the choice
 * between a text field and the image as target of an edit command, the arithmetic of quarter
 * turns, and the feedback link. The model is a value computed from the state, so a changed state
 * needs a new call to menus().
 */
#include "LensmereApp/Presenters/Shell/MenuPresenter.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QUrlQuery>

using namespace MenuPresenter;

namespace {

// Flattens the menus so a test can look up an item without knowing its block. Inserting replaces
// an earlier item with the same command, so this relies on a command appearing once.
QHash<MenuCommand, MenuItem> byCommand(const MenuState& state) {
    QHash<MenuCommand, MenuItem> items;
    for (const Menu& menu : menus(state, AppLanguage::en))
        for (const MenuItem& entry : menu.items)
            items.insert(entry.command, entry);
    return items;
}

}  // namespace

TEST(MenuPresenterTest, EnabledStatesFollowTheFolderAndTheImage) {
    const QList<MenuCommand> alwaysOn{MenuCommand::open,         MenuCommand::capture,    MenuCommand::copy,
                                      MenuCommand::paste,        MenuCommand::grid,       MenuCommand::fit,
                                      MenuCommand::actualSize,   MenuCommand::zoomIn,     MenuCommand::zoomOut,
                                      MenuCommand::rotateRight,  MenuCommand::rotateLeft, MenuCommand::feedback,
                                      MenuCommand::makerHomePage};
    const auto empty = byCommand({});
    // Works in both directions: a listed command must be enabled, and a command missing from the
    // list must be disabled when there is no image or folder.
    for (auto it = empty.begin(); it != empty.end(); ++it) {
        EXPECT_EQ(it->enabled, alwaysOn.contains(it.key())) << it->title.toStdString();
    }
    MenuState one;
    one.hasImage = true;
    // A folder of one image separates the commands that need an image from those that need a
    // second one to move to or compare with.
    one.folderImageCount = 1;
    const auto single = byCommand(one);
    for (MenuCommand on : {MenuCommand::creative, MenuCommand::batchRename, MenuCommand::exportImage,
                           MenuCommand::print, MenuCommand::moveToTrash, MenuCommand::copyEdits})
        EXPECT_TRUE(single[on].enabled) << single[on].title.toStdString();
    for (MenuCommand off :
         {MenuCommand::batch, MenuCommand::duplicates, MenuCommand::previous, MenuCommand::next,
          MenuCommand::sideBySide, MenuCommand::slideshow, MenuCommand::save, MenuCommand::pasteEdits})
        EXPECT_FALSE(single[off].enabled) << single[off].title.toStdString();
    // The state builds up from here on, so the image and the folder count still apply. Redo stays
    // off because only undo was made available.
    one.hasUnsavedEdits = one.hasCopiedAdjustments = one.canUndo = true;
    const auto edited = byCommand(one);
    EXPECT_TRUE(edited[MenuCommand::save].enabled);
    EXPECT_TRUE(edited[MenuCommand::pasteEdits].enabled);
    EXPECT_TRUE(edited[MenuCommand::undo].enabled);
    EXPECT_FALSE(edited[MenuCommand::redo].enabled);

    // An open work sheet holds every command of the window behind it.
    one.sheetOpen = true;
    // The sheet overrides even the commands that are enabled with no image, such as open and zoom.
    const auto underSheet = byCommand(one);
    for (auto it = underSheet.begin(); it != underSheet.end(); ++it)
        EXPECT_FALSE(it->enabled) << it->title.toStdString();
}

TEST(MenuPresenterTest, BlocksTitlesAndShortcutsUseTheLinuxKeys) {
    const QList<Menu> blocks = menus({}, AppLanguage::tr);
    ASSERT_EQ(blocks.size(), 4);
    EXPECT_EQ(blocks[2].title, QStringLiteral("Görünüm"));
    EXPECT_EQ(blocks[0].items.size(), 10);
    EXPECT_EQ(blocks[1].items.size(), 6);
    EXPECT_EQ(blocks[2].items.size(), 11);
    EXPECT_EQ(blocks[3].items.size(), 2);
    const auto items = byCommand({});
    EXPECT_EQ(items[MenuCommand::moveToTrash].shortcut.toString(), QStringLiteral("Ctrl+Del"));
    EXPECT_EQ(items[MenuCommand::creative].shortcut.toString(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(items[MenuCommand::redo].shortcut.toString(), QStringLiteral("Ctrl+Shift+Z"));
    EXPECT_TRUE(items[MenuCommand::slideshow].shortcut.isEmpty());
    // Next reports that its shortcut is served by the key routing; grid does not, although
    // KeyRouting has a toggleGrid action too.
    EXPECT_TRUE(shortcutHandledByKeyRouting(MenuCommand::next));
    EXPECT_FALSE(shortcutHandledByKeyRouting(MenuCommand::grid));
}

TEST(MenuPresenterTest, EditCommandsGoToATextFieldOnlyWhenItTakesThem) {
    // The flags of TextFocus are, in order: a text field has focus, it is read-only, it has a
    // selection. A read-only field cannot take undo, redo or paste, so these go to the image. Copy
    // still goes to the field if text is selected there, because copying does not alter it.
    constexpr auto field = ClipboardTarget::textField;
    constexpr auto image = ClipboardTarget::image;
    const struct {
        const char* focus;
        TextFocus state;
        ClipboardTarget undoRedoPaste;
        ClipboardTarget copy;
    } cases[] = {
        {"nothing", {}, image, image},
        {"editable", {true, false, false}, field, field},
        {"editable with a selection", {true, false, true}, field, field},
        {"read-only", {true, true, false}, image, image},
        {"read-only with a selection", {true, true, true}, image, field},
    };
    for (const auto& c : cases) {
        for (MenuCommand command : {MenuCommand::undo, MenuCommand::redo, MenuCommand::paste})
            EXPECT_EQ(clipboardTarget(command, c.state), c.undoRedoPaste) << c.focus << " " << int(command);
        EXPECT_EQ(clipboardTarget(MenuCommand::copy, c.state), c.copy) << c.focus;
        // Every other command is the image's, whatever has focus.
        EXPECT_EQ(clipboardTarget(MenuCommand::copyEdits, c.state), image) << c.focus;
    }
}

TEST(MenuPresenterTest, RotationsWrapAroundFourQuarterTurns) {
    int turns = 0;
    for (int i = 0; i < 4; ++i)
        turns = rotatedQuarterTurns(turns, true);
    EXPECT_EQ(turns, 0);
    // One turn back from 0 would be -1, and the C++ remainder keeps that sign, so the result has
    // to be brought back to 3.
    EXPECT_EQ(rotatedQuarterTurns(0, false), 3);
    EXPECT_EQ(rotatedQuarterTurns(3, true), 0);
    // The largest int leaves 3 when divided by 4, and one more turn gives 0. Adding the turn
    // before reducing would overflow.
    EXPECT_EQ(rotatedQuarterTurns(std::numeric_limits<int>::max(), true), 0);
}

TEST(MenuPresenterTest, FeedbackLinkHasThePagePerLanguageAndTheQueryInOrder) {
    const QUrl english = feedbackUrl(QStringLiteral("https://kestrolyn.com"), QStringLiteral("en"),
                                     QStringLiteral("1.1.1"), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(english.path(), QStringLiteral("/en/feedback"));
    // Full decoding lets the system name be compared as plain text, with its spaces, slash and
    // brackets. The list form also fixes the order of the four entries.
    const QList<QPair<QString, QString>> query = QUrlQuery(english).queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(query.size(), 4);
    EXPECT_EQ(query[0], qMakePair(QStringLiteral("app"), QStringLiteral("lensmere")));
    EXPECT_EQ(query[1].second, QStringLiteral("1.1.1"));
    EXPECT_EQ(query[2].second, QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(query[3], qMakePair(QStringLiteral("source"), QStringLiteral("desktop_app")));

    // Turkish has its own page name, while German below keeps “feedback” behind its language code.
    EXPECT_EQ(feedbackUrl(QStringLiteral("https://kestrolyn.com"), QStringLiteral("tr"), {}, {}).path(),
              QStringLiteral("/tr/geri-bildirim"));
    // An empty version is replaced by 1.0.0, so the entry is not sent blank.
    EXPECT_EQ(QUrlQuery(feedbackUrl(QStringLiteral("https://kestrolyn.com"), QStringLiteral("de"), {}, {}))
                  .queryItemValue(QStringLiteral("version")),
              QStringLiteral("1.0.0"));
    // The path of the base address is kept and its trailing slash is not doubled, but its own
    // query and fragment are dropped.
    const QUrl based = feedbackUrl(QStringLiteral("https://kestrolyn.com/site/?ref=x#top"), QStringLiteral("de"),
                                   QStringLiteral("2"), QStringLiteral("Linux"));
    EXPECT_EQ(based.path(), QStringLiteral("/site/de/feedback"));
    EXPECT_FALSE(QUrlQuery(based).hasQueryItem(QStringLiteral("ref")));
    EXPECT_TRUE(based.fragment().isEmpty());
    // A javascript scheme and text that is no address both give an empty QUrl, which the caller
    // can test with isEmpty().
    EXPECT_TRUE(feedbackUrl(QStringLiteral("javascript:alert(1)"), QStringLiteral("en"), {}, {}).isEmpty());
    EXPECT_TRUE(feedbackUrl(QStringLiteral("not a url"), QStringLiteral("en"), {}, {}).isEmpty());
    EXPECT_FALSE(runningSystemText().isEmpty());
}
