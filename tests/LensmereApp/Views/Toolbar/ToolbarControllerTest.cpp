/*
 * Drives the toolbar's controller without any QML: commands go in as plain integers, and their
 * effects are read back from the view model, from the lists of variant maps the controller offers
 * a view, and from its change signals. The fixture tests share one path: a shell is built on first
 * use over the fixture's view model, its toolbar is the object under test, and photos are opened
 * where a test needs the full row. The last test leaves the fixture aside and builds a new view
 * model for each stored language preference. Tests that change the saved language end by following
 * the system again.
 */
#include "KestKit/Design/KestSymbols.h"
#include "LensmereApp/Presenters/Toolbar/ToolbarPresenter.h"
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Shell/ShellController.h"
#include "LensmereApp/Views/Toolbar/ToolbarController.h"

#include "KestKit/Localization/KestLanguage.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <limits>
#include <vector>

using ToolbarPresenter::ProToolsCommand;
using ToolbarPresenter::ToolbarCommand;

namespace {

// The shell belongs to the derived class, so it is destroyed before the base fixture and the view
// model it was built over.
class ToolbarControllerTest : public EditorFixture {
protected:
    // Builds the shell on the first call and returns the same controller afterwards, so references
    // and signal spies taken early in a test stay valid.
    ToolbarController& toolbar() {
        if (!shell)
            shell = std::make_unique<ShellController>(&vm(), [this](const QUrl& url) {
                // Links are recorded here instead of being opened, and reported as opened.
                opened << url;
                return true;
            });
        return *shell->toolbar();
    }
    // Both files are written before a.png alone is opened, so the folder already holds a
    // neighbour: a later test reaches b.png with navigateNext.
    void openTwo() {
        writePhoto("a.png");
        writePhoto("b.png");
        vm().openURLs({photo("a.png")});
        settle();
    }
    // Reads the row afresh on each call, so it shows the state after the latest action. A command
    // that is not in the row gives an empty map, whose values equal neither true nor false, so an
    // expectation on a missing item fails.
    QVariantMap item(ToolbarCommand command) {
        for (const QVariant& entry : toolbar().items())
            if (entry.toMap().value(QStringLiteral("command")).toInt() == int(command)) return entry.toMap();
        return {};
    }
    // Uses the controller's integer entry point, the same one that is given -1 and 9999 below.
    void activate(ToolbarCommand command) { toolbar().activate(int(command)); }
    // In these tests a speed comes only with slideshowSpeed; the other commands pass 0.
    void choose(ProToolsCommand command, double speed = 0) { toolbar().chooseProTool(int(command), speed); }

    QList<QUrl> opened;
    std::unique_ptr<ShellController> shell;
};

}  // namespace

TEST_F(ToolbarControllerTest, TheRowFollowsTheViewModelAndAbsentOrGreyedItemsDoNothing) {
    ToolbarController& t = toolbar();
    EXPECT_FALSE(t.fullForm());
    EXPECT_EQ(t.brandSize(), ToolbarPresenter::kBrandSizeEmpty);
    activate(ToolbarCommand::rotateRight);  // not in the empty row
    // The inspector starts shown, so a toggle that got through from the empty row would hide it.
    activate(ToolbarCommand::toggleInspector);
    EXPECT_FALSE(vm().canUndo());
    EXPECT_TRUE(vm().showInspector());
    // Numbers that match no command must be ignored on either side of the range.
    t.activate(-1);
    t.activate(9999);

    // Made after the controller exists and before the photos open, so it counts only what opening
    // them announces.
    QSignalSpy changed(&t, &ToolbarController::itemsChanged);
    openTwo();
    EXPECT_GT(changed.count(), 0);
    EXPECT_TRUE(t.fullForm());
    EXPECT_EQ(t.items().size(), 27);
    EXPECT_EQ(item(ToolbarCommand::compare).value("enabled"), false);  // nothing edited yet
    // This time the item is in the row but disabled, which must stop the command just as absence
    // did above.
    activate(ToolbarCommand::compare);
    EXPECT_FALSE(vm().isCompareMode());
}

