/*
 * Verifies the toolbar and Pro Tools menu as plain lists of items built from state, without any
 * widgets. The tests build a state, ask for the items and compare their kind, text, symbol, colour
 * and enabled flag. Helpers index the items by command so that a check does not depend on
 * position, while order is tested only on the raw lists. The compare toggle and favourite toast
 * are tested directly, as they depend on no list.
 */
#include "LensmereApp/Presenters/Toolbar/ToolbarPresenter.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace ToolbarPresenter;

namespace {

// Items without a command are skipped because they would all share one key. Looking up a command
// that is absent yields a default-constructed item, not a failure.
QHash<ToolbarCommand, ToolbarItem> byCommand(const ToolbarState& state) {
    QHash<ToolbarCommand, ToolbarItem> items;
    for (const ToolbarItem& item : toolbarItems(state, AppLanguage::en))
        if (item.command != ToolbarCommand::none) items.insert(item.command, item);
    return items;
}

}  // namespace

TEST(ToolbarPresenterTest, TheEmptyFormHoldsOnlyTheBrandOpenCaptureMakerFeedbackAndLanguage) {
    QList<ToolbarKind> kinds;
    // The kinds are compared as a sequence, so moving an item breaks this as surely as adding one.
    for (const ToolbarItem& item : toolbarItems({}, AppLanguage::en))
        kinds << item.kind;
    EXPECT_EQ(kinds, (QList<ToolbarKind>{ToolbarKind::brand, ToolbarKind::label, ToolbarKind::icon, ToolbarKind::spacer,
                                         ToolbarKind::makerLink, ToolbarKind::icon, ToolbarKind::languageMenu}));
    const auto items = byCommand({});
    EXPECT_EQ(items[ToolbarCommand::capture].text, QStringLiteral("Capture (Ctrl+Shift+A)"));
}

TEST(ToolbarPresenterTest, TheFullFormHasTwentySevenItemsWithTheirRules) {
    ToolbarState one;
    one.folderImageCount = 1;
    one.hasImage = true;
    // The count includes items that carry no command, which byCommand leaves out.
    EXPECT_EQ(toolbarItems(one, AppLanguage::en).size(), 27);
    auto items = byCommand(one);
    // A folder of one image has nothing to step to or set beside it, and with no edits there is
    // nothing to compare, save, undo or redo.
    for (ToolbarCommand off :
         {ToolbarCommand::previous, ToolbarCommand::next, ToolbarCommand::sideBySide, ToolbarCommand::slideshow,
          ToolbarCommand::compare, ToolbarCommand::save, ToolbarCommand::undo, ToolbarCommand::redo})
        EXPECT_FALSE(items[off].enabled) << int(off);
    EXPECT_TRUE(items[ToolbarCommand::grid].enabled);
    EXPECT_TRUE(items[ToolbarCommand::favorite].enabled);
    EXPECT_TRUE(items[ToolbarCommand::exportImage].highlighted);
    EXPECT_TRUE(items[ToolbarCommand::exportImage].prominent);
    EXPECT_EQ(items[ToolbarCommand::slideshow].symbol, QStringLiteral("play.fill"));

    // Starts from the one-image state, so the differences checked below come from the fields
    // changed here.
    ToolbarState busy = one;
    busy.folderImageCount = 5;
    busy.hasUnsavedEdits = busy.slideshowRunning = busy.currentIsFavorite = busy.pinnedOnTop = true;
    busy.showInspector = false;
    items = byCommand(busy);
    EXPECT_TRUE(items[ToolbarCommand::compare].enabled);
    EXPECT_TRUE(items[ToolbarCommand::save].enabled);
    EXPECT_EQ(items[ToolbarCommand::slideshow].symbol, QStringLiteral("pause.fill"));
    EXPECT_EQ(items[ToolbarCommand::slideshow].colour, HighlightColour::green);
    EXPECT_TRUE(items[ToolbarCommand::slideshow].highlighted);
    EXPECT_EQ(items[ToolbarCommand::favorite].symbol, QStringLiteral("heart.fill"));
    EXPECT_EQ(items[ToolbarCommand::favorite].colour, HighlightColour::red);
    EXPECT_EQ(items[ToolbarCommand::pin].colour, HighlightColour::orange);
    // The panel buttons light up while their panel is shown: the inspector was switched off above,
    // and the filmstrip keeps its default of on.
    EXPECT_FALSE(items[ToolbarCommand::toggleInspector].highlighted);
    EXPECT_TRUE(items[ToolbarCommand::toggleFilmstrip].highlighted);
}

