#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Stage/StageController.h"

#include <QSignalSpy>
#include <cmath>
#include <limits>

namespace {

class StageControllerTest : public EditorFixture {
protected:
    StageController& stage() {
        if (!controller) {
            writePhoto("a.png", 300, 200);
            writePhoto("b.png", 200, 300);
            vm().openURLs({photo("a.png")});
            settle();
            controller = std::make_unique<StageController>(&vm());
            controller->setContainer(QSizeF(1000, 700));
        }
        return *controller;
    }
    std::unique_ptr<StageController> controller;
};

}  // namespace

TEST_F(StageControllerTest, PanKeepsItsStartOffsetPerDragAndOnlyPansAZoomedImage) {
    StageController& s = stage();
    ASSERT_TRUE(s.hasDisplayImage());
    s.panMoved(40, 10);
    s.panFinished();
    EXPECT_EQ(vm().panOffset(), QSizeF(0, 0));  // zoom 1: the fitted image does not move

    vm().setZoomScale(1.02);
    s.panMoved(40, 10);
    s.panMoved(50, 20);  // translations are since the drag began
    s.panFinished();
    EXPECT_EQ(vm().panOffset(), QSizeF(50, 20));
    s.panMoved(-5, 5);  // a second drag starts where the first left the image
    s.panFinished();
    EXPECT_EQ(vm().panOffset(), QSizeF(45, 25));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.panMoved(nan, 1e308 * 10);
    s.panFinished();
    EXPECT_TRUE(std::isfinite(vm().panOffset().width()) && std::isfinite(vm().panOffset().height()));

    vm().setIsCropMode(true);  // another tool owns drags
    s.panMoved(100, 100);
    s.panFinished();
    EXPECT_EQ(vm().panOffset().width(), 45);
}

