// The editor's work as jobs, with the fake scheduler holding each job until the test runs it: one
// preview render at a time with the newest edit next, results of an image left behind dropped with
// their busy flags cleared, a failed render keeping the last picture, a closed editor stopping its
// render, a load whose preview arrives after a placeholder, and printing and the trim on workers.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"

namespace {

using Step = LoggingPreviewRendering::Step;

// A PDF printer that says whether it painted on a worker, and can be cancelled or pointed nowhere.
class WatchedPrinter final : public ImagePrinter {
public:
    explicit WatchedPrinter(std::shared_ptr<FakeScheduler> scheduler) : scheduler_(std::move(scheduler)) {}
    std::shared_ptr<QPrinter> choosePrinter() override {
        return cancels ? nullptr : PdfImagePrinter(path).choosePrinter();
    }
    bool print(QPrinter& printer, const QImage& picture) const override {
        paintedOnTheGuiThread = paintedOnTheGuiThread || !scheduler_->isRunningWork();
        return ImagePrinter::print(printer, picture);
    }
    QString path;
    bool cancels = false;
    mutable bool paintedOnTheGuiThread = false;

private:
    std::shared_ptr<FakeScheduler> scheduler_;
};

class PreviewJobs : public OutputFixture {
protected:
    void SetUp() override {
        OutputFixture::SetUp();
        printer->path = scratch.filePath("printed.pdf");
        customizeSeams = [this, base = customizeSeams](EditorSeams& seams) {
            base(seams);
            seams.printer = printer;
        };
        writePhoto("a.png", 60, 40);
        writePhoto("b.png", 50, 30);
        open(photo("a.png"));
        rendering->log.clear();
    }
    EditAdjustments exposure(double value) {
        EditAdjustments a;
        a.exposure = value;
        return a;
    }
    int renders() const { return int(rendering->log.filter("render crop").size()); }
    bool shown(Step step) const { return LoggingPreviewRendering::passed(model->renderedDisplayImage(), step); }

