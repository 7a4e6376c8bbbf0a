// Animation playback on the fake clock, printing to PDF, capture through a fake tool on PATH, and
// pasting from a fake clipboard.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"

#include <sys/stat.h>
#include <QImageReader>

namespace {

using AnimationCapture = OutputFixture;

// Plays animations, exports frames, prints, captures the screen and pastes through the view model,
// with time, save panel and clipboard under the test's control. Playback moves when the scheduler
// is advanced, and settle() lets queued work finish before results are read. Output lands in the
// scratch folder and is read back from there. Animated input is built from solid frames 30 degrees
// of hue apart, so twelve of them all differ.
QList<QImage> frames(int count) {
    QList<QImage> out;
    for (int i = 0; i < count; ++i)
        out << TestImages::makeSolid(20, 10, QColor::fromHsv(i * 30 % 360, 200, 200));
    return out;
}

TEST_F(AnimationCapture, PlaysStepsWithWrapAndDropsAStaleProbe) {
    const QString gif = photo("loop.gif");
    ASSERT_TRUE(TestImages::writeFrames(gif, frames(12), 20));
    open(gif);
    ASSERT_TRUE(vm().isAnimatedImage());
    EXPECT_EQ(vm().totalFrameCount(), 12);
    EXPECT_TRUE(vm().isPlayingAnimation());
    EXPECT_EQ(vm().currentFrameIndex(), 0);
    // Each frame lasts 20 units of the fake clock: 19 is one short, the next one turns the frame,
    // and 40 more turn two, giving index 3.
    scheduler->advance(19);
    EXPECT_EQ(vm().currentFrameIndex(), 0);
    scheduler->advance(1);
    EXPECT_EQ(vm().currentFrameIndex(), 1);
    scheduler->advance(40);
    EXPECT_EQ(vm().currentFrameIndex(), 3);

    vm().startAnimationPlayback();  // restarts from the frame on the stage, with one loop
    scheduler->advance(20);
    // A second loop left running beside the new one would have moved on by more than one frame.
    EXPECT_EQ(vm().currentFrameIndex(), 4);

    vm().displayAnimationFrame(0);
    // Stepping back from 0 wraps to 12 - 1 = 11, and stepping by hand also stops playback: the 200
    // units that follow would otherwise turn ten frames.
    vm().stepAnimationFrame(-1);
    EXPECT_EQ(vm().currentFrameIndex(), 11);
    EXPECT_FALSE(vm().isPlayingAnimation());
    scheduler->advance(200);
    EXPECT_EQ(vm().currentFrameIndex(), 11);
    vm().stepAnimationFrame(1);
    EXPECT_EQ(vm().currentFrameIndex(), 0);

    savePanels->answer = scratch.filePath("frame.png");
    vm().displayAnimationFrame(4);
    vm().extractCurrentFrameAsPNG();
    settle();
    // The proposed name counts from one, so index 4 gives 5. The file itself takes the name the
    // panel answers with.
    EXPECT_EQ(savePanels->proposed.last(), "loop-frame-5.png");
    EXPECT_EQ(vm().toastMessage().value_or(""), "Image exported successfully: frame.png");
    EXPECT_EQ(QImageReader(scratch.filePath("frame.png")).size(), QSize(20, 10));

    // A probe that finishes after another image came into view changes nothing.
    const QString still = writePhoto("still.png");
    vm().openURLs({gif});
    // The queue is worked by hand here, because settle() would also finish the probe that has to
    // be outstanding when the other image opens.
    scheduler->runPosted();
    // Stops with one job still waiting, the probe, which then finishes in the settle() after
    // still.png was opened.
    while (scheduler->detachedWaiting() > 1)
        scheduler->runOneDetached();  // the full decode
    scheduler->runPosted();
    vm().openURLs({still});
    settle();
    EXPECT_FALSE(vm().isAnimatedImage());
    EXPECT_FALSE(vm().isPlayingAnimation());
    EXPECT_EQ(current(), "still.png");
}

TEST_F(AnimationCapture, StillFilesProposeFrameOneAndPlayNothing) {
    // The extension alone does not make an animation; with a single frame, starting playback does
    // nothing.
    open(writePhoto("single.gif"));
    EXPECT_FALSE(vm().isAnimatedImage());
    vm().startAnimationPlayback();
    EXPECT_FALSE(vm().isPlayingAnimation());
    vm().extractCurrentFrameAsPNG();
    // The panel is asked during the call itself, so no settle() is needed before looking at the
    // proposal.
    EXPECT_EQ(savePanels->proposed.last(), "single-frame-1.png");
}

TEST_F(AnimationCapture, PrintPlacesOnePageCentredAndNeverEnlarges) {
    const QRect page(0, 0, 1000, 2000);
    struct Case {
        QSize picture;
        QRect placed;
    };
    // A 4000 by 2000 picture is scaled by 0.25 to 1000 by 500 and sits (2000 - 500) / 2 = 750
    // down. 100 by 50 keeps its size and is only centred, at 450 and 975. 1000 by 4000 is limited
    // by height, scaled by 0.5 to 500 by 2000, and sits 250 in.
    for (const Case& c : {Case{{4000, 2000}, {0, 750, 1000, 500}}, Case{{100, 50}, {450, 975, 100, 50}},
                          Case{{1000, 4000}, {250, 0, 500, 2000}}}) {
        EXPECT_EQ(PrintLayout::placement(c.picture, page), c.placed);
    }
    open(writePhoto("print.png", 60, 40));
    vm().printCurrentImage();
    // The file is on disk when the print call returns.
    EXPECT_EQ(head(scratch.filePath("printed.pdf")), "%PDF");
}

// A stand-in capture tool: writes a PNG to its last argument, or exits without one.
void installTool(const QString& folder, const QString& name, bool writes) {
    QDir().mkpath(folder);
    const QString script = QDir(folder).filePath(name);
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The empty loop walks through the arguments and leaves the last one in the shell variable,
    // which is the path to write to.
    file.write("#!/bin/sh\nfor last; do :; done\n");
    // cp is named by its full path because the tests replace PATH with a folder that holds only
    // the fake tool. Without this line the script succeeds but leaves no file, like a capture the
    // user cancelled.
    if (writes) file.write("/bin/cp \"$LENSMERE_FAKE_CAPTURE\" \"$last\"\n");
    file.write("exit 0\n");
    // Closing flushes the buffered script to disk before it can be run.
    file.close();
    ::chmod(QFile::encodeName(script).constData(), 0755);
}

TEST_F(AnimationCapture, CaptureRunsTheFirstToolOnPathAndOpensItsFile) {
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath("runtime")));
    QDir().mkpath(scratch.filePath("runtime"));
    // Given its present value, PATH does not change yet; the plain qputenv calls below then fall
    // within the scope of this guard.
    const ScopedEnvironment path("PATH", qgetenv("PATH"));
    const QString source = writePhoto("grab.png", 30, 20);
    const ScopedEnvironment fake("LENSMERE_FAKE_CAPTURE", QFile::encodeName(source));
    // The earlier hook is captured by value and run first, so the fixture's other fakes stay and
    // only the screen capture is replaced by the real one. It is set before this test first calls
    // vm().
    customizeSeams = [this, base = customizeSeams](EditorSeams& seams) {
        base(seams);
        seams.screenCapture = std::make_shared<DesktopScreenCapture>();
    };

    // This folder is never created, so the search for a tool finds nothing.
    qputenv("PATH", QFile::encodeName(scratch.filePath("none")));
    vm().captureInteractiveScreenshot();
    settle();
    EXPECT_TRUE(vm().toastIsError());
    EXPECT_TRUE(vm().toastMessage().value_or("").startsWith("No screen-capture tool found"));

    installTool(scratch.filePath("cancel"), "maim", false);
    qputenv("PATH", QFile::encodeName(scratch.filePath("cancel")));
    // Clears the error of the run before, so that the missing toast below can be credited to the
    // cancelled capture.
    vm().setToastMessage(std::nullopt);
    vm().captureInteractiveScreenshot();
    settle();
    EXPECT_FALSE(vm().toastMessage().has_value());
    EXPECT_EQ(vm().selectedTab(), EditorViewModel::InspectorTab::adjust);

    installTool(scratch.filePath("tools"), "gnome-screenshot", true);
    qputenv("PATH", QFile::encodeName(scratch.filePath("tools")));
    vm().captureInteractiveScreenshot();
    vm().captureInteractiveScreenshot();  // twice within one second: two files
    settle();
    const QString captures = EditorViewModel::capturesFolderPath();
    EXPECT_EQ(QFileInfo(captures).path(), scratch.filePath("runtime"));
    // Qt gives each class of user one hexadecimal digit, so 0x0077 covers read, write and execute
    // for group and others. It is not the octal 077 of chmod.
    EXPECT_EQ(QFileInfo(captures).permissions() & 0x0077, 0) << "captures are private";
    const QStringList shots = entries(captures);
    ASSERT_EQ(shots.size(), 2) << shots.join(',').toStdString();
    EXPECT_TRUE(shots.first().startsWith("Screenshot-"));
    EXPECT_TRUE(current().startsWith("Screenshot-"));
    EXPECT_EQ(vm().selectedTab(), EditorViewModel::InspectorTab::annotate);
    EXPECT_EQ(vm().toastMessage().value_or(""), "Screenshot captured — ready to annotate or beautify");
}

