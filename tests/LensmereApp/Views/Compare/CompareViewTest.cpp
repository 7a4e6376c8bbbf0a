/*
 * Drives the side by side compare workspace through real mouse clicks and drags, and checks the
 * result both in the view model and in the items on screen. One long test walks from two panes to
 * four-up, blink and pixel difference, and each stage starts from the state the one before left
 * behind, so the order of its blocks matters. Clicks and drags go through helpers that lay the
 * window out first, because a position read from a stale layout would hit the wrong item.
 */
#include "KestKit/Design/KestSymbols.h"
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Stage/StageImageItem.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <QCoreApplication>

namespace {

using Layout = EditorViewModel::CompareLayoutMode;

class CompareView : public EditorFixture {
protected:
    // A layout change moves buttons only at the next polish; a grab polishes, so a click lands where it is drawn.
    static void laidOut(ViewHarness& h) {
        // Waiting events run first, so that the changes they bring are part of the layout the grab
        // then polishes. The grabbed picture itself is thrown away.
        QCoreApplication::processEvents();
        (void)h.view->grabWindow();
    }
    // An ASSERT in a helper leaves only the helper: on a hidden item the failure is recorded, no
    // click is sent, and the test goes on with its next line.
    void click(ViewHarness& h, QQuickItem* item) {
        laidOut(h);
        ASSERT_TRUE(ViewHarness::shown(item));
        QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, h.centreOf(item));
        // Work the click started is finished first, then the events it posted, so the caller can
        // check the model and the items straight away.
        settle();
        QCoreApplication::processEvents();
    }
    // Moves in five steps instead of one jump, so a drag handler sees movement after it has
    // decided that this is a drag. With a distance of (60, 30) the moves end at (12, 6), (24, 12)
    // and so on up to the full distance, where the button is released.
    void drag(ViewHarness& h, QQuickItem* item, QPoint by) {
        laidOut(h);
        const QPoint start = h.centreOf(item);
        QTest::mousePress(h.view.get(), Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(h.view.get(), start + by * step / 5);
        QTest::mouseRelease(h.view.get(), Qt::LeftButton, Qt::NoModifier, start + by);
        QCoreApplication::processEvents();
    }
    // A missing item reads as an empty string, so a failed look-up shows as a text mismatch and
    // not as a crash.
    static QString text(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }
};

}  // namespace

