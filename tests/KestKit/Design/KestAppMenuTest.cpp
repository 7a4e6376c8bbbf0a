// The main-menu builder: its frame, the Edit menu's choice between replacements and the focused
// text field, lazy titles, and a rebuilt submenu that leaves the registries as they were.
#include "KestKit/Design/KestAppMenu.h"
#include "KestKit/Design/KestDesignQmlModule.h"
#include "support/QmlScene.h"

#include <gtest/gtest.h>
#include <QQmlListReference>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using Action = KestMenuResponder::Action;

// Stands in for the application: the menu reads its language and focus through callbacks and
// reports back into the two lists. The callbacks capture this, so a Host must stay in place and
// outlive the controller built from it; the tests declare it first for that reason.
struct Host {
    KestLanguage language = KestLanguage::en;
    bool textFocused = false;
    QList<Action> responded;
    QStringList ran;

    // Sets only what the smallest menu bar needs. Language and focus are passed as functions, so a
    // test can change the fields after the controller exists and the menu sees the new values.
    KestMainMenuDescription description() {
        KestMainMenuDescription d;
        d.appName = "Tessera";
        d.language = [this] { return language; };
        d.responder = {[this] { return textFocused; }, [this](Action a) { responded.append(a); }};
        d.onSendFeedback = [this] { ran.append("feedback"); };
        return d;
    }
};

// Flattens a menu into one comparable list, with a dash for each divider, so order and grouping
// are checked together. Hidden entries are listed too, since visibility is not consulted.
QStringList titles(const KestAppMenuController& menu, int menuId) {
    QStringList out;
    for (const QVariant& entry : menu.entries(menuId)) {
        const QVariantMap map = entry.toMap();
        out.append(map.value("kind").toString() == "divider" ? QStringLiteral("—") : map.value("title").toString());
    }
    return out;
}

// Finds the first entry by its present title, so the text must be in the language last applied,
// check mark included. With no match it returns an empty map, whose values read as an empty
// string, false or 0.
QVariantMap entryTitled(const KestAppMenuController& menu, int menuId, const QString& title) {
    for (const QVariant& entry : menu.entries(menuId))
        if (entry.toMap().value("title").toString() == title) return entry.toMap();
    return {};
}

// Turns a position in the menu bar into the id that the controller's other calls take. The index
// must exist, and it shifts when a File or custom menu is added.
int menuId(const KestAppMenuController& menu, int index) {
    return menu.topLevelMenus().at(index).toMap().value("id").toInt();
}

}  // namespace