TEST_F(AnimationCapture, PasteOpensFilesFirstThenImageDataAndRefusesText) {
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath("runtime")));
    QDir().mkpath(scratch.filePath("runtime"));
    const QString a = writePhoto("a.png"), b = writePhoto("b.png");

    clipboard->setText("only words");
    vm().pasteImageFromClipboard();
    EXPECT_EQ(vm().toastMessage().value_or(""), "No image found on the clipboard.");
    EXPECT_TRUE(vm().toastIsError());

    // Files and image data are offered together. The files win, and the captures folder still
    // missing afterwards shows that the image data was not saved.
    clipboard->files = {b, a};
    clipboard->setImage(TestImages::makeSolid(8, 8, Qt::red));
    vm().pasteImageFromClipboard();
    settle();
    EXPECT_EQ(names(), (QStringList{"a.png", "b.png"}));
    EXPECT_FALSE(QFileInfo::exists(EditorViewModel::capturesFolderPath()));

    clipboard->files.clear();
    // The image set earlier is still on the clipboard and is used now that the files are gone. Two
    // pastes without a settle() between them must still give two files.
    vm().pasteImageFromClipboard();
    vm().pasteImageFromClipboard();
    settle();
    const QStringList pasted = entries(EditorViewModel::capturesFolderPath());
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_TRUE(pasted.first().startsWith("Clipboard-"));
    EXPECT_EQ(vm().toastMessage().value_or(""), "Opened image from clipboard");
    EXPECT_EQ(names().size(), 2);
}

}  // namespace
