// The language controls: their entries and checks as tables, the choice written through the
// language store, and both views driven offscreen.
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/Design/KestLanguagePicker.h"
#include "support/QmlScene.h"

#include <gtest/gtest.h>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// dir is declared before environment because the environment's initializer asks it for the file
// path. The folder is removed together with the object, so each instance starts without stored
// settings. The system languages make German the one that following the system resolves to.
struct Stored {
    QTemporaryDir dir;
    KestLanguageEnvironment environment{dir.filePath("settings.ini"), QStringList{"de-DE", "en"}};
    // Writes the raw text under the store's key without going through KestLanguage, so a test can
    // also plant values that are no language at all. The local QSettings writes its pending change
    // out when it is destroyed on return.
    void set(const QString& value) {
        QSettings settings(environment.settingsFile, QSettings::IniFormat);
        settings.setValue(KestLanguage::defaultsKey, value);
    }
    QString stored() const { return environment.storedText(); }
};

}  // namespace

TEST(KestLanguagePickerTest, EntriesAreFollowSystemADividerAndTheSortedLanguages) {
    // The first argument is the current language, which sets the wording and the check mark. The
    // last one is the resolved system language, named in parentheses, hence a Turkish title with
    // Deutsch in it.
    const auto entries = kestLanguageMenuEntries(KestLanguage::tr, false, KestLanguage::de);
    // 39 is one follow-system entry, one divider and 37 languages. The offset of 2 in the loop
    // below skips the first two.
    ASSERT_EQ(entries.size(), 39u);
    EXPECT_EQ(entries[0].kind, KestLanguageMenuEntry::Kind::followSystem);
    EXPECT_EQ(entries[0].text, "Sistem Dili (Deutsch)");
    EXPECT_EQ(entries[1].kind, KestLanguageMenuEntry::Kind::divider);
    for (size_t i = 0; i < KestLanguage::sortedCases().size(); ++i)
        EXPECT_EQ(entries[i + 2].language, KestLanguage::sortedCases()[i]);
    int checked = 0;
    for (const auto& entry : entries)
        checked += entry.checked;
    EXPECT_EQ(checked, 1);
    const auto turkish =
        std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.language == KestLanguage::tr; });
    EXPECT_TRUE(turkish->checked);
    EXPECT_EQ(turkish->text, KestLanguage(KestLanguage::tr).displayName());

    // While following the system only its entry is marked, not even the resolved language.
    const auto following = kestLanguageMenuEntries(KestLanguage::de, true, KestLanguage::de);
    EXPECT_TRUE(following[0].checked);
    EXPECT_EQ(std::count_if(following.begin(), following.end(), [](const auto& e) { return e.checked; }), 1);
    EXPECT_EQ(kestFollowSystemTitle(KestLanguage::en, KestLanguage::en), "System Language (English)");

    for (const KestLanguage language : KestLanguage::allCases()) {
        // The three right-to-left languages are listed by hand. Another one added to allCases
        // fails here until it is added to this line too.
        const bool rtl = language == KestLanguage::ar || language == KestLanguage::fa || language == KestLanguage::he;
        EXPECT_EQ(kestContentLayoutDirection(language), rtl ? Qt::RightToLeft : Qt::LeftToRight)
            << language.rawValue().toStdString();
    }
    // Comparing with the name QLocale itself reports keeps the check independent of how Qt
    // normalises pt_BR.
    EXPECT_EQ(kestLocaleEnvironment(KestLanguage::ptBR).name(), QLocale(QStringLiteral("pt_BR")).name());
}

TEST(KestLanguagePickerTest, TheFollowSystemFlagComesFromTheStoredText) {
    struct Row {
        const char* stored;
        bool following;
    };
    // Following is the reading for "system" in whatever case and for blank text. An unknown code
    // such as "xx" is not blank and therefore does not count as following.
    for (const Row& row : {Row{"system", true}, Row{"SYSTEM", true}, Row{"SyStEm", true}, Row{"", true},
                           Row{"   ", true}, Row{"xx", false}, Row{"de", false}}) {
        Stored stored;
        stored.set(row.stored);
        KestLanguagePickerModel model;
        model.setEnvironment(stored.environment);
        model.setLanguageCode("tr");
        EXPECT_EQ(model.followingSystem(), row.following) << row.stored;
        // The checked code comes from the model's language, not from the stored text: with "de"
        // stored and "tr" set, "tr" is checked.
        EXPECT_EQ(model.checkedCode(), row.following ? "system" : "tr") << row.stored;
    }
    KestLanguagePickerModel model;
    struct Code {
        const char* language;
        const char* shortCode;
    };
    // Of two variants of one language, one gets the bare code and the other a region, so PT and
    // PT-PT stay distinguishable on the button. The model is reused, so each row also shows that
    // the previous code is replaced.
    for (const Code& row : {Code{"pt-PT", "PT-PT"}, Code{"zh-Hant", "ZH-TW"}, Code{"pt-BR", "PT"},
                            Code{"zh-Hans", "ZH"}, Code{"en", "EN"}, Code{"ar", "AR"}}) {
        model.setLanguageCode(row.language);
        EXPECT_EQ(model.shortCode(), row.shortCode);
    }
    model.setLanguageCode("tr");
    EXPECT_EQ(model.title(), "Dil");
    // A title set by the host replaces the localized default.
    model.setTitle("Arayüz");
    EXPECT_EQ(model.title(), "Arayüz");
}