    std::shared_ptr<WatchedPrinter> printer = std::make_shared<WatchedPrinter>(scheduler);
};

TEST_F(PreviewJobs, ATorrentOfEditsRendersOneAtATimeAndShowsTheNewest) {
    scheduler->inlineJobs = false;
    for (int i = 1; i <= 1000; ++i) {
        vm().setAdjustments(exposure(i / 1000.0));
        vm().refreshPreview();
    }
    EXPECT_TRUE(vm().isRenderingPreview());
    EXPECT_EQ(scheduler->detachedWaiting(), 1u) << "one render in flight, the rest waiting as one";
    scheduler->runOneDetached();
    scheduler->runPosted();
    EXPECT_TRUE(shown(LoggingPreviewRendering::renderStep)) << "the first finished picture is on the stage";
    EXPECT_EQ(scheduler->detachedWaiting(), 1u) << "the newest request started when the first landed";
    settle();
    EXPECT_EQ(renders(), 2);
    EXPECT_DOUBLE_EQ(rendering->lastPreviewAdjustments.exposure, 1.0);
    EXPECT_FALSE(vm().isRenderingPreview());
    EXPECT_EQ(vm().undoStack().size(), 0) << "rendering pushes nothing";
}

// Within a drag (requests closer than its pause) every render finishes; when the drag pauses, the
// render of an older value stops for the newest, and the render so started is not stopped again.
TEST_F(PreviewJobs, APauseInTheDragStopsTheOlderRenderForTheNewest) {
    scheduler->inlineJobs = false;
    const auto edit = [&](double value, int thenMs) {
        vm().setAdjustments(exposure(value));
        vm().refreshPreview();
        scheduler->advance(thenMs);
    };
    for (int i = 1; i <= 10; ++i)
        edit(i / 10.0, 16);
    scheduler->runOneDetached();
    EXPECT_EQ(rendering->cancelledRenders, 0) << "a render was stopped within the drag";
    scheduler->runPosted();  // lands; the newest of the drag starts
    edit(2.0, 40);           // a pause behind the drag's last render
    scheduler->runOneDetached();
    EXPECT_EQ(rendering->cancelledRenders, 1);
    scheduler->runPosted();  // the newest starts at once
    EXPECT_DOUBLE_EQ(rendering->lastPreviewAdjustments.exposure, 1.0);
    edit(3.0, 40);
    settle();
    EXPECT_EQ(rendering->cancelledRenders, 1) << "the render started for the newest was stopped too";
    EXPECT_EQ(renders(), 4);
    EXPECT_DOUBLE_EQ(rendering->lastPreviewAdjustments.exposure, 3.0);
    EXPECT_TRUE(shown(LoggingPreviewRendering::renderStep));
    EXPECT_FALSE(vm().isRenderingPreview());
}

// A render that finished just before the pause stopped it is a picture of an older state: it carries
// an overtaken ticket, so it is dropped on landing like one stopped on its way, and the newest lands.
TEST_F(PreviewJobs, ARenderOvertakenAfterItFinishedLandsNothing) {
    scheduler->inlineJobs = false;
    vm().setAdjustments(exposure(0.1));
    vm().refreshPreview();
    vm().setAdjustments(exposure(0.2));
    vm().refreshPreview();
    const qint64 before = vm().renderedDisplayImage().cacheKey();
    ASSERT_TRUE(scheduler->runOneDetached());  // the older render finishes; its landing waits
    scheduler->advance(40);                    // the pause stops it for the newest, too late to cut it short
    scheduler->runPosted();
    EXPECT_EQ(rendering->cancelledRenders, 0);
    EXPECT_EQ(vm().renderedDisplayImage().cacheKey(), before) << "the older picture landed";
    EXPECT_TRUE(vm().isRenderingPreview()) << "the newest started when the older one was dropped";
    settle();
    EXPECT_EQ(renders(), 2);
    EXPECT_DOUBLE_EQ(rendering->lastPreviewAdjustments.exposure, 0.2);
    EXPECT_NE(vm().renderedDisplayImage().cacheKey(), before);
    EXPECT_FALSE(vm().isRenderingPreview());
}

// D26: a job's result lands only on its own image, and its busy flag clears either way.
TEST_F(PreviewJobs, ResultsOfAnImageLeftOrTrashedAreDroppedAndTheirBusyFlagsClear) {
    for (const bool trashIt : {false, true}) {
        SCOPED_TRACE(trashIt ? "trashed" : "next image");
        open(photo("a.png"));
        vm().selectImage(0, true);
        settle();
        scheduler->inlineJobs = false;
        vm().setAdjustments(exposure(0.5));
        vm().refreshPreview();
        vm().saveInPlace();
        EXPECT_TRUE(vm().isSavingImage());
        const QByteArray before = digest(photo("a.png"));
        if (trashIt)
            vm().moveCurrentToTrash();
        else
            vm().navigateNext();
        settle();
        scheduler->inlineJobs = true;
        EXPECT_FALSE(vm().isRenderingPreview());
        EXPECT_FALSE(vm().isSavingImage());
        EXPECT_FALSE(vm().isLoadingImage());
        EXPECT_EQ(current(), "b.png");
        EXPECT_FALSE(shown(LoggingPreviewRendering::renderStep)) << "a's render reached b's stage";
        EXPECT_EQ(vm().renderedDisplayImage().size(), QSize(50, 30));
        EXPECT_EQ(digest(photo("a.png")), before) << "a save of the image left was written";
        EXPECT_NE(vm().toastMessage().value_or(""), "Changes saved");
    }
}

// D19 for the preview: the last finished picture stays and the failure is said.
TEST_F(PreviewJobs, AFailedRenderKeepsTheLastPictureAndSaysSo) {
    vm().setAdjustments(exposure(0.3));
    vm().refreshPreview();
    const qint64 last = vm().renderedDisplayImage().cacheKey();
    ASSERT_TRUE(shown(LoggingPreviewRendering::renderStep));
    rendering->previewFails = true;
    vm().setAdjustments(exposure(0.6));
    vm().refreshPreview();
    EXPECT_EQ(vm().renderedDisplayImage().cacheKey(), last);
    EXPECT_TRUE(vm().toastIsError());
    EXPECT_EQ(vm().toastMessage().value_or(""), "The preview could not be rendered.");
    EXPECT_FALSE(vm().isRenderingPreview());
}

TEST_F(PreviewJobs, ClosingTheEditorMidRenderStopsTheRenderAndLandsNothing) {
    scheduler->inlineJobs = false;
    vm().setAdjustments(exposure(0.4));
    vm().refreshPreview();
    ASSERT_EQ(scheduler->detachedWaiting(), 1u);
    model.reset();
    settle();  // the render runs after the editor went: its token is cancelled, its landing finds no editor
    EXPECT_EQ(rendering->cancelledRenders, 1);
}

TEST_F(PreviewJobs, AnImageNotReadAheadShowsAPlaceholderWhileItsPreviewDecodes) {
    writePhoto("other/d.png", 44, 22);
    open(photo("other/d.png"));  // another list: nothing of the first is read ahead any more
    scheduler->inlineJobs = false;
    vm().openURLs({photo("b.png")});
    EXPECT_TRUE(vm().isLoadingImage());
    EXPECT_FALSE(vm().documentInfo()) << "the facts of the image left are not shown as b's";
    EXPECT_NE(vm().renderedDisplayImage().size(), QSize(44, 22)) << "the picture left stands in for b";
    // Output asked for before any picture of b arrived waits for b's full-size picture.
    EXPECT_TRUE(vm().isFullImagePending());
    vm().presentExportSheet();
    settle();
    EXPECT_TRUE(vm().showExportSheet());
    EXPECT_EQ(vm().exportOptions().targetWidth, 50);
    EXPECT_FALSE(vm().isLoadingImage());
    EXPECT_EQ(vm().renderedDisplayImage().size(), QSize(50, 30));
    EXPECT_EQ(vm().documentInfo()->pixelWidth, 50);
}

// A save right after the key press needs the full-size pixels: its worker waits for the decode
// already on its way instead of the GUI thread decoding again.
TEST_F(PreviewJobs, ASaveBeforeTheFullDecodeEndsWaitsForItOnItsWorker) {
    writePhoto("big.png", 2400, 1200);
    vm().openURLs({photo("big.png")});
    ASSERT_TRUE(vm().isFullImagePending());
    QStringList onTheGuiThread;
    loading->beforeDecode = [&](const QString& path, std::optional<int> size) {
        if (!scheduler->isRunningWork()) onTheGuiThread << QFileInfo(path).fileName() + (size ? "" : ":full");
    };
    loading->decodes.clear();
    vm().setAdjustments([] {
        EditAdjustments e;
        e.flipHorizontal = true;
        return e;
    }());
    vm().saveInPlace();  // the fake runs the job here; the decode task still waits
    EXPECT_EQ(vm().toastMessage().value_or(""), "Changes saved");
    settleStill();  // the saved file is decoded again once the user stays on it
    EXPECT_TRUE(onTheGuiThread.isEmpty()) << onTheGuiThread.join(", ").toStdString();
    // Once for the save (the waiting decode task found it done), once for the saved file.
    EXPECT_EQ(loading->decodeCount("big.png:full"), 2) << loading->decodes.join(", ").toStdString();
}

// Printing and the trim render the full-size picture and do their pixel work on workers, with a
// busy flag meanwhile; what was made for an image left behind is not printed or applied (D26).
TEST_F(PreviewJobs, PrintingAndTrimmingWorkOnWorkersAndLandOnlyOnTheirImage) {
    QStringList onTheGuiThread;
    rendering->beforeStep = [&](const QString& step) {
        if (!scheduler->isRunningWork()) onTheGuiThread << step;
    };
    struct Case {
        const char* name;
        std::function<void()> start;
        std::function<bool()> busy;
        std::function<bool()> landed;
    };
    const std::vector<Case> cases = {
        {"print", [&] { vm().printCurrentImage(); }, [&] { return vm().isPrintingImage(); },
         [&] { return QFileInfo(printer->path).size() > 0; }},
        {"trim", [&] { vm().autoTrimTransparentBorders(); }, [&] { return vm().isTrimmingImage(); },
         [&] { return !vm().trimmedSourceCG().isNull(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vm().selectImage(0, true);
        settle();
        QFile::remove(printer->path);
        scheduler->inlineJobs = false;
        c.start();
        EXPECT_TRUE(c.busy());
        vm().navigateNext();
        settle();
        EXPECT_FALSE(c.busy());
        EXPECT_FALSE(c.landed()) << "the work of the image left landed on the next one";

        c.start();
        EXPECT_TRUE(c.busy());
        EXPECT_FALSE(c.landed());
        settle();
        scheduler->inlineJobs = true;
        EXPECT_FALSE(c.busy());
        EXPECT_TRUE(c.landed());
        EXPECT_FALSE(vm().toastIsError()) << vm().toastMessage().value_or("").toStdString();
    }
    EXPECT_TRUE(onTheGuiThread.isEmpty()) << onTheGuiThread.join(", ").toStdString();
    EXPECT_FALSE(printer->paintedOnTheGuiThread);
    EXPECT_EQ(vm().trimmedSourceCG().size(), QSize(50, 30));
    EXPECT_EQ(vm().toastMessage().value_or(""), "50 × 30 px");
}

// The trim bakes the edits it was made of: a newer edit made meanwhile wins, and nothing is baked.
TEST_F(PreviewJobs, ATrimOvertakenByANewerEditIsDropped) {
    scheduler->inlineJobs = false;
    vm().autoTrimTransparentBorders();
    vm().setAdjustments(exposure(0.5));
    settle();
    EXPECT_FALSE(vm().isTrimmingImage());
    EXPECT_TRUE(vm().trimmedSourceCG().isNull());
    EXPECT_DOUBLE_EQ(vm().adjustments().exposure, 0.5);
}

TEST_F(PreviewJobs, APrinterThatWillNotStartSaysSoAndACancelledPanelDoesNothing) {
    printer->cancels = true;
    vm().printCurrentImage();
    EXPECT_FALSE(vm().isPrintingImage());
    EXPECT_TRUE(rendering->log.filter("renderWithOutcome").isEmpty()) << "a cancelled print rendered";

    printer->cancels = false;
    printer->path = scratch.filePath("no such folder/printed.pdf");
    vm().printCurrentImage();
    EXPECT_FALSE(vm().isPrintingImage());
    EXPECT_TRUE(vm().toastIsError());
    EXPECT_EQ(vm().toastMessage().value_or(""), "The picture could not be sent to the printer.");
    EXPECT_EQ(vm().renderedDisplayImage().size(), QSize(60, 40)) << "the picture in view stays";
}

}  // namespace
