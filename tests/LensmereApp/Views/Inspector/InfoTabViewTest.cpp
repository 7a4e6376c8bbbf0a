// The EXIF tab offscreen: which blocks show for the image in view, and what the stars, the fields and the save
// pill call (read back from the view model and its counters).
#include "LensmereApp/Presenters/Shell/MenuPresenter.h"
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"
#include "LensmereApp/Views/Inspector/InfoTabController.h"
#include "LensmereApp/Views/Inspector/TabHarness.h"
#include "support/TestMetadata.h"

namespace {

// Unlike the controller tests, these click and type into the loaded tab, so the bindings between
// the items and the controller are exercised too.
class InfoTabView : public OutputFixture {
protected:
    // Loads the tab over the view model as it stands, so tests open their picture first. The
    // controller is the one the tab itself created, found by object name; the cast gives null if
    // it is missing, and the ASSERT then leaves load() alone.
    void load() {
        harness = std::make_unique<TabHarness>(vm(), QStringLiteral("InfoTab"), QSize(292, 1200));
        controller = qobject_cast<InfoTabController*>(harness->object("infoTabController"));
        ASSERT_TRUE(controller);
        controller->setOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    bool shown(const char* name) { return ViewHarness::shown(harness->item(name)); }
    // Checks that the item is visible first, so a hidden target fails under its own name instead
    // of as a click without effect.
    void click(const char* name) {
        QQuickItem* target = harness->item(name);
        ASSERT_TRUE(ViewHarness::shown(target)) << name;
        harness->click(target);
    }
    std::unique_ptr<TabHarness> harness;
    // Borrowed from the loaded tab: valid only as long as harness is.
    InfoTabController* controller = nullptr;
    QList<QUrl> opened;
};

TEST_F(InfoTabView, WithoutAnImageOnlyTheEmptyMetadataSentenceShows) {
    load();
    EXPECT_FALSE(shown("ratingCard"));
    EXPECT_FALSE(shown("metadataEditor"));
    EXPECT_FALSE(shown("exifSearch"));
    EXPECT_TRUE(shown("noExifData"));
    EXPECT_FALSE(shown("gpsHeader"));
    EXPECT_FALSE(shown("mapFrame"));
}

TEST_F(InfoTabView, HugeValuesWrapInsideTheColumnAndASearchNarrowsThem) {
    open(writePhoto("a.png"));
    ExifMetadataReport report;
    // The first value is one unbroken word of 100 KB, so it can't wrap at a space. The second has
    // a null character inside. The third has "gps" in its group but not in its name or value,
    // which is what the search below relies on.
    report.entries = {{"IPTC", "Caption", QString(100 * 1024, QLatin1Char('w'))},
                      {"EXIF", "Note", QStringLiteral("before") + QChar(0) + QStringLiteral("after")},
                      {"GPS", "Altitude", "12 m"}};
    vm().setMetadata(report);
    load();
    QQuickItem* entries = harness->item("entriesCard");
    ASSERT_TRUE(ViewHarness::shown(entries));
    EXPECT_LE(entries->width(), 292) << "a long value wraps; it never widens the column";
    EXPECT_FALSE(shown("stripPill")) << "no sensitive tag counted";
    // The click gives the field focus; the keys sent to the window after it would otherwise not
    // reach it.
    harness->click(harness->item("exifSearch"));
    for (char c : QByteArrayView("gps"))
        QTest::keyClick(harness->view.get(), c);
    EXPECT_EQ(vm().exifSearchText(), "gps");
    EXPECT_EQ(harness->object("entryRepeater")->property("count").toInt(), 1) << "matched by its group alone";
}

TEST_F(InfoTabView, RatingFieldsSaveAndTheGpsLinkOfATaggedPhoto) {
    const QString path = photo("tagged.jpg");
    ASSERT_TRUE(TestImages::writeJpegWithExif(path, TestImages::makeGradient(64, 48), "Kest X", false));
    // South makes the latitude negative: -(33 + 52/60) = -33.8666…, and 151 + 12/60 = 151.2. The
    // first has no finite decimal form, so the link is compared by its start and end.
    ASSERT_TRUE(TestMetadata::tag(path, {{"Exif.GPSInfo.GPSLatitudeRef", "S"},
                                         {"Exif.GPSInfo.GPSLatitude", "33/1 52/1 0/1"},
                                         {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                         {"Exif.GPSInfo.GPSLongitude", "151/1 12/1 0/1"}}));
    open(path);
    load();
    // From here on the counters cover the whole session of clicks, up to the undo count at the
    // end.
    vm().resetCallCounts();

    ASSERT_TRUE(shown("ratingCard"));
    EXPECT_FALSE(shown("clearRating"));
    click("star3");
    EXPECT_EQ(vm().rating(path), 3);
    click("clearRating");
    EXPECT_EQ(vm().rating(path), 0);
    // Dots count from 0, so this is the second one, orange.
    click("labelDot1");
    EXPECT_EQ(vm().colorLabel(path), PhotoColorLabel::orange);
    EXPECT_TRUE(shown("clearLabel"));

    EXPECT_TRUE(shown("exifSearch"));
    EXPECT_TRUE(shown("entriesCard"));
    EXPECT_TRUE(shown("stripPill"));
    EXPECT_FALSE(shown("noExifData"));

    ASSERT_TRUE(shown("gpsHeader"));
    EXPECT_FALSE(shown("mapFrame")) << "no web view in a process that never prepared the web engine";
    click("openInMaps");
    ASSERT_EQ(opened.size(), 1);
    const QString query = opened.first().query(QUrl::FullyDecoded);
    EXPECT_TRUE(query.startsWith("q=-33.8666") && query.endsWith(",151.2")) << query.toStdString();

    click("titleField");
    for (char c : QByteArrayView("Bondi"))
        QTest::keyClick(harness->view.get(), c);
    EXPECT_EQ(vm().editableMetadata().title, "Bondi");
    // While the field has focus, Undo is the field's own: the image's edit stays.
    vm().pushUndoSnapshot();
    // Gives the image a step of its own, so Undo has two possible targets: this exposure change
    // and the typed text.
    EditAdjustments brighter;
    brighter.exposure = 0.5;
    vm().setAdjustments(brighter);
    ASSERT_TRUE(vm().canUndo());
    // One more letter makes the field "BondiX", something for its own undo to take back.
    QTest::keyClick(harness->view.get(), 'X');
    harness->shell.trigger(int(MenuPresenter::MenuCommand::undo));
    EXPECT_NE(harness->item("titleField")->property("text").toString(), "BondiX") << "the typing was undone";
    // How much text one undo removes is left open; what matters is that the view model follows the
    // field.
    EXPECT_EQ(vm().editableMetadata().title, harness->item("titleField")->property("text").toString());
    EXPECT_EQ(vm().adjustments().exposure, 0.5);
    EXPECT_TRUE(vm().canUndo());
    // Selecting everything first makes the retyped word replace whatever the undo left.
    QTest::keyClick(harness->view.get(), Qt::Key_A, Qt::ControlModifier);
    for (char c : QByteArrayView("Bondi"))
        QTest::keyClick(harness->view.get(), c);
    click("shiftDown");
    EXPECT_EQ(harness->item("shiftText")->property("text").toString(), "-1h");

    click("savePill");
    // The save has begun but not finished, so the disabled pill can be checked and captured before
    // settle() completes it.
    ASSERT_TRUE(vm().isSavingMetadata());
    EXPECT_FALSE(harness->item("savePill")->isEnabled());
    harness->grab(QStringLiteral("inspector-exif-saving.png"));
    settle();
    EXPECT_TRUE(harness->item("savePill")->isEnabled());
    EXPECT_TRUE(shown("saveOutcome"));
    EXPECT_EQ(vm().metadata().title.value_or(""), "Bondi");
    EXPECT_EQ(harness->item("shiftText")->property("text").toString(), "+0h") << "a save starts the shift again";
    EXPECT_EQ(vm().callCounts().undoPushes, 1) << "only the test's own edit";
    harness->grab(QStringLiteral("inspector-exif.png"));
}

}  // namespace