TEST_F(ToolbarControllerTest, RotateIsOneUndoStepAndCompareTurnsCropAndEyedropperOff) {
    openTwo();
    activate(ToolbarCommand::rotateRight);
    EXPECT_EQ(vm().adjustments().quarterTurns, 1);
    EXPECT_TRUE(vm().canUndo());
    EXPECT_EQ(item(ToolbarCommand::undo).value("enabled"), true);
    // One undo both restores the turn and empties the undo stack, which shows that the rotation
    // was recorded as a single step.
    vm().undo();
    EXPECT_EQ(vm().adjustments().quarterTurns, 0);
    EXPECT_FALSE(vm().canUndo());

    activate(ToolbarCommand::rotateRight);
    // Compare is greyed until there is an edit; without one the activation below would do nothing
    // and the checks after it would mean little.
    ASSERT_TRUE(vm().hasUnsavedEdits());
    vm().setIsCropMode(true);
    vm().setIsEyedropperActive(true);
    activate(ToolbarCommand::compare);
    EXPECT_TRUE(vm().isCompareMode());
    EXPECT_FALSE(vm().isCropMode());
    EXPECT_FALSE(vm().isEyedropperActive());
    EXPECT_EQ(item(ToolbarCommand::compare).value("highlighted"), true);
    // Crop can be set again while comparing: only the step into compare mode clears it.
    vm().setIsCropMode(true);
    activate(ToolbarCommand::compare);  // turning it off leaves crop alone
    EXPECT_FALSE(vm().isCompareMode());
    EXPECT_TRUE(vm().isCropMode());
}

TEST_F(ToolbarControllerTest, FavouriteTogglesWithItsToastAndTheHeart) {
    openTwo();
    activate(ToolbarCommand::favorite);
    EXPECT_TRUE(vm().isCurrentFavorite());
    EXPECT_EQ(vm().toastMessage(), QStringLiteral("Added to Favorites ♥"));
    EXPECT_EQ(item(ToolbarCommand::favorite).value("symbol"), QStringLiteral("heart.fill"));
    EXPECT_EQ(item(ToolbarCommand::favorite).value("colour"), QStringLiteral("red"));
    activate(ToolbarCommand::favorite);
    EXPECT_FALSE(vm().isCurrentFavorite());
    EXPECT_EQ(vm().toastMessage(), QStringLiteral("Removed from Favorites"));
    EXPECT_EQ(item(ToolbarCommand::favorite).value("symbol"), QStringLiteral("heart"));
}

TEST_F(ToolbarControllerTest, PanelsPinAndLinksGoWhereTheyShould) {
    openTwo();
    activate(ToolbarCommand::toggleFilmstrip);
    activate(ToolbarCommand::toggleInspector);
    EXPECT_FALSE(vm().showFilmstrip());
    EXPECT_FALSE(vm().showInspector());
    EXPECT_EQ(item(ToolbarCommand::toggleInspector).value("highlighted"), false);
    activate(ToolbarCommand::pin);
    EXPECT_TRUE(vm().isWindowPinnedOnTop());
    EXPECT_EQ(item(ToolbarCommand::pin).value("symbol"), QStringLiteral("pin.fill"));
    activate(ToolbarCommand::feedback);
    // Must hold before opened[0] is read, and also shows that the panel and pin commands opened no
    // link.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toString().startsWith(QStringLiteral("https://kestrolyn.com/")));
}