TEST(KestLanguagePickerTest, ChoosingWritesThroughTheLanguageStoreAndTellsTheHost) {
    Stored stored;
    stored.set("de");
    KestLanguagePickerModel model;
    model.setEnvironment(stored.environment);
    model.setLanguageCode("de");
    QStringList told;
    // The host answers as hosts do: it makes the language current.
    QObject::connect(&model, &KestLanguagePickerModel::languageSelected, [&](const QString& code) {
        told.append(code);
        // The signal carries a concrete language code even when "system" was chosen, so the
        // conversion can be dereferenced here.
        KestLanguage::setCurrent(*KestLanguage::fromRawValue(code), stored.environment);
        model.setLanguageCode(code);
    });
    // Choosing "system" stores that word but tells the host "de", the language resolved from
    // de-DE. The host then makes "de" current, which is the step that could turn following off
    // again.
    model.choose("system");
    EXPECT_EQ(told, QStringList{"de"});
    EXPECT_EQ(stored.stored(), "system");  // the host's setCurrent did not overwrite it
    EXPECT_TRUE(model.followingSystem());

    model.choose("ja");
    EXPECT_EQ(stored.stored(), "ja");
    EXPECT_FALSE(model.followingSystem());
    EXPECT_EQ(model.checkedCode(), "ja");
    model.choose("ja");  // the same entry again runs the same steps
    EXPECT_EQ(told, (QStringList{"de", "ja", "ja"}));
    // A code that names no language is dropped before the signal, so the count stays at 3.
    model.choose("klingon");
    EXPECT_EQ(told.size(), 3);

    // No system language the kit knows: English.
    Stored unknown;
    // Nothing has been stored in this environment, and its one system language matches no case,
    // which leaves the fallback to decide both the signal and the title.
    unknown.environment.systemLanguages = QStringList{"xx-YY"};
    KestLanguagePickerModel english;
    english.setEnvironment(unknown.environment);
    QSignalSpy spy(&english, &KestLanguagePickerModel::languageSelected);
    english.choose("system");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "en");
    EXPECT_EQ(english.entries().at(0).toMap().value("text").toString(), "System Language (English)");
}

TEST(KestLanguagePickerQml, TheMenuButtonOpensItsMenuAndTheChoiceReachesTheHost) {
    // Has to come before the scene is created, because the QML source imports KestKit.Design while
    // loading.
    kestRegisterDesignQmlModule();
    QmlScene scene(R"(
import QtQuick
import KestKit.Design
Rectangle {
    width: 520; height: 700; color: "#14182a"
    property string chosen: ""
    KestLanguageMenuButton { objectName: "button"; x: 10; y: 10; language: "pt-PT"; onSelected: (code) => parent.chosen = code }
    KestLanguagePicker { objectName: "picker"; x: 10; y: 60; language: "ar"; showTitle: false }
    KestLanguagePicker { objectName: "captioned"; x: 10; y: 110; language: "tr" }
}
)",
                   kestQmlImportPath());
    ASSERT_TRUE(scene.ready()) << scene.error();
    ASSERT_TRUE(scene.show());
    QQuickItem* root = scene.root();
    QQuickItem* button = root->findChild<QQuickItem*>("button");
    EXPECT_EQ(button->findChild<QQuickItem*>("shortCode")->property("text").toString(), "PT-PT");

    // The click needs window coordinates, so the button's centre is mapped from item to scene.
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, centre);
    QObject* menu = button->property("menu").value<QObject*>();
    ASSERT_TRUE(menu);
    // The popup need not be visible as soon as the click returns, so visibility is polled for up
    // to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }, 5000));
    EXPECT_EQ(menu->property("count").toInt(), 39);
    // The picture is for looking at; no assertion depends on it or on whether saving worked.
    scene.view.grabWindow().save(QStringLiteral(LENSMERE_TEST_OUTPUT_DIR "/kest-language-menu.png"));
    const auto& sorted = KestLanguage::sortedCases();
    // Menu positions count the follow-system entry and the divider, so a language sits 2 after its
    // place in sortedCases.
    const int germanIndex = 2 + int(std::find(sorted.begin(), sorted.end(), KestLanguage::de) - sorted.begin());
    QQuickItem* german = nullptr;
    // If the call fails, german keeps its null value and the assertion below stops the test.
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, german), Q_ARG(int, germanIndex));
    ASSERT_TRUE(german);
    EXPECT_EQ(german->property("text").toString(), "Deutsch (German)");
    // Emitting the signal directly runs the entry's handler without a mouse click, so it does not
    // matter whether the entry is scrolled into view. The handler writes to the root's chosen
    // property.
    QMetaObject::invokeMethod(german, "triggered");
    EXPECT_EQ(root->property("chosen").toString(), "de");

    // Without its caption the picker stays 190 to 260 wide and shows no caption; Arabic mirrors it.
    QQuickItem* picker = root->findChild<QQuickItem*>("picker");
    EXPECT_GE(picker->implicitWidth(), 190);
    EXPECT_LE(picker->implicitWidth(), 260);
    // isVisible also reflects the parents, so these checks mean something only because the scene
    // has been shown.
    EXPECT_FALSE(picker->findChild<QQuickItem*>("caption")->isVisible());
    QQuickItem* captioned = root->findChild<QQuickItem*>("captioned");
    EXPECT_TRUE(captioned->findChild<QQuickItem*>("caption")->isVisible());
    EXPECT_EQ(captioned->findChild<QQuickItem*>("caption")->property("text").toString(), "Dil");
    scene.view.grabWindow().save(QStringLiteral(LENSMERE_TEST_OUTPUT_DIR "/kest-language-controls.png"));
}
