// Loading the image in view: what is reset, what is read and published, the full-size decode in
// the background, the neighbours read ahead, and the edits kept for images left unsaved.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "support/TestMetadata.h"

#include <QFile>
#include <QSignalSpy>

namespace {

class Loading : public EditorFixture {};

AnnotationItem arrow(const QString& text) {
    AnnotationItem item;
    item.id = QUuid::createUuid();
    item.tool = AnnotationTool::arrow;
    item.end = NormalizedPoint{0.5, 0.5};
    item.text = text;
    return item;
}

TEST_F(Loading, NextImageStartsWithNoTraceOfTheEditsOfTheLast) {
    writePhoto("a.jpg");
    writePhoto("b.jpg");
    vm().openURLs({photo("a.jpg")});
    settle();
    EditorViewModel& m = vm();
    auto a = m.adjustments();
    a.exposure = 1;
    m.setAdjustments(a);
    m.setAnnotations({arrow("x")});
    m.pushUndoSnapshot(EditSnapshot{});
    m.setIsCropMode(true);
    m.setZoomScale(4);
    m.setExtractedOCRText("text");
    m.setNextStepNumber(5);
    m.setSelectedTab(EditorViewModel::InspectorTab::info);
    m.setActiveTool(AnnotationTool::text);
    m.setShowClippingWarning(false);
    m.setSubjectMasks(TestImages::makeGradient(4, 4), TestImages::makeGradient(4, 4));

    m.navigateNext();
    EXPECT_EQ(m.adjustments(), EditAdjustments());
    EXPECT_TRUE(m.annotations().isEmpty());
    EXPECT_FALSE(m.canUndo());
    EXPECT_FALSE(m.canRedo());
    EXPECT_TRUE(m.undoStack().isEmpty());
    EXPECT_FALSE(m.hasUnsavedEdits());
    EXPECT_FALSE(m.isCropMode());
    EXPECT_EQ(m.zoomScale(), 1.0);
    EXPECT_EQ(m.extractedOCRText(), "");
    EXPECT_EQ(m.nextStepNumber(), 1);
    EXPECT_TRUE(m.fullSubjectMaskCG().isNull());
    // Window choices carry over.
    EXPECT_EQ(m.selectedTab(), EditorViewModel::InspectorTab::info);
    EXPECT_EQ(m.activeTool(), AnnotationTool::text);
    // The unedited preview shows at once, before the full-size decode has finished.
    EXPECT_TRUE(m.hasImage());
    EXPECT_EQ(m.renderedDisplayImage().cacheKey(), m.originalDisplayImage().cacheKey());
    EXPECT_EQ(m.cachedAdjustedPreviewCG().cacheKey(), m.previewBaseCG().cacheKey());
}

TEST_F(Loading, PublishesFactsThenPictureThenExportSizeInOrder) {
    const QString path = writePhoto("big.jpg", 2400, 1200);
    ASSERT_TRUE(
        TestMetadata::tag(path, {{"Iptc.Application2.Keywords", "sea"}, {"Iptc.Application2.Keywords", "sky"}}));
    QStringList order;
    for (auto signal : {&EditorViewModel::documentInfoChanged, &EditorViewModel::metadataChanged,
                        &EditorViewModel::renderedDisplayImageChanged, &EditorViewModel::histogramChanged,
                        &EditorViewModel::exportOptionsChanged}) {
        QObject::connect(&vm(), signal, &vm(), [&order, signal] {
            const QString name = signal == &EditorViewModel::documentInfoChanged           ? "info"
                                 : signal == &EditorViewModel::metadataChanged             ? "metadata"
                                 : signal == &EditorViewModel::renderedDisplayImageChanged ? "picture"
                                 : signal == &EditorViewModel::histogramChanged            ? "histogram"
                                                                                           : "export";
            if (order.isEmpty() || order.last() != name) order << name;
        });
    }
    vm().openURLs({path});
    EXPECT_TRUE(vm().isFullImagePending());
    EXPECT_EQ(vm().exportOptions().targetWidth, 1920);  // not yet
    settleStill();
    // The facts of the image left are cleared first, and nothing stands in for a picture with no
    // thumbnail until its preview lands.
    EXPECT_EQ(order, (QStringList{"info", "metadata", "info", "metadata", "picture", "histogram", "picture",
                                  "histogram", "export"}));
    EXPECT_EQ(vm().previewBaseCG().size(), QSize(1800, 900));
    EXPECT_EQ(vm().originalSourceCG().size(), QSize(2400, 1200));
    EXPECT_EQ(vm().exportOptions().targetWidth, 2400);
    EXPECT_EQ(vm().exportOptions().targetHeight, 1200);
    EXPECT_EQ(vm().exportOptions().quality, 0.88);  // the rest kept
    EXPECT_EQ(vm().metadataKeywordsInput(), "sea, sky");
    EXPECT_EQ(vm().editableMetadata().keywords, (QStringList{"sea", "sky"}));
    EXPECT_EQ(vm().documentInfo()->pixelWidth, 2400);
}

TEST_F(Loading, SmallImageIsItsOwnPreviewAndClippingShowsAtOnce) {
    writePhoto("small.png", 40, 30);
    vm().setShowClippingWarning(true);
    vm().openURLs({photo("small.png")});
    EXPECT_EQ(vm().previewBaseCG().size(), QSize(40, 30));
    EXPECT_TRUE(LoggingPreviewRendering::passed(vm().renderedDisplayImage(), LoggingPreviewRendering::overlayStep));
    EXPECT_FALSE(LoggingPreviewRendering::passed(vm().originalDisplayImage(), LoggingPreviewRendering::overlayStep));
    EXPECT_TRUE(rendering->log.contains("overlay 3 252"));
}

TEST_F(Loading, UndecodableFileClearsTheStageButKeepsTheExportSize) {
    writePhoto("good.jpg", 300, 200);
    writeBytes("broken.jpg", "JFIF? no, just text");
    vm().openURLs({photo("good.jpg")});
    settleStill();
    ASSERT_EQ(vm().exportOptions().targetWidth, 300);
    vm().navigatePrevious();
    settle();
    EXPECT_EQ(current(), "broken.jpg");
    EXPECT_TRUE(vm().renderedDisplayImage().isNull());
    EXPECT_TRUE(vm().originalSourceCG().isNull());
    EXPECT_FALSE(vm().hasImage());
    EXPECT_EQ(vm().histogram(), ImageHistogram::empty());
    EXPECT_FALSE(vm().documentInfo());
    EXPECT_EQ(vm().exportOptions().targetWidth, 300);
    EXPECT_EQ(vm().exportOptions().targetHeight, 200);
    EXPECT_FALSE(vm().toastMessage());
    // Nothing to refresh or render.
    rendering->log.clear();
    vm().refreshPreview();
    vm().refreshAnnotationsOnly();
    EXPECT_FALSE(vm().renderFullResolutionOutput());
    EXPECT_TRUE(rendering->log.isEmpty());
}

TEST_F(Loading, FileDeletedBetweenListingAndLoadingLeavesNoStaleImage) {
    writePhoto("a.jpg");
    writePhoto("b.jpg");
    vm().openURLs({photo("a.jpg")});
    settle();
    QFile::remove(photo("b.jpg"));
    vm().navigateNext();
    settle();
    EXPECT_EQ(current(), "b.jpg");
    EXPECT_TRUE(vm().renderedDisplayImage().isNull());
    EXPECT_TRUE(vm().previewBaseCG().isNull());
    EXPECT_FALSE(vm().documentInfo());
}

TEST_F(Loading, EmptyListChangesNothing) {
    auto a = vm().adjustments();
    a.exposure = 2;
    vm().setAdjustments(a);
    vm().loadCurrentImage();
    EXPECT_EQ(vm().adjustments().exposure, 2);
    EXPECT_TRUE(loading->decodes.isEmpty());
}

TEST_F(Loading, StaleFullDecodeOfAnImageLeftIsDropped) {
    writePhoto("a.jpg", 100, 50);
    writePhoto("b.jpg", 60, 80);
    vm().openURLs({photo("a.jpg")});
    // a's full decode is still waiting when b comes into view.
    vm().navigateNext();
    settleStill();
    EXPECT_EQ(current(), "b.jpg");
    EXPECT_EQ(vm().originalSourceCG().size(), QSize(60, 80));
    EXPECT_EQ(vm().exportOptions().targetWidth, 60);
    EXPECT_EQ(loading->decodeCount("a.jpg:full"), 0);  // cancelled before it started
}

// A held arrow passes images faster than their full-size decodes end: one decode runs at a time, and when it
// ends the image then in view gets its own; those passed over get none.
TEST_F(Loading, OneFullSizeDecodeRunsAtATimeAndTheImageInViewGetsTheNext) {
    writePhoto("a.jpg", 100, 50);
    writePhoto("b.jpg", 60, 80);
    writePhoto("c.jpg", 70, 40);
    writePhoto("d.jpg", 30, 90);
    vm().openURLs({photo("a.jpg")});
    settle();
    int queuedMeanwhile = -1;
    loading->beforeDecode = [&](const QString& path, std::optional<int> maxPixelSize) {
        if (maxPixelSize || QFileInfo(path).fileName() != QLatin1String("b.jpg")) return;
        vm().navigateNext();  // c and d come into view while b decodes, and the user stays on d
        vm().navigateNext();
        scheduler->advance(EditorViewModel::kFullDecodeStillMilliseconds);
        queuedMeanwhile = scheduler->detachedOfPriority(TaskPriority::userInitiated);
    };
    vm().navigateNext();
    settleStill();
    EXPECT_EQ(queuedMeanwhile, 0);
    EXPECT_EQ(current(), "d.jpg");
    EXPECT_FALSE(vm().isFullImagePending());
    EXPECT_EQ(vm().originalSourceCG().size(), QSize(30, 90));
    EXPECT_EQ(loading->decodeCount("c.jpg:full"), 0);
    EXPECT_EQ(loading->decodeCount("d.jpg:full"), 1);
}

// The stage shows the bounded decode first; the file's own pixels are decoded only once the user has stayed on
// the image.
TEST_F(Loading, PreviewFirstAndTheFullPixelsAfterTheUserStays) {
    writePhoto("big.jpg", 2400, 1200);
    vm().openURLs({photo("big.jpg")});
    settle();
    EXPECT_EQ(vm().renderedDisplayImage().size(), QSize(1800, 900));
    EXPECT_TRUE(vm().originalSourceCG().isNull());
    EXPECT_TRUE(vm().isFullImagePending());
    scheduler->advance(EditorViewModel::kFullDecodeStillMilliseconds - 1);
    settle();
    EXPECT_EQ(loading->decodeCount("big.jpg:full"), 0);
    scheduler->advance(1);
    settle();
    EXPECT_EQ(loading->decodeCount("big.jpg:full"), 1);
    EXPECT_FALSE(vm().isFullImagePending());
    EXPECT_EQ(vm().originalSourceCG().size(), QSize(2400, 1200));
    // The stage keeps its preview: the full pixels are for zoom, edits and output.
    EXPECT_EQ(vm().renderedDisplayImage().size(), QSize(1800, 900));
}

// What needs the file's own pixels does not wait for the stillness, and gets them once.
TEST_F(Loading, WhatNeedsTheFilesPixelsGetsThemAtOnce) {
    writePhoto("big.jpg", 2400, 1200);
    const std::vector<std::pair<const char*, std::function<void(EditorViewModel&)>>> cases{
        {"actual size", [](EditorViewModel& m) { m.toggleActualSize(); }},
        {"zoom in", [](EditorViewModel& m) { m.zoomIn(2); }},
        {"zoomed stage past the preview",
         [](EditorViewModel& m) {
             m.setZoomScale(3);
             m.requestDetailView(QRectF(0.4, 0.4, 0.2, 0.2), 3000);
         }},
        {"an edit",
         [](EditorViewModel& m) {
             m.pushUndoSnapshot();
             auto a = m.adjustments();
             a.exposure = 1;
             m.setAdjustments(a);
         }},
        {"export", [](EditorViewModel& m) { m.presentExportSheet(); }},
    };
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        model.reset();
        loading->decodes.clear();
        vm().openURLs({photo("big.jpg")});
        settle();
        ASSERT_TRUE(vm().originalSourceCG().isNull());
        act(vm());
        settle();  // the clock does not move
        EXPECT_EQ(loading->decodeCount("big.jpg:full"), 1);
        EXPECT_EQ(vm().originalSourceCG().size(), QSize(2400, 1200));
        EXPECT_FALSE(vm().isFullImagePending());
    }
    // The export is of the file's full size, not the preview's.
    EXPECT_TRUE(vm().showExportSheet());
    EXPECT_EQ(vm().exportOptions().targetWidth, 2400);
    EXPECT_EQ(vm().exportOptions().targetHeight, 1200);
}

