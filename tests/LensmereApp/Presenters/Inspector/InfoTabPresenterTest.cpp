/*
 * Pins how the info tab turns a file's rating, label, details, capture time shift and position
 * into rows, dots, pills and texts. Each test calls the presenter functions with hand-made values
 * and reads the result, without a window or a real image file. Much of the weight is on bad input:
 * ratings outside 0 to 5, NaN and infinite hours, oversized metadata values and half a coordinate
 * pair. One test changes the numeric locale of the whole process and must put it back, since later
 * tests share it.
 */
#include "LensmereApp/Presenters/Inspector/InfoTabPresenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <limits>

using namespace InfoTabPresenter;

namespace {

TEST(InfoTab, StarsAndClearFollowTheRatingOfTheFileInView) {
    struct Case {
        bool hasFile;
        int rating;
        int filled;
        bool clear;
    };
    // Without a file the rating is ignored, so 4 fills nothing. With one it is held to 0 to 5: 9
    // fills five stars and -2 fills none. The clear button goes with at least one filled star.
    for (const Case& c : {Case{false, 4, 0, false}, Case{true, 0, 0, false}, Case{true, 1, 1, true},
                          Case{true, 5, 5, true}, Case{true, 9, 5, true}, Case{true, -2, 0, false}}) {
        const StarRow row = starRow(c.hasFile, c.rating);
        EXPECT_EQ(std::count(row.filled.begin(), row.filled.end(), true), c.filled) << c.rating;
        // The count alone would accept gaps. Requiring each star to be at least as filled as its
        // right neighbour rules out an empty star before a filled one.
        for (int i = 0; i + 1 < 5; ++i)
            EXPECT_GE(row.filled[size_t(i)], row.filled[size_t(i + 1)]) << "filled from the left";
        EXPECT_EQ(row.showsClear, c.clear) << c.rating;
    }
}

TEST(InfoTab, LabelDotsRingOnlyTheCurrentLabelAndNoneShowsWithOne) {
    const LabelRow none = labelRow(PhotoColorLabel::none, AppLanguage::en);
    // The six dots run from red to purple and leave out the none label, which is offered through
    // showsNone once a label is set.
    ASSERT_EQ(none.dots.size(), 6);
    EXPECT_FALSE(none.showsNone);
    for (const LabelDot& dot : none.dots)
        EXPECT_FALSE(dot.selected);
    EXPECT_EQ(none.dots.first().label, PhotoColorLabel::red);
    EXPECT_EQ(none.dots.last().label, PhotoColorLabel::purple);

    const LabelRow blue = labelRow(PhotoColorLabel::blue, AppLanguage::en);
    EXPECT_TRUE(blue.showsNone);
    // Compares every dot with its own label, so a second ring fails as surely as a missing one.
    for (const LabelDot& dot : blue.dots)
        EXPECT_EQ(dot.selected, dot.label == PhotoColorLabel::blue);
    EXPECT_FALSE(blue.dots.at(4).help.isEmpty());
}

TEST(InfoTab, FileDetailsHaveThreeToFiveRows) {
    ImageDocumentInfo plain{.url = "/p/IMG_1.jpeg",
                            .fileName = "IMG_1.jpeg",
                            .fileExtension = "JPEG",
                            .fileSizeBytes = 2'400'000,
                            .pixelWidth = 4032,
                            .pixelHeight = 3024};
    // With neither profile nor resolution only name, dimensions and size remain. 4032 × 3024 is
    // 12,192,768 pixels, shown as 12.2 MP, and 2,400,000 bytes read as 2.4 MB because a megabyte
    // here is a million bytes.
    const QList<InfoRowText> three = fileDetailRows(plain, AppLanguage::en);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three.at(0).value, "IMG_1.jpeg");
    EXPECT_EQ(three.at(1).value, "4032 × 3024 (12.2 MP)");
    EXPECT_EQ(three.at(2).value, "2.4 MB · JPEG") << "the extension as stored";

    ImageDocumentInfo full = plain;
    full.colorProfile = QStringLiteral("Display P3");
    full.dpi = 300;
    // The megapixel text keeps its point whatever the process locale says.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QList<InfoRowText> five = fileDetailRows(full, AppLanguage::de);
    // Restored before the assertions, because a failing ASSERT returns at once and would leave
    // later tests in the German locale. The name was copied into a string since another setlocale
    // call may overwrite the buffer it came from.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(five.size(), 5);
    EXPECT_EQ(five.at(1).value, "4032 × 3024 (12.2 MP)");
    EXPECT_EQ(five.at(3).value, "Display P3");
    EXPECT_EQ(five.at(4).label, "DPI");
    EXPECT_EQ(five.at(4).value, "300 dpi");

