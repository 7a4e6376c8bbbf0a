/*
 * Drives the "CanvasStage" view in a real window with simulated mouse input, then reads the
 * outcome back from the view model and, for the crop, from the drawn pixels. The fixture opens one
 * photo before a test starts; the test then sets its modes, builds a ViewHarness around the same
 * view model and looks items up by name. Mouse points are computed from the items' own geometry,
 * so they follow the layout. After a direct change to the view model, events are processed before
 * the view is read.
 */
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <QCoreApplication>

namespace {

class CanvasStageView : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        writePhoto("a.png", 300, 200);
        vm().openURLs({photo("a.png")});
        settle();
    }
};

}  // namespace

TEST_F(CanvasStageView, DraggingACropHandleEditsTheCropAsOneUndoStep) {
    ViewHarness h(vm(), QStringLiteral("CanvasStage"), QSize(1000, 700));
    vm().setIsCropMode(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ViewHarness::shown(h.item("cropToolbar")));
    QQuickItem* corner = h.item("cropHandle-3");  // bottom right
    ASSERT_TRUE(ViewHarness::shown(corner));
    // Both ends of the drag are fixed before the press, so nothing that moves during the drag can
    // shift them.
    const QPoint start = h.centreOf(corner);
    QQuickItem* image = h.item("imageArea");
    const QPoint middle = h.centreOf(image);
    QTest::mousePress(h.view.get(), Qt::LeftButton, Qt::NoModifier, start);
    // Two moves within one press: the undo check below shows that they are recorded together, not
    // one step each.
    QTest::mouseMove(h.view.get(), (start + middle) / 2);
    QTest::mouseMove(h.view.get(), middle);
    QTest::mouseRelease(h.view.get(), Qt::LeftButton, Qt::NoModifier, middle);
    const NormalizedCropRect crop = vm().adjustments().cropRect;
    // The top left corner stays at 0,0 while the bottom right goes to the centre, which leaves
    // half of each side. The tolerance covers mouse points rounded to whole pixels.
    EXPECT_NEAR(crop.width, 0.5, 0.01);
    EXPECT_NEAR(crop.height, 0.5, 0.01);
    EXPECT_EQ(vm().undoStack().size(), 1);
    h.view->grabWindow().save(QStringLiteral("stage-crop.png"));
    // The dimmed band right of the crop darkens the image there.
    const QImage frame = h.view->grabWindow();
    // A quarter of the width right of the centre is 3/4 across, beyond the crop's edge at 1/2. The
    // undimmed colour is read at the same relative place: 225,100 in a 300 × 200 image.
    const QPoint right = middle + QPoint(int(image->width() / 4), 0);
    const QColor dimmed = frame.pixelColor(right);
    const QImage& shown = vm().renderedDisplayImage();
    const QColor original = shown.pixelColor(shown.width() * 3 / 4, shown.height() / 2);
    EXPECT_LT(dimmed.red() + dimmed.green() + dimmed.blue(),
              (original.red() + original.green() + original.blue()) * 0.6);
}

TEST_F(CanvasStageView, PressingTheImageInCompareModeMovesTheSplit) {
    vm().setIsCompareMode(true);
    ViewHarness h(vm(), QStringLiteral("CanvasStage"), QSize(1000, 700));
    QQuickItem* image = h.item("imageArea");
    ASSERT_TRUE(ViewHarness::shown(image));
    const QPoint left = image->mapToScene(QPointF(image->width() * 0.25, image->height() / 2)).toPoint();
    QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, left);
    EXPECT_NEAR(vm().compareSplit(), 0.25, 0.01);
    // The press belongs to the split, so it must not pan the image as well.
    EXPECT_EQ(vm().panOffset(), QSizeF(0, 0));
}

TEST_F(CanvasStageView, ChevronsAndZoomReadoutFollowTheViewModel) {
    // The set-up opened a.png while it was alone in the folder. Opening it again once b.png exists
    // gives the chevron somewhere to go.
    writePhoto("b.png", 300, 200);
    vm().openURLs({photo("a.png")});
    settle();
    ViewHarness h(vm(), QStringLiteral("CanvasStage"), QSize(1000, 700));
    QQuickItem* next = h.item("nextChevron");
    ASSERT_TRUE(ViewHarness::shown(next));
    QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, h.centreOf(next));
    settle();
    EXPECT_EQ(current(), QStringLiteral("b.png"));
    vm().setZoomScale(1.25);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.item("zoomReadout")->property("text").toString(), QStringLiteral("125%"));
    vm().setIsCropMode(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ViewHarness::shown(next));
}

TEST_F(CanvasStageView, ADoubleClickOnTheZoomButtonsStaysWithThem) {
    ViewHarness h(vm(), QStringLiteral("CanvasStage"), QSize(1000, 700));
    vm().setZoomScale(5.96);  // the image lies under the whole stage, the read-out included
    QCoreApplication::processEvents();
    QQuickItem* minus = h.item("zoomOutButton");
    ASSERT_TRUE(ViewHarness::shown(minus));
    QTest::mouseDClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, h.centreOf(minus));
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm().isActualSizeMode()) << "the double click reached the image";
    // Below 5.96 shows that the button took the click; above 1 rules out a jump back to the fitted
    // size.
    EXPECT_LT(vm().zoomScale(), 5.96);
    EXPECT_GT(vm().zoomScale(), 1);
}

TEST_F(CanvasStageView, NoCropHandleLiesUnderTheToolbarOrTheZoomDisplay) {
    const auto sceneRect = [](const QQuickItem* item) {
        return QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height()));
    };
    vm().setIsCropMode(true);
    // Every handle can be reached: none lies under the toolbar or the zoom display, whether the width or the
    // height bounds the fitted image.
    for (const QSize size : {QSize(1400, 600), QSize(1000, 700)}) {
        // The photo is 3:2, so the height bounds it at 1400 × 600 (600 × 1.5 = 900, under 1400)
        // and the width at 1000 × 700 (700 × 1.5 = 1050, over 1000).
        SCOPED_TRACE(size.width());
        ViewHarness sized(vm(), QStringLiteral("CanvasStage"), size);
        QQuickItem* toolbar = sized.item("cropToolbar");
        QQuickItem* zoom = sized.item("zoomHud");
        ASSERT_TRUE(ViewHarness::shown(toolbar));
        ASSERT_TRUE(ViewHarness::shown(zoom));
        for (int handle = 0; handle < 8; ++handle) {
            QQuickItem* item = sized.item(QByteArray("cropHandle-" + QByteArray::number(handle)).constData());
            ASSERT_TRUE(item);
            // Rectangles that merely share an edge do not intersect, so a handle may touch the
            // toolbar.
            EXPECT_FALSE(sceneRect(item).intersects(sceneRect(toolbar))) << "handle " << handle;
            EXPECT_FALSE(sceneRect(item).intersects(sceneRect(zoom))) << "handle " << handle;
        }
    }
}