// A held arrow (a key every 40 ms) decodes previews only; where it stops, one full-size decode follows.
TEST_F(Loading, HeldArrowStartsNoFullSizeDecode) {
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg"})
        writePhoto(n, 100, 50);
    vm().openURLs({photo("a.jpg")});
    settle();
    for (int i = 0; i < 6; ++i) {
        vm().navigateNext();
        settle();
        scheduler->advance(40);
        settle();
    }
    EXPECT_EQ(current(), "g.jpg");
    EXPECT_EQ(loading->decodeCount(":full"), 0);
    scheduler->advance(EditorViewModel::kFullDecodeStillMilliseconds);
    settle();
    EXPECT_EQ(loading->decodes.filter(":full"), QStringList{"g.jpg:full"});
    EXPECT_EQ(vm().originalSourceCG().size(), QSize(100, 50));
}

// A preview is decoded for the stage's room, the image in view and its neighbours alike; actual size still shows
// the file's own pixels.
TEST_F(Loading, PreviewsAreDecodedForTheStagesRoom) {
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
        writePhoto(n, 2400, 1200);
    vm().requestFittedDisplay(QSizeF(500, 300), 2.0, true);  // the stage told its room before the first photo
    vm().openURLs({photo("a.jpg")});
    settle();
    EXPECT_EQ(vm().renderedDisplayImage().size(), QSize(1000, 500));
    EXPECT_EQ(loading->decodeCount("b.jpg:1000"), 1);  // read ahead at the same bound
    vm().navigateNext();
    EXPECT_EQ(vm().previewBaseCG().size(), QSize(1000, 500));
    vm().toggleActualSize();
    settle();
    EXPECT_EQ(vm().originalSourceCG().size(), QSize(2400, 1200));
    // A room wider than the preview's cap, or none, decodes at the cap.
    EXPECT_EQ(EditorViewModel::previewBound(QSizeF(1200, 800), 2.0), EditorViewModel::kPreviewMaxPixelSize);
    EXPECT_EQ(EditorViewModel::previewBound(QSizeF(), 1.0), EditorViewModel::kPreviewMaxPixelSize);
}