TEST_F(CompareView, SideBySideSwitchesLayoutsBlinksRatesAndPansTogether) {
    // Four photos, so that the fourth slot of the four-up layout has one to show. Only a.png is
    // opened; the others are expected to come in from its folder.
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        writePhoto(name, 300, 200);
    vm().openURLs({photo("a.png")});
    settle();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
    EXPECT_FALSE(h.object("compareController")) << "the compare view is made only while it shows";

    vm().toggleSideBySideCompare();
    settle();
    QCoreApplication::processEvents();
    ASSERT_TRUE(ViewHarness::shown(h.item("compareSlot")));
    ASSERT_TRUE(h.object("compareController"));
    QQuickItem* paneA = h.item("paneA");
    QQuickItem* paneB = h.item("paneB");
    ASSERT_TRUE(ViewHarness::shown(paneA) && ViewHarness::shown(paneB));
    EXPECT_EQ(text(ViewHarness::find(paneA, QStringLiteral("paneName"))), "a.png");
    EXPECT_EQ(text(ViewHarness::find(paneB, QStringLiteral("paneName"))), "b.png");
    EXPECT_EQ(text(h.item("zoomText")), "100%");

    // A star of pane B rates B's file, and the stars fill from the view model.
    click(h, ViewHarness::find(paneB, QStringLiteral("star3")));
    const QString b = vm().folderImages().at(1);
    EXPECT_EQ(vm().rating(b), 3);
    EXPECT_EQ(text(ViewHarness::find(paneB, QStringLiteral("star3"))), kestSymbolGlyph(u"star.fill"));
    EXPECT_EQ(text(ViewHarness::find(paneB, QStringLiteral("star4"))), kestSymbolGlyph(u"star"));
    EXPECT_EQ(vm().rating(vm().folderImages().at(0)), 0);

    // The arrows of pane B step B.
    click(h, ViewHarness::find(paneB, QStringLiteral("paneRight")));
    // B began on b.png at index 1, so one step to the right is index 2.
    EXPECT_EQ(vm().compareSecondaryIndex(), 2);

    // Zoom and pan are shared; a drag pans only when zoomed in.
    QQuickItem* paneViewport = paneA->childItems().last();
    // At 100% the whole drag must leave the offset at exactly zero. The same drag is repeated
    // after zooming in, so the zoom is the only difference between the two.
    drag(h, paneViewport, QPoint(60, 30));
    EXPECT_EQ(vm().panOffset(), QSizeF(0, 0));
    click(h, h.item("zoomInButton"));
    EXPECT_DOUBLE_EQ(vm().zoomScale(), 1.25);
    EXPECT_EQ(text(h.item("zoomText")), "125%");
    auto* picture = qobject_cast<StageImageItem*>(ViewHarness::find(paneA, QStringLiteral("picture")));
    ASSERT_TRUE(picture);
    // The zoom has to be drawn before the upload count and the position are read, or its own
    // changes would be blamed on the pan that follows.
    laidOut(h);
    const int uploads = picture->textureUploads();
    const double left = picture->x();
    drag(h, paneViewport, QPoint(60, 30));
    laidOut(h);
    // The bound is loose on purpose of the check: the pointer travels 60 across, and more than 20
    // of it must arrive both in the shared offset and in the picture's position.
    EXPECT_GT(vm().panOffset().width(), 20);
    EXPECT_GT(picture->x(), left + 20);
    EXPECT_EQ(picture->textureUploads(), uploads) << "panning moves the picture without a new texture";
    click(h, h.item("zoomFitButton"));

    // The number in a layout button's name is its place in the picker: 1 is four-up, 2 pixel
    // difference and 3 blink.
    click(h, h.item("layout1"));
    EXPECT_EQ(vm().compareLayout(), Layout::fourUp);
    // Only the chosen segment of the picker is filled.
    const auto segmentFill = [&](const char* name) {
        // The fill is read from the control's background item. An invalid colour comes back when
        // there is none, which cannot equal the fill of the chosen segment.
        auto* background = h.item(name)->property("background").value<QQuickItem*>();
        return background ? background->property("color").value<QColor>() : QColor();
    };
    EXPECT_GT(segmentFill("layout1").alphaF(), 0.9);
    for (const char* other : {"layout0", "layout2", "layout3"})
        EXPECT_NE(segmentFill(other), segmentFill("layout1"));
    ASSERT_TRUE(ViewHarness::shown(h.item("fourUpLayout")));
    EXPECT_FALSE(ViewHarness::shown(h.item("twoUpLayout")));
    // Slots count from zero, so slot3 holds the fourth photo, and rating it must reach index 3 of
    // the folder.
    QQuickItem* slot3 = h.item("slot3");
    ASSERT_TRUE(slot3);
    EXPECT_EQ(text(ViewHarness::find(slot3, QStringLiteral("paneName"))), "d.png");
    click(h, ViewHarness::find(slot3, QStringLiteral("star5")));
    EXPECT_EQ(vm().rating(vm().folderImages().at(3)), 5);
    h.view->grabWindow().save(QStringLiteral("compare-four-up.png"));

    click(h, h.item("layout3"));
    EXPECT_EQ(vm().compareLayout(), Layout::blink);
    EXPECT_EQ(text(h.item("blinkBadge")), "A");
    // In the blink layout the swap button flips which of the two images is on show, and the badge
    // follows from A to B.
    click(h, h.item("swapButton"));
    EXPECT_TRUE(vm().isBlinkShowingSecondary());
    EXPECT_EQ(text(h.item("blinkBadge")), "B");
    click(h, h.item("blinkViewport"));  // a click on the picture flips back
    EXPECT_FALSE(vm().isBlinkShowingSecondary());
    click(h, h.item("autoBlinkButton"));
    EXPECT_TRUE(vm().isBlinkAutoRunning());

    // Auto blink is still running here, so this click also checks that leaving the blink layout
    // stops it.
    click(h, h.item("layout2"));
    EXPECT_EQ(vm().compareLayout(), Layout::pixelDiff);
    EXPECT_FALSE(vm().isBlinkAutoRunning());
    EXPECT_TRUE(ViewHarness::shown(h.item("diffViewport")));
    EXPECT_TRUE(ViewHarness::shown(h.item("gainSlider")));
    EXPECT_EQ(text(h.item("gainText")), QStringLiteral("3.5×"));

    vm().toggleSideBySideCompare();
    // Events run before the look-up, so that the removal of the view has gone through by then.
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.object("compareController")) << "leaving side by side lets the view go";
}