TEST(ToolbarPresenterTest, CompareTurnsCropAndEyedropperOffOnlyWhenItTurnsOn) {
    // The arguments are the current compare, crop and eyedropper states; turning compare on clears
    // the other two.
    const CompareToggle on = toggledCompare(false, true, true);
    EXPECT_TRUE(on.compareMode);
    EXPECT_FALSE(on.cropMode);
    EXPECT_FALSE(on.eyedropperActive);
    // Turning compare off passes the crop flag through unchanged, so it is not simply cleared on
    // every toggle.
    const CompareToggle off = toggledCompare(true, true, false);
    EXPECT_FALSE(off.compareMode);
    EXPECT_TRUE(off.cropMode);
    EXPECT_EQ(favoriteToast(true, AppLanguage::tr), QString::fromUtf8("Favorilere eklendi ♥"));
    EXPECT_EQ(favoriteToast(false, AppLanguage::en), QStringLiteral("Removed from Favorites"));
}

TEST(ToolbarPresenterTest, ProToolsEntriesFollowTheFolderAndMarkTheSpeed) {
    // The speed entries share one command, so a hash would keep just the last of them; they are
    // left out here and read in order further down.
    auto commands = [](const QList<ProToolsEntry>& entries) {
        QHash<ProToolsCommand, ProToolsEntry> map;
        for (const ProToolsEntry& e : entries)
            if (e.command != ProToolsCommand::slideshowSpeed) map.insert(e.command, e);
        return map;
    };
    auto single = commands(proToolsEntries(1, true, 3, false, AppLanguage::en));
    EXPECT_FALSE(single[ProToolsCommand::duplicates].enabled);
    EXPECT_TRUE(single[ProToolsCommand::creative].enabled);
    EXPECT_TRUE(single[ProToolsCommand::batchRename].enabled);
    // With one image the batch entry is missing from the list altogether, not merely disabled,
    // hence the test with contains.
    EXPECT_FALSE(single.contains(ProToolsCommand::batch));
    EXPECT_EQ(single[ProToolsCommand::shuffle].text, QStringLiteral("Shuffle: OFF"));
    auto several = commands(proToolsEntries(2, false, 8, true, AppLanguage::en));
    EXPECT_TRUE(several.contains(ProToolsCommand::batch));
    // The second argument is false here, and that disables printing even though the folder holds
    // two images.
    EXPECT_FALSE(several[ProToolsCommand::print].enabled);
    EXPECT_EQ(several[ProToolsCommand::shuffle].text, QString::fromUtf8("Shuffle: ON ✓"));

    QStringList titles;
    for (const ProToolsEntry& e : proToolsEntries(2, true, 3, false, AppLanguage::en))
        if (e.command == ProToolsCommand::slideshowSpeed) titles << e.text;
    EXPECT_EQ(titles, (QStringList{"1.5s", QString::fromUtf8("3.0s ✓"), "5.0s", "8.0s", "12.0s"}));
    // The tick allows a small difference: 8.05 is 0.05 away and still marks 8.0s, while 8.15 is
    // 0.15 away and does not. NaN matches no speed.
    EXPECT_EQ(slideshowSpeedTitle(8, 8.05), QString::fromUtf8("8.0s ✓"));
    EXPECT_EQ(slideshowSpeedTitle(8, 8.15), QStringLiteral("8.0s"));
    EXPECT_EQ(slideshowSpeedTitle(8, std::numeric_limits<double>::quiet_NaN()), QStringLiteral("8.0s"));
}