TEST_F(ToolbarControllerTest, ProToolsObeyTheImageCountAndTheSpeedList) {
    ToolbarController& t = toolbar();
    choose(ProToolsCommand::duplicates);
    choose(ProToolsCommand::batch);  // absent without a folder
    EXPECT_FALSE(vm().showDuplicatesSheet());
    EXPECT_FALSE(vm().showBatchSheet());
    // Without an image the analysis has nothing to do, but the inspector still opens on its tab.
    vm().setShowInspector(false);
    choose(ProToolsCommand::analyzeFocus);
    EXPECT_TRUE(vm().showInspector());
    EXPECT_EQ(vm().selectedTab(), EditorViewModel::InspectorTab::aiColor);

    openTwo();
    choose(ProToolsCommand::duplicates);
    choose(ProToolsCommand::batch);
    EXPECT_TRUE(vm().showDuplicatesSheet());
    EXPECT_TRUE(vm().showBatchSheet());
    // A summary left from an earlier rename must be gone when the sheet opens, or it would show
    // beside a rename not yet run.
    vm().setRenameResultSummary(QStringLiteral("3 renamed"));
    choose(ProToolsCommand::batchRename);
    EXPECT_EQ(vm().renameResultSummary(), std::nullopt);
    EXPECT_TRUE(vm().showBatchRenameSheet());

    // The valid 8.0 goes first, so each later value has something to overwrite: 2.0 is an ordinary
    // number that the menu does not offer, and the rest are negative, not a number or infinite.
    for (double speed :
         {8.0, 2.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        choose(ProToolsCommand::slideshowSpeed, speed);
    EXPECT_EQ(vm().slideshowIntervalSeconds(), 8.0);  // only the menu's own speed was taken
    bool marked = false;
    for (const QVariant& entry : t.proToolsEntries())
        if (entry.toMap().value("text") == QStringLiteral("8.0s ✓")) marked = true;
    EXPECT_TRUE(marked);
    // Shuffle sets the order only; it must not start the show.
    choose(ProToolsCommand::shuffle);
    EXPECT_TRUE(vm().slideshowShuffle());
    EXPECT_FALSE(vm().isSlideshowRunning());
}

TEST_F(ToolbarControllerTest, ChoosingALanguageStoresThePreferenceFirst) {
    ToolbarController& t = toolbar();
    const QVariantList entries = t.languageEntries();
    // Entry 0 follows the system and the languages come after it, which is why the search below
    // starts at 1 and any index above 0 counts as found.
    ASSERT_EQ(entries.size(), 1 + AppLanguage::caseCount);
    int turkish = -1;
    for (int i = 1; i < entries.size(); ++i)
        if (entries[i].toMap().value("code") == QStringLiteral("tr")) turkish = i;
    ASSERT_GT(turkish, 0);

    // Filled inside the signal handler: it stays empty if languageChanged never comes, and holds
    // the old language if the preference is stored after the signal.
    std::optional<AppLanguage> storedWhenChanged;
    QObject::connect(&vm(), &EditorViewModel::languageChanged, [&] { storedWhenChanged = AppLanguage::current(); });
    t.chooseLanguage(turkish);
    EXPECT_EQ(vm().language(), AppLanguage::tr);
    EXPECT_EQ(storedWhenChanged, AppLanguage::tr);
    EXPECT_FALSE(AppLanguage::isFollowingSystem());
    EXPECT_EQ(t.languageCode(), QStringLiteral("TR"));
    EXPECT_TRUE(t.languageEntries()[turkish].toMap().value("checked").toBool());
    EXPECT_FALSE(t.languageEntries()[0].toMap().value("checked").toBool());

    // One step outside each end of the list; size() is the first index past the last entry.
    // Neither may change the choice.
    t.chooseLanguage(-1);
    t.chooseLanguage(int(entries.size()));
    EXPECT_EQ(vm().language(), AppLanguage::tr);

    t.chooseLanguage(0);
    EXPECT_TRUE(AppLanguage::isFollowingSystem());
    EXPECT_EQ(vm().language(), AppLanguage::systemResolved());
    EXPECT_TRUE(t.languageEntries()[0].toMap().value("checked").toBool());
}

// A symbol name missing from the icon table would draw as an empty button.
TEST_F(ToolbarControllerTest, EverySymbolTheRowAndItsMenusUseHasAGlyph) {
    ToolbarController& t = toolbar();
    openTwo();
    vm().setIsSlideshowRunning(true);  // pause.fill
    // Named by hand because the state set up here does not bring them all out: heart.fill needs a
    // favourite and pin.fill a pinned window.
    QStringList used{QStringLiteral("globe"), QStringLiteral("wand.and.stars.inverse"), QStringLiteral("play.fill"),
                     QStringLiteral("heart.fill"), QStringLiteral("pin.fill")};
    for (const QVariant& entry : t.items() + t.proToolsEntries())
        used << entry.toMap().value("symbol").toString();
    // Entries without a symbol give an empty name and are passed over. The expectation is not
    // fatal, so one run names each missing glyph.
    for (const QString& name : used)
        if (!name.isEmpty()) {
            EXPECT_TRUE(kestSymbolCodePoint(name).has_value()) << name.toStdString();
        }
}

// The view makes one control per item by count: the count changes (and says so) only when the form flips.
TEST_F(ToolbarControllerTest, TheItemCountFollowsTheFormAlone) {
    ToolbarController& t = toolbar();
    const int empty = t.itemCount();
    EXPECT_EQ(empty, t.items().size());
    QSignalSpy counted(&t, &ToolbarController::itemCountChanged);
    openTwo();
    EXPECT_EQ(t.itemCount(), 27);
    EXPECT_EQ(counted.size(), 1);
    // Crop mode and the inspector change how items look, not how many there are.
    vm().setIsCropMode(true);
    vm().setShowInspector(false);
    EXPECT_EQ(counted.size(), 1);
    // The image and the folder list gone: back to the empty row.
    vm().setFolderImages({});
    vm().setRenderedDisplayImage(QImage());
    ASSERT_FALSE(vm().hasImage());
    EXPECT_EQ(t.itemCount(), empty);
    // Two flips in all: empty to full, then full to empty.
    EXPECT_EQ(counted.size(), 2);
}

// An image change in the same state announces nothing: a view would rebind or remake its row and menus for
// entries that are the same. A change that matters announces the lists it touches, once.
TEST_F(ToolbarControllerTest, EachListAnnouncesOnlyItsOwnChanges) {
    ToolbarController& t = toolbar();
    // The photos open before the spies exist, so the signals of loading are not counted.
    openTwo();
    QSignalSpy items(&t, &ToolbarController::itemsChanged), count(&t, &ToolbarController::itemCountChanged),
        tools(&t, &ToolbarController::proToolsChanged), texts(&t, &ToolbarController::textsChanged),
        languages(&t, &ToolbarController::languageMenuChanged);
    // Totals in the order items, item count, pro tools, texts, language menu. They are never
    // reset, so each expectation below adds to the one before.
    const auto counts = [&] {
        return std::vector<qsizetype>{items.size(), count.size(), tools.size(), texts.size(), languages.size()};
    };
    vm().navigateNext();
    settle();
    ASSERT_EQ(current(), QStringLiteral("b.png"));
    vm().navigatePrevious();
    settle();
    ASSERT_EQ(current(), QStringLiteral("a.png"));
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 0, 0, 0}));

    choose(ProToolsCommand::slideshowSpeed, 8.0);
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 1, 0, 0}));
    activate(ToolbarCommand::favorite);
    // The favourite touches the row alone: items goes from 0 to 1 while pro tools stays at the 1
    // from the speed.
    EXPECT_EQ(counts(), (std::vector<qsizetype>{1, 0, 1, 0, 0}));
    int turkish = -1;
    for (int i = 1; i < t.languageEntries().size(); ++i)
        if (t.languageEntries()[i].toMap().value("code") == QStringLiteral("tr")) turkish = i;
    t.chooseLanguage(turkish);
    ASSERT_EQ(vm().language(), AppLanguage::tr);
    // A new language rewrites the text of all four lists, so each gains one, but the row keeps its
    // length and the item count stays at 0.
    EXPECT_EQ(counts(), (std::vector<qsizetype>{2, 0, 2, 1, 1}));
    // The menus' shapes are fixed, whatever the state and the language.
    EXPECT_EQ(t.speedMenuRows(), (QVariantList{0, 1, 2, 3, 4, -1, 5}));
    // Rows hold entry indexes, with -1 for a row that is no entry: six speeds make seven rows, and
    // the languages likewise have one row more than entries, placed straight after the system
    // entry.
    EXPECT_EQ(t.speedEntries().size(), 6);
    EXPECT_EQ(t.languageMenuRows().size(), t.languageEntries().size() + 1);
    EXPECT_EQ(t.languageMenuRows().value(1), -1);
    AppLanguage::setFollowSystem();
}

