// The work sheets in the real program under Xvfb: each opens from its menu shortcut over the window, is grabbed for
// a person to look at (xvfb-sheet-*.png in the build folder), and the export and duplicate sheets close on Escape
// while the batch sheet stays open.
#include "LensmereApp/App/ProgramUnderXvfb.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>

namespace {

// The sheets' ground, drawn in their left padding at the window's middle height.
const QColor kSheetGround(0x1c, 0x1d, 0x24);
// The window sits at the origin of the bare server at 1280 × 820; a sheet is centred on it.
QPoint leftPadding(int sheetWidth) {
    return QPoint(640 - sheetWidth / 2 + 8, 410);
}

}  // namespace

TEST_F(ProgramUnderXvfb, EachWorkSheetOpensFromItsShortcutAndIsGrabbed) {
    const QString folder = scratch.filePath("photos");
    QDir().mkpath(folder);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(TestImages::writeImage(QStringLiteral("%1/%2.jpg").arg(folder).arg(i),
                                           TestImages::makeSolid(600, 400, QColor(200, 60 + 60 * i, 40))));

    const QString window = startProgram({QStringLiteral("-x"), folder + "/0.jpg"});
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";
    const QColor firstPhoto(200, 60, 40);
    waitForScreen(QStringLiteral("xvfb-sheet-0-window.png"),
                  [&](const QImage& image) { return near(image.pixelColor(480, 400), firstPhoto, 10); });
    // No window manager: a click gives the window the keyboard.
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("480"),
                     QStringLiteral("400"), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));

    const auto press = [&](const char* keys) {
        ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("key"), QString::fromLatin1(keys)}));
    };
    const auto sheetShown = [&](const char* name, int width) {
        const QImage shot = waitForScreen(QString::fromLatin1(name), [&](const QImage& image) {
            return near(image.pixelColor(leftPadding(width)), kSheetGround, 6);
        });
        return near(shot.pixelColor(leftPadding(width)), kSheetGround, 6);
    };
    const auto sheetGone = [&](const char* name, int width) {
        const QImage shot = waitForScreen(QString::fromLatin1(name), [&](const QImage& image) {
            return !near(image.pixelColor(leftPadding(width)), kSheetGround, 6);
        });
        return !near(shot.pixelColor(leftPadding(width)), kSheetGround, 6);
    };

    press("ctrl+shift+e");
    EXPECT_TRUE(sheetShown("xvfb-sheet-export.png", 440)) << "the export sheet, 440 wide";
    press("Escape");
    EXPECT_TRUE(sheetGone("xvfb-sheet-export-closed.png", 440)) << "Escape cancels the export sheet";

    press("ctrl+alt+d");
    EXPECT_TRUE(sheetShown("xvfb-sheet-duplicates.png", 560)) << "the duplicate finder, 560 wide";
    press("Escape");
    EXPECT_TRUE(sheetGone("xvfb-sheet-duplicates-closed.png", 560)) << "Escape closes the duplicate finder";

    press("ctrl+shift+b");
    EXPECT_TRUE(sheetShown("xvfb-sheet-batch.png", 450)) << "the batch sheet, 450 wide";
    // Escape must leave it open. Whether it did shows only once Escape has been handled: a click after it, on the
    // sheet's metadata switch, turns the switch off where the sheet still stands (the events come in order).
    const QPoint stripSwitchTrack(462, 413);
    const QColor switchedOff(64, 65, 71);
    press("Escape");
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("452"),
                     QStringLiteral("413"), QStringLiteral("click"), QStringLiteral("1")}));
    const QImage afterEscape =
        waitForScreen(QStringLiteral("xvfb-sheet-batch-after-escape.png"),
                      [&](const QImage& image) { return near(image.pixelColor(stripSwitchTrack), switchedOff, 8); });
    EXPECT_TRUE(near(afterEscape.pixelColor(stripSwitchTrack), switchedOff, 8))
        << "the click after Escape reached the sheet";
    EXPECT_TRUE(near(afterEscape.pixelColor(leftPadding(450)), kSheetGround, 6)) << "the batch sheet has no shortcuts";
}

// Closing the window over an unsaved edit asks first, each time: the question dims the window, Escape keeps it
// and Discard closes it.
TEST_F(ProgramUnderXvfb, ClosingOverAnUnsavedEditAsksEachTime) {
    const QString folder = scratch.filePath("photos");
    QDir().mkpath(folder);
    const QColor photo(60, 160, 220);
    ASSERT_TRUE(TestImages::writeImage(folder + "/a.jpg", TestImages::makeSolid(600, 400, photo)));
    const QString window = startProgram({folder + "/a.jpg"});
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";
    // On the photo before and after its quarter turn, above where the question stands at the window's middle.
    const QPoint onPhoto(300, 150);
    const auto photoShown = [&](const char* name, bool undimmed) {
        const QImage shot = waitForScreen(QString::fromLatin1(name), [&](const QImage& image) {
            return near(image.pixelColor(onPhoto), photo, 12) == undimmed;
        });
        return near(shot.pixelColor(onPhoto), photo, 12) == undimmed;
    };
    ASSERT_TRUE(photoShown("xvfb-discard-0-window.png", true));
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("480"),
                     QStringLiteral("400"), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    ASSERT_TRUE(key(QStringLiteral("ctrl+r")));  // a quarter turn: an unsaved edit

    for (const char* shot : {"xvfb-discard-1-asked.png", "xvfb-discard-2-asked-again.png"}) {
        SCOPED_TRACE(shot);
        // The window's close button, the first of the title bar's three.
        ASSERT_TRUE(clickInWindow(window, QPoint(23, 26)));
        EXPECT_TRUE(photoShown(shot, false)) << "the question did not come";
        EXPECT_EQ(program.state(), QProcess::Running);
        ASSERT_TRUE(key(QStringLiteral("Escape")));
        EXPECT_TRUE(photoShown("xvfb-discard-3-kept.png", true));
    }
    EXPECT_EQ(program.state(), QProcess::Running);
    // Discard, the question's first button, closes the window and ends the program.
    ASSERT_TRUE(clickInWindow(window, QPoint(23, 26)));
    ASSERT_TRUE(photoShown("xvfb-discard-4-asked.png", false));
    ASSERT_TRUE(clickInWindow(window, QPoint(596, 428)));
    EXPECT_TRUE(program.waitForFinished(60000));
}