TEST(KestAppMenuTest, TheFrameHoldsTheApplicationEditAndWindowMenus) {
    Host host;
    KestAppMenuController menu(host.description());
    ASSERT_EQ(menu.topLevelMenus().size(), 3);  // no File items: no File menu
    EXPECT_EQ(menu.menuTitle(menuId(menu, 0)), "Tessera");
    EXPECT_EQ(titles(menu, menuId(menu, 0)),
              (QStringList{"Send Feedback & Ideas…", "—", "Hide Tessera", "—", "Quit Tessera"}));
    EXPECT_EQ(titles(menu, menuId(menu, 1)), (QStringList{"Undo", "Redo", "—", "Cut", "Copy", "Paste", "Select All"}));
    EXPECT_EQ(titles(menu, menuId(menu, 2)), (QStringList{"Minimize", "Close Window", "—", "Bring All to Front"}));
    EXPECT_EQ(entryTitled(menu, menuId(menu, 1), "Redo").value("shortcut").toString(), "Ctrl+Shift+Z");
    EXPECT_EQ(entryTitled(menu, menuId(menu, 2), "Close Window").value("shortcut").toString(), "Ctrl+W");

    // Entries are triggered by id, as the bar would do it. Feedback has a callback of its own,
    // while Undo and Quit go to the responder, so triggering Quit here only records an action.
    menu.trigger(entryTitled(menu, menuId(menu, 0), "Send Feedback & Ideas…").value("id").toInt());
    menu.trigger(entryTitled(menu, menuId(menu, 1), "Undo").value("id").toInt());
    menu.trigger(entryTitled(menu, menuId(menu, 0), "Quit Tessera").value("id").toInt());
    EXPECT_EQ(host.ran, QStringList{"feedback"});
    EXPECT_EQ(host.responded, (QList<Action>{Action::undo, Action::quit}));

    // Settings first when asked for; a File menu when there are File items; no key, no shortcut.
    Host second;
    KestMainMenuDescription d = second.description();
    d.onOpenSettings = [&] { second.ran.append("settings"); };
    d.fileMenuItems = {KestMenuElement::item([] { return QStringLiteral("Open…"); }, [&] { second.ran.append("open"); },
                                             QStringLiteral("o"))};
    // The modifier stays set while the key is cleared: the shortcut must then be empty, not a lone
    // Shift. The Plain item below checks the same rule for custom items.
    d.closeWindowKeyEquivalent.clear();
    d.closeWindowModifiers = KestMenuModifiers::shift;
    d.customMenus = {KestCustomMenu("Tools", {KestMenuElement::item([] { return QStringLiteral("Plain"); }, [] {},
                                                                    QString(), KestMenuModifiers::shift)})};
    KestAppMenuController full(d);
    // The order is application, File, Edit, Tools, Window, so Edit has moved from index 1 to 2 and
    // custom menus stand before Window.
    ASSERT_EQ(full.topLevelMenus().size(), 5);
    EXPECT_EQ(titles(full, menuId(full, 0)).mid(0, 3), (QStringList{"Settings…", "—", "Send Feedback & Ideas…"}));
    EXPECT_EQ(entryTitled(full, menuId(full, 0), "Settings…").value("shortcut").toString(), "Ctrl+,");
    EXPECT_EQ(full.menuTitle(menuId(full, 1)), "File");
    EXPECT_EQ(full.menuTitle(menuId(full, 3)), "Tools");
    EXPECT_EQ(entryTitled(full, menuId(full, 3), "Plain").value("shortcut").toString(), "");
    EXPECT_EQ(entryTitled(full, menuId(full, 4), "Close Window").value("shortcut").toString(), "");
    second.language = KestLanguage::tr;
    // Titles are worked out when a menu is about to open. Without this call the change of language
    // would not be expected to show in the entries.
    full.menuAboutToOpen(menuId(full, 0));
    EXPECT_EQ(titles(full, menuId(full, 0)).at(0), "Ayarlar…");
}

TEST(KestAppMenuTest, ReplacementsRunUnlessATextFieldHasFocus) {
    Host host;
    bool canUndo = false;
    QStringList ran;
    KestMainMenuDescription d = host.description();
    // The slots are filled by position: the first runs Undo, the second says whether it is
    // possible, the fifth runs Cut and the eighth Duplicate. The empty ones give no replacement.
    // Inserting a field in the struct would shift them all.
    d.editOverrides = KestEditMenuOverrides{[&] { ran.append("undo"); },
                                            [&] { return canUndo; },
                                            {},
                                            {},
                                            [&] { ran.append("cut"); },
                                            {},
                                            {},
                                            [&] { ran.append("duplicate"); },
                                            {}};
    KestAppMenuController menu(d);
    const int edit = menuId(menu, 1);
    // Duplicate appears because a replacement was given for it; the plain Edit menu in the
    // previous test has no such entry.
    EXPECT_EQ(titles(menu, edit),
              (QStringList{"Undo", "Redo", "—", "Cut", "Copy", "Paste", "Duplicate", "Select All"}));
    menu.menuAboutToOpen(edit);
    EXPECT_FALSE(entryTitled(menu, edit, "Undo").value("enabled").toBool());
    // The id is kept and used again after the menu has been reopened, so reopening must not
    // renumber the fixed entries.
    const int undo = entryTitled(menu, edit, "Undo").value("id").toInt();
    menu.trigger(undo);  // disabled: a key press does nothing either
    EXPECT_TRUE(ran.isEmpty());

    host.textFocused = true;
    menu.menuAboutToOpen(edit);
    // canUndo is still false: with a text field focused the replacement's condition no longer
    // counts, and Undo is offered for the field.
    EXPECT_TRUE(entryTitled(menu, edit, "Undo").value("enabled").toBool());
    for (const char* title : {"Undo", "Cut", "Redo", "Copy", "Duplicate"})
        menu.trigger(entryTitled(menu, edit, title).value("id").toInt());
    // Undo and Cut bypass their replacements here, while Redo and Copy have none. The order is
    // that of the triggers, with Duplicate left out.
    EXPECT_EQ(host.responded, (QList<Action>{Action::undo, Action::cut, Action::redo, Action::copy}));
    EXPECT_EQ(ran, QStringList{"duplicate"});  // the one replacement a text field never takes

    host.textFocused = false;
    canUndo = true;
    // No menuAboutToOpen comes after the focus change, so this shows that the route is chosen at
    // the moment of triggering, not when the menu was last opened.
    menu.trigger(undo);
    menu.trigger(entryTitled(menu, edit, "Cut").value("id").toInt());
    EXPECT_EQ(ran, (QStringList{"duplicate", "undo", "cut"}));
}