    // The optional rows are independent: a resolution without a colour profile still gets its row,
    // in last place.
    ImageDocumentInfo dpiOnly = plain;
    dpiOnly.dpi = 72;
    EXPECT_EQ(fileDetailRows(dpiOnly, AppLanguage::en).last().label, "DPI");
}

TEST(InfoTab, LongValuesAreShownCutButNeverHalfACharacter) {
    EXPECT_EQ(shownValue("f/2.8"), "f/2.8");
    // The limit itself is still allowed. The first longer value is cut to the limit and gains an
    // ellipsis, so a shown text can be one unit longer than the limit.
    const QString exact(kShownValueLimit, QLatin1Char('a'));
    EXPECT_EQ(shownValue(exact), exact);
    const QString huge(100 * 1024, QLatin1Char('w'));
    EXPECT_EQ(shownValue(huge), huge.left(kShownValueLimit) + "…");
    // An emoji straddling the cut goes whole or not at all.
    const QString straddling = QString(kShownValueLimit - 1, QLatin1Char('a')) + QStringLiteral("😀tail");
    // QString counts UTF-16 units and the emoji takes two, the first of them at the last place
    // inside the limit. A blind cut would keep that high surrogate alone, so the unit before the
    // ellipsis is inspected.
    const QString shown = shownValue(straddling);
    EXPECT_FALSE(shown.at(shown.size() - 2).isHighSurrogate());
    EXPECT_TRUE(shown.endsWith("…"));
}

TEST(InfoTab, ShiftStepsStopAtTheBoundsAndReadWithASign) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Hours are held to 720 either way, which is 30 days. Zero has a plus sign, and so do -0.0 and
    // -0.3, which must not read as "-0h". NaN counts as no shift, while the infinities go to the
    // bounds.
    const std::pair<double, const char*> texts[] = {{0, "+0h"},     {-0.0, "+0h"},   {-0.3, "+0h"},    {-36, "-36h"},
                                                    {720, "+720h"}, {9000, "+720h"}, {-9000, "-720h"}, {nan, "+0h"},
                                                    {inf, "+720h"}, {-inf, "-720h"}, {2, "+2h"}};
    for (const auto& [hours, text] : texts)
        EXPECT_EQ(shiftText(hours), QString::fromLatin1(text)) << hours;

    EXPECT_EQ(steppedShiftHours(0, 1), 1);
    EXPECT_EQ(steppedShiftHours(0, -1), -1);
    EXPECT_EQ(steppedShiftHours(720, 1), 720);
    EXPECT_EQ(steppedShiftHours(-720, -1), -720);
    // NaN is taken as 0 before the step; added directly, it would stay NaN and the stepper could
    // not recover.
    EXPECT_EQ(steppedShiftHours(nan, 1), 1);
}

TEST(InfoTab, SavePillIsDisabledWhileWriting) {
    const SavePill idle = savePill(false, AppLanguage::en);
    EXPECT_TRUE(idle.enabled);
    EXPECT_EQ(idle.title, "Save Metadata to File");
    const SavePill writing = savePill(true, AppLanguage::en);
    EXPECT_FALSE(writing.enabled);
    EXPECT_EQ(writing.title, "Saving…");
    EXPECT_EQ(savePill(true, AppLanguage::tr).title, "Kaydediliyor…");
}

TEST(InfoTab, TheGpsBlockNeedsBothCoordinates) {
    ExifMetadataReport report;
    report.latitude = 41.0082;
    EXPECT_FALSE(gpsBlock(report, true).visible) << "a latitude alone shows nothing";
    report.longitude = 28.9784;
    const LocationMap::GpsBlock block = gpsBlock(report, true);
    EXPECT_TRUE(block.visible);
    EXPECT_TRUE(block.showsMap);
    EXPECT_TRUE(block.link.toString().contains("q=41.0082,28.9784"));
    // The flag governs the map only; without it the same valid pair must not ask for one.
    EXPECT_FALSE(gpsBlock(report, false).showsMap);
}

}  // namespace