TEST_F(Loading, FullOutputRightAfterTheKeyFinishesTheDecodeItself) {
    writePhoto("a.jpg", 100, 50);
    vm().openURLs({photo("a.jpg")});
    ASSERT_TRUE(vm().isFullImagePending());
    const auto output = vm().renderFullResolutionOutput();
    ASSERT_TRUE(output);
    EXPECT_EQ(output->size(), QSize(100, 50));
    EXPECT_EQ(vm().exportOptions().targetWidth, 100);
    settle();  // the background result arrives late and is ignored
    EXPECT_EQ(loading->decodeCount("a.jpg:full"), 1);
}

TEST_F(Loading, NeighboursAreReadAheadBoundedAndDroppedWithTheFolder) {
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"})
        writePhoto(n);
    vm().openURLs({photo("a.jpg")});
    settle();
    QStringList ahead;
    for (const QString& p : vm().readAheadPaths())
        ahead << QFileInfo(p).fileName();
    ahead.sort();
    EXPECT_EQ(ahead, (QStringList{"b.jpg", "c.jpg", "e.jpg", "f.jpg"}));  // two each way, wrapping

    loading->decodes.clear();
    vm().navigateNext();  // b's preview was ready: no decode for it
    EXPECT_EQ(loading->decodeCount("b.jpg:1800"), 0);
    settle();
    EXPECT_LE(vm().readAheadPaths().size(), 4);
    EXPECT_EQ(loading->decodeCount("d.jpg:1800"), 1);  // the new neighbour only

    // Another folder: everything read ahead goes, and late results of the old one are dropped.
    writePhoto("other/x.jpg");
    vm().navigateNext();
    vm().openURLs({photo("other/x.jpg")});
    settle();
    EXPECT_TRUE(vm().readAheadPaths().isEmpty());
}