// A preference edited by hand: blank, empty and "system" with stray blanks follow the system (only the system
// entry checked); an unknown code is a choice that falls back to the system's language, checked in the list.
TEST(ToolbarLanguagePreference, AHandEditedPreferenceGivesASoundMenu) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    // Taken before anything is stored; each preference below, the unknown code included, must
    // resolve to this language.
    const AppLanguage system = AppLanguage::systemResolved();
    for (const auto& [stored, following] : {std::pair{QStringLiteral("system "), true},
                                            {QString(), true},
                                            {QStringLiteral(" System\t"), true},
                                            {QStringLiteral("xx-unknown"), false}}) {
        {
            // The inner block destroys the settings object, which writes the value out, before the
            // view model is built.
            QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrolyn"),
                               QStringLiteral("Lensmere"));
            settings.setValue(QLatin1String(KestLanguage::defaultsKey), stored);
        }
        // A new view model for each preference, so none inherits the state of the one before. The
        // toolbar is declared after it and so is destroyed first.
        EditorViewModel vm(EditorSeams{});
        ToolbarController toolbar(&vm, nullptr);
        EXPECT_EQ(vm.isFollowingSystemLanguage(), following) << stored.toStdString();
        EXPECT_EQ(vm.language(), system) << stored.toStdString();
        EXPECT_FALSE(toolbar.languageCode().isEmpty());
        // Adds each flag as 0 or 1. With the next check it places the mark: on the system entry
        // when following, on a language when not.
        int checked = 0;
        const QVariantList entries = toolbar.languageEntries();
        for (const QVariant& entry : entries)
            checked += entry.toMap().value("checked").toBool();
        EXPECT_EQ(checked, 1) << stored.toStdString();
        EXPECT_EQ(entries.first().toMap().value("checked").toBool(), following) << stored.toStdString();
    }
    AppLanguage::setFollowSystem();
}
