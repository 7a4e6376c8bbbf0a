/*
 * Checks the inspector's tab strip, the text and colour helpers its rows share, and the histogram
 * painter. The strip tests select tabs through the controller or directly in the view model, then
 * compare the selected flags, the signals sent and the call counters, since changing tabs must not
 * touch the picture. The helper tests need no editor and call InspectorKit directly. The histogram
 * is painted into an image and judged by single pixels, then attached to the view model to see
 * that it follows.
 */
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Inspector/HistogramItem.h"
#include "LensmereApp/Views/Inspector/InspectorController.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <limits>

namespace {

using Tab = EditorViewModel::InspectorTab;

class InspectorControllerTest : public EditorFixture {
protected:
    // Opens the picture and zeroes the counters before the controller is attached, so a refresh or
    // undo step caused by attaching it would be counted as well.
    InspectorController& inspector() {
        if (!controller) {
            writePhoto("a.png", 64, 48);
            vm().openURLs({photo("a.png")});
            settle();
            vm().resetCallCounts();
            controller = std::make_unique<InspectorController>();
            controller->setViewModel(&vm());
        }
        return *controller;
    }
    std::unique_ptr<InspectorController> controller;
};

// Reduces the tab list to its selected flags in strip order, so one comparison shows both which
// tab is selected and that no other is.
QList<bool> selectedFlags(const QVariantList& tabs) {
    QList<bool> flags;
    for (const QVariant& tab : tabs)
        flags << tab.toMap().value(QStringLiteral("selected")).toBool();
    return flags;
}

}  // namespace

TEST_F(InspectorControllerTest, ATabClickSelectsOnlyTheTabAndTheSelectedTabAgainWritesNothing) {
    InspectorController& c = inspector();
    EXPECT_EQ(selectedFlags(c.tabs()), (QList<bool>{true, false, false, false, false}))
        << "a fresh window shows Adjust";
    const EditAdjustments before = vm().adjustments();
    // Counts writes that reach the view model. Of the five selectTab calls below, just the first
    // may add one.
    QSignalSpy tabWrites(&vm(), &EditorViewModel::selectedTabChanged);

    c.selectTab(int(Tab::studio));
    EXPECT_EQ(vm().selectedTab(), Tab::studio);
    EXPECT_EQ(selectedFlags(c.tabs()), (QList<bool>{false, false, false, true, false}));
    c.selectTab(int(Tab::studio));
    // The values just outside the five tabs on either side, and the largest int; each must leave
    // the studio tab selected.
    for (int bad : {-1, 5, std::numeric_limits<int>::max()})
        c.selectTab(bad);
    EXPECT_EQ(tabWrites.count(), 1);
    EXPECT_EQ(vm().selectedTab(), Tab::studio);

    EXPECT_EQ(vm().callCounts().undoPushes, 0);
    EXPECT_EQ(vm().callCounts().previewRefreshes, 0);
    EXPECT_EQ(vm().callCounts().annotationRefreshes, 0);
    EXPECT_EQ(vm().adjustments(), before);
    EXPECT_FALSE(vm().canUndo());

    // Another part of the program switching the tab moves the strip too.
    QSignalSpy changed(&c, &InspectorController::changed);
    // Goes round the controller, which has to notice through the view model's signal and announce
    // it once.
    vm().setSelectedTab(Tab::info);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(c.selectedTab(), int(Tab::info));
    // The captions come from the current language, so reading tabs() again gives the Turkish one.
    vm().setLanguage(AppLanguage::tr);
    EXPECT_EQ(c.tabs().at(0).toMap().value("caption").toString(), S::tabAdjust(AppLanguage::tr));
}

TEST_F(InspectorControllerTest, KitTextsAreInTheCLocaleAndNonFiniteValuesShowTheirDefault) {
    const InspectorKit kit;
    EXPECT_EQ(kit.valueText(12.5, QStringLiteral("°"), 0), QStringLiteral("12.50°"));
    // Infinity can't be shown, so the default passed as the last argument, 1, is formatted
    // instead.
    EXPECT_EQ(kit.valueText(std::numeric_limits<double>::infinity(), {}, 1), QStringLiteral("1.00"));
    // A value counts as changed only beyond a small tolerance: 0.005 away from the default is
    // still the default, 0.02 away is not.
    EXPECT_FALSE(kit.valueIsAccent(1.005, 1));
    EXPECT_TRUE(kit.valueIsAccent(1.02, 1));
    EXPECT_EQ(kit.pillForeground(false, QStringLiteral("red")), QStringLiteral("red"));
    EXPECT_EQ(kit.swatchColours().size(), 8);
}