// A held arrow passes images faster than they decode: neither the read-ahead nor the load of an image the arrow
// has passed before its decode began decodes at all; the image it stops on is decoded once.
TEST_F(Loading, ReadAheadOfAnImageTheArrowHasPassedIsSkipped) {
    for (const char* n :
         {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg", "i.jpg", "j.jpg", "k.jpg", "l.jpg"})
        writePhoto(n);
    vm().openURLs({photo("a.jpg")});
    settle();
    loading->decodes.clear();
    scheduler->inlineJobs = false;  // the loads wait like the read-aheads
    for (int i = 0; i < 7; ++i)
        vm().navigateNext();  // to h, nothing run meanwhile
    settle();
    EXPECT_EQ(QFileInfo(vm().currentURL().value_or(QString())).fileName(), "h.jpg");
    // d and e were in view and read ahead on the way, neither decoded before the arrow left them.
    for (const char* passed : {"d.jpg", "e.jpg"})
        EXPECT_EQ(loading->decodeCount(QString::fromLatin1(passed) + ":1800"), 0) << passed;
    EXPECT_EQ(loading->decodeCount("h.jpg:1800"), 1);
    EXPECT_FALSE(vm().renderedDisplayImage().isNull());
    EXPECT_FALSE(vm().isLoadingImage());
    // The neighbours of h are read ahead as ever.
    QStringList ahead;
    for (const QString& p : vm().readAheadPaths())
        ahead << QFileInfo(p).fileName();
    ahead.sort();
    EXPECT_EQ(ahead, (QStringList{"f.jpg", "g.jpg", "i.jpg", "j.jpg"}));
}

// The stage at fit draws a copy reduced on a worker to its exact size: a read-ahead image brings its copy with it,
// the image in view gets one once the room has been still, and the colours are the picture's.
TEST_F(Loading, ReducedCopyAtTheStageSizeComesWithTheReadAheadAndAfterTheRoomSettles) {
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
        writePhoto(n, 400, 300);
    const QSizeF room(220, 220);
    const double ratio = 1.5;
    vm().openURLs({photo("a.jpg")});  // before the stage has told its room
    settle();
    const QSize fit = EditorViewModel::fittedSize({400, 300}, room, ratio);
    ASSERT_FALSE(fit.isEmpty());
    EXPECT_TRUE(vm().fittedDisplayImage().isNull());

    // The stage's first report (the window's first show) is no resize step: its copy is made at once.
    vm().requestFittedDisplay(QSizeF(300, 300), ratio, true);
    settle();
    EXPECT_EQ(vm().fittedDisplayImage().size(), EditorViewModel::fittedSize({400, 300}, QSizeF(300, 300), ratio));
    vm().requestFittedDisplay(room, ratio, true);
    settle();
    EXPECT_NE(vm().fittedDisplayImage().size(), fit);  // a changed room waits to be still
    scheduler->advance(EditorViewModel::kFittedSettleMilliseconds);
    settle();
    const QImage copy = vm().fittedDisplayImage();
    ASSERT_EQ(copy.size(), fit);
    const QImage& picture = vm().renderedDisplayImage();
    for (QPointF at : {QPointF(0.2, 0.3), QPointF(0.5, 0.5), QPointF(0.8, 0.7)}) {
        const QColor want = picture.pixelColor(int(at.x() * picture.width()), int(at.y() * picture.height()));
        const QColor got = copy.pixelColor(int(at.x() * copy.width()), int(at.y() * copy.height()));
        EXPECT_NEAR(got.red(), want.red(), 6);
        EXPECT_NEAR(got.green(), want.green(), 6);
        EXPECT_NEAR(got.blue(), want.blue(), 6);
    }

    vm().navigateNext();  // b, read ahead before the room was known, was reduced for it: there with its picture
    EXPECT_EQ(vm().fittedDisplayImage().size(), fit);

    // Zoomed in, nothing is reduced; the copy of the fit size stays for the way back.
    settle();
    vm().requestFittedDisplay(room, ratio, false);
    scheduler->advance(EditorViewModel::kFittedSettleMilliseconds);
    EXPECT_EQ(scheduler->detachedWaiting(), 0u);
    EXPECT_EQ(vm().fittedDisplayImage().size(), fit);
}

// An image that was not read ahead is reduced with its decode: the stage is handed each picture with its copy
// already in place, and nothing is reduced again once the room is still. A load that lands after its image has
// left brings neither its picture nor its copy.
TEST_F(Loading, ImageNotReadAheadArrivesWithItsCopyAndALoadForAnImageLeftIsDropped) {
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "f.jpg", "g.jpg"})
        writePhoto(n, 400, 300);
    writePhoto("e.jpg", 300, 400);
    const QSizeF room(220, 220);
    const double ratio = 1.5;
    vm().requestFittedDisplay(room, ratio, true);
    // Each picture the stage is handed, with the copy then in place. A thumbnail standing in for a picture being
    // decoded is drawn beyond its pixels and is never reduced.
    QList<QPair<QSize, QSize>> handed;
    QObject::connect(&vm(), &EditorViewModel::renderedDisplayImageChanged, &vm(), [&] {
        const QImage& picture = vm().renderedDisplayImage();
        if (!EditorViewModel::fittedSize(picture.size(), room, ratio).isEmpty())
            handed << qMakePair(picture.size(), vm().fittedDisplayImage().size());
    });
    const QSize landscape = EditorViewModel::fittedSize({400, 300}, room, ratio);
    const QSize portrait = EditorViewModel::fittedSize({300, 400}, room, ratio);
    ASSERT_FALSE(landscape.isEmpty());
    ASSERT_FALSE(portrait.isEmpty());
    // Decoded for the room: 220 points at 1.5 on the longer side.
    const QSize decodedLandscape(330, 248);

    vm().openURLs({photo("a.jpg")});  // decoded at once (the jobs run inline here)
    EXPECT_EQ(handed, (QList<QPair<QSize, QSize>>{{decodedLandscape, landscape}}));
    const qint64 copy = vm().fittedDisplayImage().cacheKey();
    settle();
    vm().requestFittedDisplay(room, ratio, true);
    scheduler->advance(EditorViewModel::kFittedSettleMilliseconds);
    settle();
    EXPECT_EQ(vm().fittedDisplayImage().cacheKey(), copy);  // one copy, one upload

    // d is not read ahead: its load decodes and reduces, then the user moves on to e before it lands, and e's
    // read-ahead has not landed either.
    scheduler->inlineJobs = false;
    for (int i = 0; i < 3; ++i)
        vm().navigateNext();
    EXPECT_EQ(current(), "d.jpg");
    while (scheduler->runOneDetached()) {
    }
    handed.clear();
    vm().navigateNext();
    settle();
    EXPECT_EQ(current(), "e.jpg");
    EXPECT_EQ(handed, (QList<QPair<QSize, QSize>>{{decodedLandscape.transposed(), portrait}}));
    EXPECT_EQ(vm().fittedDisplayImage().size(), portrait);
}