TEST(KestAppMenuTest, HiddenAndEditingRulesAndARebuiltSubmenuLeaveTheRegistriesFlat) {
    Host host;
    bool hidden = true;
    KestMainMenuDescription d = host.description();
    auto item = KestMenuElement::item([] { return QStringLiteral("Secret"); }, [] {});
    // Captured by reference, so flipping the variable later is enough; the menu asks again at each
    // opening.
    item.isHidden = [&] { return hidden; };
    auto editing = KestMenuElement::item([] { return QStringLiteral("Move"); }, [] {});
    editing.skipWhenEditingText = true;
    QTemporaryDir dir;
    // Settings file and system languages are supplied by the test, so the result depends neither
    // on the machine's language nor on stored preferences. The temporary directory must outlive
    // the environment that points into it.
    const KestLanguageEnvironment environment{dir.filePath("s.ini"), QStringList{"de"}};
    KestLanguage current = KestLanguage::en;
    QList<KestLanguage> chosen;
    d.customMenus = {KestCustomMenu("More", {item, KestMenuElement::divider([&] { return hidden; }), editing,
                                             KestMenuElement::languageSubmenu([&] { return current; },
                                                                              [&](KestLanguage l) {
                                                                                  chosen.append(l);
                                                                                  // The callback acts as a real host would and makes
                                                                                  // the chosen language current, which by itself would
                                                                                  // store that language. The check on the stored text
                                                                                  // further down depends on this call.
                                                                                  KestLanguage::setCurrent(l,
                                                                                                           environment);
                                                                                  current = l;
                                                                              },
                                                                              environment)})};
    KestAppMenuController menu(d);
    // Without File items the custom menu comes third, after the application and Edit menus.
    const int more = menuId(menu, 2);
    menu.menuAboutToOpen(more);
    EXPECT_FALSE(entryTitled(menu, more, "Secret").value("visible").toBool());
    // A hidden entry is disabled as well, so it is not left enabled while out of sight.
    EXPECT_FALSE(entryTitled(menu, more, "Secret").value("enabled").toBool());
    EXPECT_FALSE(menu.entries(more).at(1).toMap().value("visible").toBool());
    host.textFocused = true;
    menu.menuAboutToOpen(more);
    EXPECT_FALSE(entryTitled(menu, more, "Move").value("enabled").toBool());
    hidden = false;
    host.textFocused = false;
    menu.menuAboutToOpen(more);
    EXPECT_TRUE(entryTitled(menu, more, "Secret").value("visible").toBool());
    EXPECT_TRUE(entryTitled(menu, more, "Move").value("enabled").toBool());

    // The row in the parent menu carries the id of the menu it opens; 0 would mean that the value
    // is absent.
    const int language = entryTitled(menu, more, "Language").value("submenu").toInt();
    ASSERT_GT(language, 0);
    // The temporary QSettings writes its changes out when it is destroyed at the end of this
    // statement, before the submenu is opened and reads the file.
    QSettings(environment.settingsFile, QSettings::IniFormat).setValue(KestLanguage::defaultsKey, "system");
    menu.menuAboutToOpen(language);
    // Measured after the first opening, which may still add entries. From then on a rebuild has to
    // replace its old ones, or the registries would grow with each of the 1000 openings.
    const KestAppMenuController::RegistrySizes sizes = menu.registrySizes();
    EXPECT_TRUE(titles(menu, language).at(0).startsWith(QStringLiteral("\u2713 System Language (Deutsch)")));
    for (int i = 0; i < 1000; ++i)
        menu.menuAboutToOpen(language);
    EXPECT_EQ(menu.registrySizes(), sizes);
    ASSERT_EQ(menu.entries(language).size(), 39);

    // Following the system keeps "system" stored though the host makes the language current.
    menu.trigger(menu.entries(language).at(0).toMap().value("id").toInt());
    // The system row hands the host a concrete language, de from the environment's list, not a
    // special value for following the system.
    EXPECT_EQ(chosen, QList<KestLanguage>{KestLanguage::de});
    EXPECT_EQ(environment.storedText(), "system");
    // Japanese is not the stored choice yet, so its title has no check mark; after the choice and
    // a reopening, the lookup needs the mark.
    menu.trigger(entryTitled(menu, language, KestLanguage(KestLanguage::ja).displayName()).value("id").toInt());
    EXPECT_EQ(environment.storedText(), "ja");
    menu.menuAboutToOpen(language);
    // An entry that was not found would give an empty kind, so this proves that the marked title
    // exists.
    EXPECT_EQ(
        entryTitled(menu, language, "\u2713 " + KestLanguage(KestLanguage::ja).displayName()).value("kind").toString(),
        "item");
    EXPECT_EQ(menu.menuTitle(language), "Language");
    // The row's title follows the callback given to the submenu, not the host's language, which is
    // still en.
    current = KestLanguage::tr;
    menu.menuAboutToOpen(more);
    EXPECT_EQ(entryTitled(menu, more, "Dil").value("kind").toString(), "submenu");
}

