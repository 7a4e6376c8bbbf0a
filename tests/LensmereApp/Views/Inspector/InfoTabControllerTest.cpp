// The EXIF tab over the view model: real metadata reading and writing on generated files.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"
#include "LensmereApp/Views/Inspector/InfoTabController.h"
#include "support/TestMetadata.h"

#include <limits>

namespace {

// Tests read the tab through info() and check the effect in the view model, in the file on disk or
// in the list of opened links.
class InfoTabControllerTest : public OutputFixture {
protected:
    // Creates the controller on first use. The opener is replaced so that a link is recorded in
    // opened instead of being handed to the desktop.
    InfoTabController& info() {
        if (!controller) {
            controller = std::make_unique<InfoTabController>();
            controller->setViewModel(&vm());
            controller->setOpener([this](const QUrl& url) {
                opened << url;
                return true;
            });
        }
        return *controller;
    }
    // A JPEG with a camera and a position in Istanbul (whole minutes, so the degrees are exact).
    QString taggedPhoto(const QString& name) {
        const QString path = photo(name);
        // EXPECT, not ASSERT, because a fatal assertion can't be used in a function that returns a
        // value.
        EXPECT_TRUE(TestImages::writeJpegWithExif(path, TestImages::makeGradient(64, 48), "Kest X", false));
        // Degrees, minutes and seconds as fractions: 41 + 30/60 = 41.5 north and 29 + 15/60 =
        // 29.25 east. Both are exact in binary, so the tests can compare them with EXPECT_EQ.
        EXPECT_TRUE(TestMetadata::tag(path, {{"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                             {"Exif.GPSInfo.GPSLatitude", "41/1 30/1 0/1"},
                                             {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                             {"Exif.GPSInfo.GPSLongitude", "29/1 15/1 0/1"}}));
        return path;
    }
    // Adds up the flags as 0 or 1, so the result is the rating as the star row displays it.
    int filledStars() {
        int n = 0;
        for (const QVariant& star : info().stars().value("filled").toList())
            n += star.toBool();
        return n;
    }
    std::unique_ptr<InfoTabController> controller;
    QList<QUrl> opened;
};

TEST_F(InfoTabControllerTest, WithoutAFileThereIsNothingToRateOrEdit) {
    EXPECT_FALSE(info().hasImage());
    EXPECT_EQ(filledStars(), 0);
    EXPECT_FALSE(info().stars().value("showsClear").toBool());
    EXPECT_TRUE(info().fileRows().isEmpty());
    EXPECT_FALSE(info().hasEntries());
    EXPECT_FALSE(info().gps().value("visible").toBool());
    // With no file in view both calls must fall through; a save that had started would show in
    // isSavingMetadata() below.
    info().rate(3);
    info().saveMetadata();
    EXPECT_FALSE(vm().isSavingMetadata());
}

TEST_F(InfoTabControllerTest, StarsLabelsAndTheGpsLinkOfATaggedPhoto) {
    open(taggedPhoto("tagged.jpg"));
    ASSERT_TRUE(info().hasImage());
    info().rate(3);
    EXPECT_EQ(filledStars(), 3);
    EXPECT_TRUE(info().stars().value("showsClear").toBool());
    info().rate(3);
    EXPECT_EQ(filledStars(), 0) << "the current rating again clears it";

    info().chooseLabel(int(PhotoColorLabel::green));
    EXPECT_TRUE(info().labels().value("showsNone").toBool());
    // Green is the fourth dot, index 3. Choosing it a second time below clears the label, as a
    // repeated rating does.
    EXPECT_TRUE(info().labels().value("dots").toList().at(3).toMap().value("selected").toBool());
    info().chooseLabel(int(PhotoColorLabel::green));
    EXPECT_FALSE(info().labels().value("showsNone").toBool());
    // 42 is no label. It must leave the cleared state as it is rather than be stored.
    info().chooseLabel(42);
    EXPECT_EQ(vm().colorLabel(photo("tagged.jpg")), PhotoColorLabel::none);

    EXPECT_GE(info().fileRows().size(), 3);
    ASSERT_TRUE(info().hasEntries());
    EXPECT_TRUE(info().showsStripPill());
    const QVariantMap gps = info().gps();
    EXPECT_TRUE(gps.value("visible").toBool());
    EXPECT_FALSE(gps.value("showsMap").toBool()) << "no web engine was prepared in this process";
    EXPECT_EQ(gps.value("latitude").toDouble(), 41.5);
    info().openMapsLink();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().query(QUrl::FullyDecoded), "q=41.5,29.25");

    const qsizetype all = info().entries().size();
    // Blank text counts as no search, so the full list stays.
    info().setSearchText("   ");
    EXPECT_EQ(info().entries().size(), all);
    // Lower case on purpose: the file holds "Kest X", so the match has to ignore case, and it must
    // find that one entry.
    info().setSearchText("kest x");
    EXPECT_EQ(info().entries().size(), 1);

    // Removes the position together with the other tags, so the GPS block and the pill itself go
    // away and a message that is not an error takes their place.
    info().stripMetadata();
    EXPECT_FALSE(info().showsStripPill());
    EXPECT_FALSE(info().gps().value("visible").toBool());
    EXPECT_FALSE(info().stripOutcome().value("red").toBool());
    EXPECT_TRUE(info().stripOutcome().value("shown").toBool());
}

TEST_F(InfoTabControllerTest, PositionsThatAreNoPlaceShowNoGpsBlock) {
    open(writePhoto("a.png"));
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Each pair spoils one coordinate and keeps the other valid: not a number, infinite, latitude
    // past 90, longitude past 180. The first pair names the type that the plain braces after it
    // convert to.
    for (const auto& [lat, lon] : {std::pair{nan, 10.0}, {10.0, inf}, {91.0, 0.0}, {0.0, -180.5}}) {
        ExifMetadataReport report;
        report.latitude = lat;
        report.longitude = lon;
        vm().setMetadata(report);
        EXPECT_FALSE(info().gps().value("visible").toBool()) << lat << "," << lon;
        // Called even though the block is hidden, so the link itself has to refuse the position
        // too.
        info().openMapsLink();
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(InfoTabControllerTest, TheEditorWritesItsFieldsStepsTheShiftAndRefusesBadText) {
    const QString path = taggedPhoto("edit.jpg");
    open(path);
    info().setField("title", "Harbour");
    // The editor keeps the text exactly as typed. Splitting at commas, trimming and dropping the
    // blank part happen on saving, which gives "sea" and "boat" below.
    info().setField("keywords", "sea, , boat ");
    info().setField("nonsense", "ignored");
    EXPECT_EQ(vm().editableMetadata().title, "Harbour");
    EXPECT_EQ(info().editor().value("keywords").toString(), "sea, , boat ");

    EXPECT_EQ(info().shift().value("text").toString(), "+0h");
    info().stepShift(-2);
    EXPECT_EQ(info().shift().value("text").toString(), "-2h");
    // One hour below the limit: the first step reaches 720 and the second must stay there.
    vm().setMetadataDateShiftHours(719);
    info().stepShift(1);
    info().stepShift(1);
    EXPECT_EQ(vm().metadataDateShiftHours(), 720);
    EXPECT_FALSE(info().shift().value("canIncrease").toBool());
    vm().setMetadataDateShiftHours(-2);

    info().saveMetadata();
    // The save is still running until settle(), so the disabled pill and its "Saving…" title can
    // be checked in between.
    ASSERT_TRUE(vm().isSavingMetadata());
    EXPECT_FALSE(info().savePill().value("enabled").toBool());
    EXPECT_EQ(info().savePill().value("title").toString(), "Saving…");
    settle();
    EXPECT_TRUE(info().savePill().value("enabled").toBool());
    EXPECT_TRUE(info().saveOutcome().value("text").toString().startsWith("✓"));
    EXPECT_EQ(vm().metadata().title.value_or(""), "Harbour");
    EXPECT_EQ(vm().metadata().keywords, (QStringList{"sea", "boat"}));

    // Taken after the good save, so a later difference could only come from the refused ones.
    const QByteArray before = digest(path);
    // One text has a null character inside it, the other is 100 KB long. Both are turned down
    // before a save starts, so the outcome is there without settle().
    for (const QString& bad : {QStringLiteral("cut") + QChar(0) + QStringLiteral("here"), QString(100 * 1024, 'c')}) {
        info().setField("caption", bad);
        info().saveMetadata();
        EXPECT_TRUE(info().saveOutcome().value("red").toBool());
        EXPECT_FALSE(vm().isSavingMetadata());
    }
    EXPECT_EQ(digest(path), before) << "a refused text writes nothing";
}

}  // namespace