// At launch the stage reports its room while the first photo decodes: the picture lands with its copy for that
// room, so its first frame is drawn from the copy.
TEST_F(Loading, ADecodeOnItsWayWhenTheStageFirstReportsItsRoomLandsWithItsCopy) {
    writePhoto("a.jpg", 400, 300);
    const QSizeF room(220, 220);
    const double ratio = 1.5;
    scheduler->inlineJobs = false;
    loading->beforeDecode = [&](const QString&, std::optional<int> size) {
        if (size && *size != 220) vm().requestFittedDisplay(room, ratio, true);  // reported mid-decode
    };
    QSize copyWithFirstPicture;
    QObject::connect(&vm(), &EditorViewModel::renderedDisplayImageChanged, &vm(), [&] {
        if (!vm().renderedDisplayImage().isNull() && copyWithFirstPicture.isEmpty())
            copyWithFirstPicture = vm().fittedDisplayImage().size();
    });
    vm().openURLs({photo("a.jpg")});
    settle();
    EXPECT_EQ(copyWithFirstPicture, EditorViewModel::fittedSize({400, 300}, room, ratio));
}

// A window being resized asks per step and only the size it settles on is reduced for; a copy made for an image
// that has left the stage meanwhile is dropped.
TEST_F(Loading, ReducedCopyIsForTheSettledRoomAndDroppedForAnImageLeft) {
    for (const char* n : {"a.jpg", "b.jpg"})
        writePhoto(n, 400, 300);
    vm().openURLs({photo("a.jpg")});
    settle();
    for (double side : {260.0, 240.0, 200.0}) {
        vm().requestFittedDisplay(QSizeF(side, side), 1, true);
        scheduler->advance(EditorViewModel::kFittedSettleMilliseconds / 2);
    }
    scheduler->advance(EditorViewModel::kFittedSettleMilliseconds);
    settle();
    EXPECT_EQ(vm().fittedDisplayImage().size(), EditorViewModel::fittedSize({400, 300}, QSizeF(200, 200), 1));

    vm().requestFittedDisplay(QSizeF(180, 180), 1, true);
    scheduler->advance(EditorViewModel::kFittedSettleMilliseconds);  // a's reduction waits for a worker
    vm().navigateNext();  // b brings the copy it was read ahead with, for the room of 200
    settle();
    EXPECT_EQ(current(), "b.jpg");
    EXPECT_EQ(vm().fittedDisplayImage().size(), EditorViewModel::fittedSize({400, 300}, QSizeF(200, 200), 1));
}