TEST(KestAppMenuQml, TheMenuBarShowsTheMenusInBothLanguages) {
    // The module has to be registered before the scene below is loaded, since its source imports
    // it.
    kestRegisterDesignQmlModule();
    for (const KestLanguage language : {KestLanguage::en, KestLanguage::tr}) {
        Host host;
        host.language = language;
        // Declared before the scene, so it is destroyed after it and the QML never holds a dead
        // controller.
        KestAppMenuController controller(host.description());
        QmlScene scene(R"(
import QtQuick
import KestKit.Design
Rectangle {
    width: 640; height: 420; color: "#14182a"
    required property var controller
    KestMainMenuBar { objectName: "bar"; width: parent.width; controller: parent.controller }
}
)",
                       kestQmlImportPath(), {{"controller", QVariant::fromValue<QObject*>(&controller)}});
        ASSERT_TRUE(scene.ready()) << scene.error();
        ASSERT_TRUE(scene.show());
        QObject* bar = scene.root()->findChild<QObject*>("bar");
        ASSERT_TRUE(bar);
        // Waits for the bar to fill itself from the controller, for up to five seconds, instead of
        // assuming that the menus exist as soon as the window shows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->property("count").toInt() == 3; }, 5000));
        QQmlListReference menus(bar, "menus");
        ASSERT_EQ(menus.count(), 3);
        QObject* edit = menus.at(1);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->property("title").toString(), language == KestLanguage::tr ? "Düzen" : "Edit");
        QMetaObject::invokeMethod(edit, "open");
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->property("visible").toBool(); }, 5000));
        QQuickItem* first = nullptr;
        QMetaObject::invokeMethod(edit, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->property("text").toString(), language == KestLanguage::tr ? "Geri Al" : "Undo");
        scene.view.grabWindow().save(
            QStringLiteral(LENSMERE_TEST_OUTPUT_DIR "/kest-main-menu-%1.png").arg(language.rawValue()));
        // Emitting the item's own signal replaces a mouse click, so the path from QML through the
        // controller to the responder is tested without depending on pointer positions. Each
        // language has a fresh Host, hence exactly one undo.
        QMetaObject::invokeMethod(first, "triggered");
        EXPECT_EQ(host.responded, QList<Action>{Action::undo});
    }
}