TEST_F(StageControllerTest, PinchReplacesTheZoomWithinItsLimitsAndLeavesActualSize) {
    StageController& s = stage();
    vm().setZoomScale(3);
    vm().setIsActualSizeMode(true);
    s.pinchChanged(1.5);
    EXPECT_EQ(vm().zoomScale(), 1.5);
    EXPECT_FALSE(vm().isActualSizeMode());
    s.pinchChanged(40);
    EXPECT_EQ(vm().zoomScale(), 12);
    s.pinchChanged(0.01);
    EXPECT_EQ(vm().zoomScale(), 0.15);
    s.pinchChanged(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(vm().zoomScale(), 0.15);
}

TEST_F(StageControllerTest, DisplaySizeFollowsTheContainerZoomAndActualSize) {
    StageController& s = stage();
    // 300 × 200 in 1000 × 700: s = min(656 / 200, 956 / 300).
    EXPECT_NEAR(s.displayWidth(), 956, 1e-9);
    EXPECT_NEAR(s.displayHeight(), 637.333, 1e-3);
    vm().setIsActualSizeMode(true);
    vm().setZoomScale(2);
    EXPECT_EQ(s.displaySize(), QSizeF(600, 400));
    EXPECT_EQ(s.zoomReadout(), QStringLiteral("1:1"));
    vm().setRenderedDisplayImage(QImage());
    EXPECT_FALSE(s.hasDisplayImage());
    EXPECT_EQ(s.displaySize(), QSizeF(0, 0));
}

TEST_F(StageControllerTest, ACropDragIsOneUndoStepAndEditsTheStoredRectangle) {
    StageController& s = stage();
    s.cropDragStarted();
    s.cropResized(int(3), 10, 10);
    EXPECT_TRUE(vm().undoStack().isEmpty()) << "outside crop mode the overlay does nothing";
    EXPECT_EQ(vm().adjustments().cropRect, NormalizedCropRect::full);

    vm().setIsCropMode(true);
    s.cropDragStarted();
    // bottomRight dragged to the middle of the 956-wide display, then past the image.
    s.cropResized(3, 478, s.displayHeight() / 2);
    EXPECT_NEAR(vm().adjustments().cropRect.width, 0.5, 1e-9);
    EXPECT_NEAR(vm().adjustments().cropRect.height, 0.5, 1e-9);
    s.cropResized(3, 5000, 5000);
    EXPECT_EQ(vm().adjustments().cropRect, NormalizedCropRect::full);
    EXPECT_EQ(vm().undoStack().size(), 1);

    s.cropResized(3, 478, s.displayHeight() / 2);
    s.cropDragStarted();
    s.cropMoved(-100, -100);  // the rectangle keeps its size and stays inside
    EXPECT_EQ(vm().adjustments().cropRect.x, 0);
    EXPECT_NEAR(vm().adjustments().cropRect.width, 0.5, 1e-9);
    EXPECT_EQ(vm().undoStack().size(), 2);
    s.cropResized(99, 0, 0);  // no such handle
    EXPECT_NEAR(vm().adjustments().cropRect.width, 0.5, 1e-9);

    s.resetCrop();
    EXPECT_EQ(vm().adjustments().cropRect, NormalizedCropRect::full);
    EXPECT_EQ(vm().selectedAspectRatio(), CropAspectRatio::free);
    // The move left the rectangle where it was, so the reset's snapshot equals the newest one and is
    // not recorded twice.
    EXPECT_EQ(vm().undoStack().size(), 2);
    EXPECT_TRUE(vm().isCropMode());
}

TEST_F(StageControllerTest, TheSplitMovesOnlyInCompareModeAndStaysInsideItsLimits) {
    StageController& s = stage();
    s.splitDragged(10);
    EXPECT_EQ(vm().compareSplit(), 0.5);
    vm().setIsCompareMode(true);
    ASSERT_TRUE(s.compareShown());
    s.splitDragged(10);  // 10 / 956 is below the limit
    EXPECT_EQ(vm().compareSplit(), 0.03);
    s.splitDragged(s.displayWidth() + 50);
    EXPECT_EQ(vm().compareSplit(), 0.97);
    vm().setCompareSplit(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(s.splitX(), 0.97 * s.displayWidth(), 1e-9);
}

TEST_F(StageControllerTest, LayersAndHintsFollowTheModes) {
    StageController& s = stage();
    EXPECT_TRUE(s.chevronsShown());
    EXPECT_FALSE(s.markupLayerShown());
    vm().setSelectedTab(EditorViewModel::InspectorTab::annotate);
    EXPECT_TRUE(s.markupLayerShown());
    EXPECT_FALSE(s.chevronsShown());
    vm().setIsCompareMode(true);
    EXPECT_FALSE(s.markupLayerShown());

    vm().setIsEyedropperActive(true);
    EXPECT_EQ(s.topHint(), 2);
    vm().setIsCropMode(true);
    EXPECT_EQ(s.topHint(), 1);  // the crop toolbar wins
    EXPECT_EQ(s.cropDimensionsText(), QStringLiteral("300 × 200 px"));

    const FocusAnalysisResult focus(80, 25,
                                    {NormalizedCropRect(0.1, 0.1, 0.2, 0.2), NormalizedCropRect(0.5, 0.5, 0.1, 0.1)});
    vm().setCurrentFocusResult(focus);
    EXPECT_TRUE(s.faceBoxes().isEmpty()) << "the overlay is off";
    vm().setShowFaceFocusOverlay(true);
    ASSERT_EQ(s.faceBoxes().size(), 2);
    EXPECT_NEAR(s.faceBoxes().first().toRectF().x(), 95.6, 1e-9);
    EXPECT_EQ(s.faceLabel(), QStringLiteral("Focus 25"));
    EXPECT_EQ(s.faceColor().red(), 255);  // red below 30
    // The busy panel names no engine that does not run here.
    EXPECT_FALSE(s.texts().value(QStringLiteral("busy")).toString().contains(QStringLiteral("Neural")));
}

TEST_F(StageControllerTest, AFileThatGivesNoPictureSaysWhyAndTheFolderStaysUsable) {
    writePhoto("a.png", 30, 20);
    writeBytes("b-empty.jpg", QByteArray());
    writeBytes("c-notes.jpg", "hello, this is a text file\n");
    writeBytes("d-damaged.jpg", QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(600, '\x01'));
    // 33 bytes claiming a 20000 × 20000 canvas.
    writeBytes("e-bomb.gif", QByteArray("GIF89a\x10\x00\x0c\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                                        "\x2c\x1f\x4e\x1f\x4e\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                                        33));
    writePhoto("f.png", 30, 20);
    vm().openURLs({photo("a.png")});
    settle();
    StageController s(&vm());
    s.setContainer(QSizeF(1000, 700));
    EXPECT_TRUE(s.undecodableText().isEmpty());

    const struct {
        const char* name;
        KestDecodeFailure failure;
        const char* reason;
    } cases[] = {
        {"b-empty.jpg", KestDecodeFailure::empty, "empty"},
        {"c-notes.jpg", KestDecodeFailure::unsupported, "not supported"},
        {"d-damaged.jpg", KestDecodeFailure::corrupt, "damaged"},
        {"e-bomb.gif", KestDecodeFailure::tooLarge, "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vm().navigateNext();
        settle();
        ASSERT_EQ(current(), QString::fromUtf8(c.name));
        EXPECT_FALSE(s.hasDisplayImage());
        EXPECT_EQ(vm().imageLoadFailure(), c.failure);
        EXPECT_TRUE(s.undecodableText().contains(QString::fromUtf8(c.name))) << s.undecodableText().toStdString();
        EXPECT_TRUE(s.undecodableText().contains(QString::fromUtf8(c.reason))) << s.undecodableText().toStdString();
    }
    // In the interface language.
    vm().setLanguage(AppLanguage::tr);
    EXPECT_TRUE(s.undecodableText().contains(QStringLiteral("gösterilemiyor")));
    vm().setLanguage(AppLanguage::en);

    // The next image shows again, and the line is gone.
    vm().navigateNext();
    settle();
    EXPECT_EQ(current(), QStringLiteral("f.png"));
    EXPECT_TRUE(s.hasDisplayImage());
    EXPECT_TRUE(s.undecodableText().isEmpty());

    // Trash works on a file that gives no picture, and the one after it shows.
    vm().navigatePrevious();
    settle();
    ASSERT_EQ(current(), QStringLiteral("e-bomb.gif"));
    vm().moveCurrentToTrash();
    settle();
    EXPECT_EQ(trash->requests.size(), 1);
    EXPECT_EQ(current(), QStringLiteral("f.png"));
    EXPECT_TRUE(s.undecodableText().isEmpty());
}

// A photo larger than the preview: the preview is 1800 × 1200, the file 2400 × 1600.
class StageDetailTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        writePhoto("big.png", 2400, 1600);
        writePhoto("next.png", 2400, 1600);
        vm().openURLs({photo("big.png")});
        settleStill();
        stage = std::make_unique<StageController>(&vm());
        stage->setContainer(QSizeF(1000, 700));
        // The copies reduced for the new room are made before each case.
        scheduler->advance(EditorViewModel::kFittedSettleMilliseconds);
        settle();
    }
    // Lets the requests settle and the render land.
    void renderDetail() {
        scheduler->advance(EditorViewModel::kDetailSettleMilliseconds);
        settle();
    }
    std::unique_ptr<StageController> stage;
};

TEST_F(StageDetailTest, ActualSizeShowsTheFilesPixelsSharp) {
    ASSERT_EQ(vm().renderedDisplayImage().size(), QSize(1800, 1200));
    vm().setIsActualSizeMode(true);
    EXPECT_EQ(stage->displaySize(), QSizeF(2400, 1600));
    EXPECT_TRUE(stage->detailImage().isNull()) << "the enlarged preview shows until the render lands";

    renderDetail();
    // The middle 1000 × 700 of the file, at its own pixels, exactly where it lies on the displayed image.
    const QImage detail = stage->detailImage();
    ASSERT_EQ(detail.size(), QSize(1000, 700));
    EXPECT_EQ(stage->detailFrame(), QRectF(700, 450, 1000, 700));
    const QImage file = TestImages::makeGradient(2400, 1600);
    for (const QPoint at : {QPoint(0, 0), QPoint(999, 699), QPoint(500, 350)})
        EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(detail, at.x(), at.y()),
                                            TestImages::pixelAt(file, 700 + at.x(), 450 + at.y()), 2))
            << at.x() << "," << at.y();

    // Zoomed out to where the preview is enough, the sharp view goes.
    vm().setIsActualSizeMode(false);
    EXPECT_TRUE(stage->detailImage().isNull());
    renderDetail();
    EXPECT_TRUE(stage->detailImage().isNull());
    // Fitted and zoomed in beyond the preview's pixels, it comes back, reduced to the screen's pixels.
    vm().setZoomScale(2);  // 1912 points wide: beyond the preview, short of the file
    renderDetail();
    ASSERT_FALSE(stage->detailImage().isNull());
    EXPECT_NEAR(stage->detailImage().width(), 1000, 2);
}