TEST_F(Loading, UnsavedEditsAreKeptForTheSessionAndDroppedWhenTheFileChanges) {
    writePhoto("a.jpg");
    writePhoto("b.jpg");
    vm().openURLs({photo("a.jpg")});
    settle();
    auto edit = vm().adjustments();
    edit.exposure = 0.7;
    vm().setAdjustments(edit);
    vm().setAnnotations({arrow("kept")});
    vm().pushUndoSnapshot(EditSnapshot{});

    vm().navigateNext();
    EXPECT_FALSE(vm().hasUnsavedEdits());  // b starts clean
    EXPECT_TRUE(vm().hasKeptEdits(photo("a.jpg")));
    EXPECT_TRUE(vm().hasKeptUnsavedEdits());
    vm().navigatePrevious();
    EXPECT_EQ(vm().adjustments().exposure, 0.7);
    ASSERT_EQ(vm().annotations().size(), 1);
    EXPECT_EQ(vm().annotations().first().text, "kept");
    EXPECT_FALSE(vm().canUndo());  // the history starts empty
    EXPECT_TRUE(LoggingPreviewRendering::passed(vm().renderedDisplayImage(), LoggingPreviewRendering::renderStep));

    // Changed on disk while away: the kept edits belong to another picture.
    vm().navigateNext();
    writePhoto("a.jpg", 30, 30);
    vm().navigatePrevious();
    EXPECT_FALSE(vm().hasUnsavedEdits());
    EXPECT_FALSE(vm().hasKeptEdits(photo("a.jpg")));

    // Trashed: its kept edits go too.
    vm().setAdjustments(edit);
    vm().navigateNext();
    ASSERT_TRUE(vm().hasKeptEdits(photo("a.jpg")));
    vm().navigatePrevious();
    vm().moveCurrentToTrash();
    EXPECT_FALSE(vm().hasKeptEdits(photo("a.jpg")));
}

}  // namespace
