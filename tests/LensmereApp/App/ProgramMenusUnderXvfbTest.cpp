// The whole program's menus under Xvfb, where the window system's own key and pointer events show what the
// offscreen views cannot: a menu closed with Escape hands the keyboard back to the image.
#include "LensmereApp/App/ProgramUnderXvfb.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>

// Each stage waits for a pixel to change before the next key or click is sent, so input never
// outruns the window. The stage's centre tells which image is shown, the title's ground whether
// the menu is open.
TEST_F(ProgramUnderXvfb, EscapeClosesAMenuAndTheArrowsMoveTheImagesAgain) {
    const QString folder = scratch.filePath("photos");
    QDir().mkpath(folder);
    // The two reds differ by 160, far beyond the tolerance of 8 below, so one image can't pass for
    // the other.
    const QColor colours[] = {QColor(200, 40, 40), QColor(40, 160, 60)};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(TestImages::writeImage(QStringLiteral("%1/%2.png").arg(folder).arg(i),
                                           TestImages::makeSolid(300, 200, colours[i])));
    // Only 0.png is named; the Right key at the end has to reach 1.png beside it in the folder.
    const QString window = startProgram({QStringLiteral("-x"), folder + "/0.png"});
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";
    const QPoint stageCentre(480, 400);
    // Inside the "File" title of the menu bar, beside its text.
    const QPoint fileTitle(96, 34);
    QImage shot = waitForScreen(QStringLiteral("xvfb-menus-1-opened.png"), [&](const QImage& image) {
        return near(image.pixelColor(stageCentre), colours[0], 8);
    });
    // Taken from this run before any click, so both later comparisons hold whatever colour the
    // title has at rest.
    const QColor titleAtRest = shot.pixelColor(fileTitle);
    // Keys sent by xdotool without a window go to the one with the focus; --sync waits until this
    // window has it.
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));

    // A few pixels away from the sampled point, so the pointer's tip isn't on the pixel being
    // compared.
    ASSERT_TRUE(clickAt(QPoint(104, 26)));
    shot = waitForScreen(QStringLiteral("xvfb-menus-2-file-menu.png"),
                         [&](const QImage& image) { return !near(image.pixelColor(fileTitle), titleAtRest, 4); });
    // Checked again because the wait may end without a match; without an open menu, Escape would
    // prove nothing.
    ASSERT_FALSE(near(shot.pixelColor(fileTitle), titleAtRest, 4)) << "the open menu lights its title";
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("Escape")}));
    // Off the title, so that a pointer resting on it can't be what keeps it lit.
    ASSERT_TRUE(
        run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("480"), QStringLiteral("300")}));
    shot = waitForScreen(QStringLiteral("xvfb-menus-3-escaped.png"),
                         [&](const QImage& image) { return near(image.pixelColor(fileTitle), titleAtRest, 4); });
    EXPECT_TRUE(near(shot.pixelColor(fileTitle), titleAtRest, 4)) << "the closed menu's title stays lit";

    // No click on the image comes first: that could move the keyboard there and hide a menu bar
    // still holding it.
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("Right")}));
    shot = waitForScreen(QStringLiteral("xvfb-menus-4-right-arrow.png"),
                         [&](const QImage& image) { return near(image.pixelColor(stageCentre), colours[1], 8); });
    EXPECT_TRUE(near(shot.pixelColor(stageCentre), colours[1], 8)) << "the menu bar kept the arrow key";
}