TEST_F(StageDetailTest, OnlyTheSettledNewestViewOfTheImageInViewIsRendered) {
    vm().setIsActualSizeMode(true);
    vm().setPanOffset(QSizeF(100, 0));
    scheduler->advance(EditorViewModel::kDetailSettleMilliseconds - 1);
    vm().setPanOffset(QSizeF(200, 0));  // still moving: the first view is never rendered
    scheduler->advance(EditorViewModel::kDetailSettleMilliseconds - 1);
    EXPECT_EQ(scheduler->detachedWaiting(), 0u);
    scheduler->advance(1);
    EXPECT_EQ(scheduler->detachedWaiting(), 1u);
    settle();
    EXPECT_EQ(stage->detailFrame(), QRectF(500, 450, 1000, 700));

    // An edit shows its preview at once, and its own sharp view after.
    QImage edited = vm().renderedDisplayImage().copy();
    edited.fill(Qt::black);
    vm().setRenderedDisplayImage(edited);
    EXPECT_TRUE(stage->detailImage().isNull());
    renderDetail();
    EXPECT_FALSE(stage->detailImage().isNull());

    // A render made for an image no longer in view is dropped.
    vm().setPanOffset(QSizeF(0, 0));
    scheduler->advance(EditorViewModel::kDetailSettleMilliseconds);
    ASSERT_GE(scheduler->detachedWaiting(), 1u);
    vm().navigateNext();
    settle();
    EXPECT_EQ(current(), QStringLiteral("next.png"));
    EXPECT_TRUE(stage->detailImage().isNull());
}