TEST(InspectorKitTest, SectionTitlesAreUpperCasedByTheInterfaceLanguage) {
    const InspectorKit kit;
    // Turkish and Azerbaijani pair i with İ and ı with I, while English turns i into I. The longer
    // rows show this inside whole titles, with the other letters and the punctuation as usual.
    const struct {
        const char* text;
        const char* language;
        const char* upper;
    } rows[] = {
        {"i", "tr", "İ"},
        {"ı", "tr", "I"},
        {"i", "en", "I"},
        {"RGB Histogram", "tr", "RGB HİSTOGRAM"},
        {"Filigran (Watermark)", "tr", "FİLİGRAN (WATERMARK)"},
        {"Işık, Renk & Detay", "tr", "IŞIK, RENK & DETAY"},
        {"Light, Color & Detail", "en", "LIGHT, COLOR & DETAIL"},
        {"i", "az", "İ"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(kit.upperCased(QString::fromUtf8(row.text), QString::fromUtf8(row.language)),
                  QString::fromUtf8(row.upper))
            << row.text << " in " << row.language;
    // An unknown code falls back to the stored interface language rather than failing.
    EXPECT_EQ(kit.upperCased(QStringLiteral("Pro"), QStringLiteral("no such code")), QStringLiteral("PRO"));
}

namespace {
// The histogram as the panel paints it, on a transparent canvas of the Adjust tab's size.
QImage paintHistogram(const ImageHistogram& histogram, QSize size = {100, 54}) {
    // paint() is called directly with a painter on an image, so no window is needed. The size has
    // to be set first because the curves are laid out inside it.
    HistogramItem item;
    item.setSize(size);
    item.setHistogram(histogram);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the alpha checks need a clear start.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}
}  // namespace

TEST(HistogramItemTest, CurvesFillFromTheBottomToTheirBinsInsideThePadding) {
    ImageHistogram full;
    full.red.assign(48, 1.0);
    // Two bins of zero give a curve flat on the bottom edge, which must not disturb the red one.
    // Green and blue stay empty.
    full.luma = {0.0, 0.0};
    const QImage image = paintHistogram(full);
    // A red bin of 1 reaches 4 px below the padded top: 4 + 4 from the item's edge.
    EXPECT_GT(qRed(image.pixel(50, 9)), 60);
    // The curve's top is at y = 8, so y = 9 above is inside it and y = 6 is outside. The pixel at
    // x = 2 lies in the 4 px padding.
    EXPECT_EQ(qAlpha(image.pixel(50, 6)), 0) << "above the curve";
    EXPECT_EQ(qAlpha(image.pixel(2, 30)), 0) << "the padding stays clear";
    EXPECT_EQ(qGreen(image.pixel(50, 30)), 0);

    // Nothing to draw in two forms: no bins at all, and one bin per channel, which has no second
    // point to draw a curve to.
    for (const ImageHistogram& nothing : {ImageHistogram{}, ImageHistogram{{0.7}, {0.7}, {0.7}, {0.7}}}) {
        const QImage blank = paintHistogram(nothing);
        bool anyPixel = false;
        for (int y = 0; y < blank.height(); ++y)
            for (int x = 0; x < blank.width(); ++x)
                anyPixel |= qAlpha(blank.pixel(x, y)) != 0;
        EXPECT_FALSE(anyPixel);
    }
}

TEST_F(InspectorControllerTest, TheHistogramFollowsTheViewModel) {
    // Called for its side effect of opening the picture, which gives the view model a histogram
    // with all four curves.
    inspector();
    HistogramItem item;
    item.setViewModel(&vm());
    EXPECT_EQ(item.histogram(), vm().histogram());
    EXPECT_EQ(item.curveCount(), 4);
    // The item is not told directly; its curves must disappear because the view model's histogram
    // changed.
    vm().setHistogram(ImageHistogram{});
    EXPECT_EQ(item.curveCount(), 0);
}