// The view stopped needing the sharp view while its render ran: the finished render shows nothing over the preview.
TEST_F(StageDetailTest, ARenderThatLandsAfterTheViewNoLongerNeedsItShowsNothing) {
    vm().setIsActualSizeMode(true);
    scheduler->advance(EditorViewModel::kDetailSettleMilliseconds);
    ASSERT_EQ(scheduler->detachedWaiting(), 1u);
    ASSERT_TRUE(scheduler->runOneDetached());  // rendered; its landing waits on the main thread
    vm().setIsActualSizeMode(false);
    settle();
    EXPECT_TRUE(stage->detailImage().isNull());
}

namespace {
QStringList* capturedWarnings = nullptr;
void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (capturedWarnings && type != QtDebugMsg && type != QtInfoMsg) capturedWarnings->append(message);
}
}  // namespace

TEST_F(StageControllerTest, MarkupAndEyedropperDragsReachTheViewModelWithoutWarnings) {
    StageController& s = stage();
    QStringList warnings;
    capturedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    vm().setSelectedTab(EditorViewModel::InspectorTab::annotate);
    s.markupDragged(100, 100);
    s.markupDragged(400, 300);
    s.markupFinished();
    vm().setSelectedTab(EditorViewModel::InspectorTab::adjust);
    vm().setIsEyedropperActive(true);
    s.eyedropperSampled(478, 318);
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    ASSERT_EQ(vm().annotations().size(), 1);
    EXPECT_TRUE(vm().sampledColor().has_value());
}

// Loading an image writes some twenty view-model properties: the stage announces only what reads otherwise, so an
// image of the same shape re-runs none of its bindings, while every real change (and a change back) is announced.
// The crop overlay's shapes are announced only while it shows.
TEST_F(StageControllerTest, AnImageChangeAnnouncesOnlyWhatReadsOtherwise) {
    writePhoto("b2.png", 200, 300);
    StageController& s = stage();
    vm().navigateNext();
    settle();
    ASSERT_EQ(current(), QStringLiteral("b.png"));
    const double width = s.displayWidth();
    QSignalSpy changed(&s, &StageController::changed);
    QSignalSpy crop(&s, &StageController::cropChanged);
    vm().navigateNext();
    settle();
    ASSERT_EQ(current(), QStringLiteral("b2.png"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(s.displayWidth(), width);

    vm().setZoomScale(2);
    EXPECT_EQ(changed.count(), 1);
    vm().setZoomScale(1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(s.displayWidth(), width);
    vm().navigatePrevious();
    vm().navigatePrevious();  // to a, of the other shape
    settle();
    ASSERT_EQ(current(), QStringLiteral("a.png"));
    EXPECT_GE(changed.count(), 3);
    EXPECT_EQ(crop.count(), 0);

    vm().setIsCropMode(true);
    EXPECT_EQ(crop.count(), 1);
    EXPECT_EQ(s.cropHandles().size(), 8);
    EXPECT_EQ(s.cropDimensionsText(), QStringLiteral("300 × 200 px"));
}
