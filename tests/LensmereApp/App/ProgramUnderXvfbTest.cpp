// The whole program under Xvfb: opening, keys, clicks, the filmstrip, the grid and the single-window hand-over.
#include "LensmereApp/App/ProgramUnderXvfb.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QTest>

TEST_F(ProgramUnderXvfb, OpensItsArgumentAndFollowsKeysAndClicks) {
    const QString folder = scratch.filePath("photos");
    QDir().mkpath(folder);
    const QColor colours[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 70, 210)};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(TestImages::writeImage(QStringLiteral("%1/%2.png").arg(folder).arg(i),
                                           TestImages::makeSolid(300, 200, colours[i])));

    const QString window = startProgram({QStringLiteral("-x"), folder + "/0.png"});
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";

    // The window sits at the origin of the bare server: 1280 × 820, the stage left, the inspector right and
    // the filmstrip's bar along the bottom of the centre column.
    const QPoint stageCentre(480, 400);
    // Inside the inspector's 14-pixel side padding, which its tab content never covers.
    const QPoint inspector(1280 - 320 + 7, 400);
    const QPoint filmstrip(480, 820 - 38);
    // The window draws in its own time: the wait is for all of it.
    const auto opened = [&](const QImage& image) {
        return near(image.pixelColor(stageCentre), colours[0], 8) &&
               near(image.pixelColor(inspector), QColor(0x18, 0x1a, 0x25), 6) &&
               near(image.pixelColor(filmstrip), QColor(0x1b, 0x1d, 0x29), 6) &&
               near(image.pixelColor(4, 58), QColor(22, 23, 27), 6);
    };
    QImage shot = waitForScreen(QStringLiteral("xvfb-1-opened.png"), opened);
    EXPECT_TRUE(near(shot.pixelColor(stageCentre), colours[0], 8)) << "the argument's image is on the stage";
    EXPECT_TRUE(near(shot.pixelColor(inspector), QColor(0x18, 0x1a, 0x25), 6)) << "the inspector column";
    EXPECT_TRUE(near(shot.pixelColor(filmstrip), QColor(0x1b, 0x1d, 0x29), 6)) << "the filmstrip bar";
    EXPECT_TRUE(near(shot.pixelColor(4, 58), QColor(22, 23, 27), 6)) << "the stage's dark backdrop";

    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("Right")}));
    shot = waitForScreen(QStringLiteral("xvfb-2-right-arrow.png"),
                         [&](const QImage& image) { return near(image.pixelColor(stageCentre), colours[1], 8); });
    EXPECT_TRUE(near(shot.pixelColor(stageCentre), colours[1], 8)) << "the right arrow shows the next image";

    // The next chevron sits 16 from the stage's right edge, at its middle.
    const int stageRight = 1280 - 321;
    const int stageMiddle = 53 + (820 - 53 - 77) / 2;
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(stageRight - 34),
                     QString::number(stageMiddle), QStringLiteral("click"), QStringLiteral("1")}));
    shot = waitForScreen(QStringLiteral("xvfb-3-chevron.png"),
                         [&](const QImage& image) { return near(image.pixelColor(stageCentre), colours[2], 8); });
    EXPECT_TRUE(near(shot.pixelColor(stageCentre), colours[2], 8)) << "the chevron shows the next image";

    // The filmstrip shows every file's thumbnail: the green second file is somewhere along the bar.
    const auto anyPixelNear = [](const QImage& image, const QRect& area, const QColor& colour) {
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
                if (near(image.pixelColor(x, y), colour, 10)) return true;
        return false;
    };
    const QRect stripRow(230, 820 - 70, 700, 60);
    shot = waitForScreen(QStringLiteral("xvfb-3b-filmstrip.png"),
                         [&](const QImage& image) { return anyPixelNear(image, stripRow, colours[1]); });
    EXPECT_TRUE(anyPixelNear(shot, stripRow, colours[1])) << "the filmstrip shows the thumbnails";

    // G shows the grid: cards with the files' thumbnails in place of the stage, scrolled with the wheel, and G
    // again brings the stage back.
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("g")}));
    const QRect cards(0, 100, 900, 400);
    shot = waitForScreen(QStringLiteral("xvfb-3c-grid.png"), [&](const QImage& image) {
        return !near(image.pixelColor(stageCentre), colours[2], 8) && anyPixelNear(image, cards, colours[1]);
    });
    EXPECT_TRUE(anyPixelNear(shot, cards, colours[1])) << "the grid shows the cards";
    EXPECT_FALSE(near(shot.pixelColor(stageCentre), colours[2], 8)) << "the grid takes the stage's place";
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("480"),
                     QStringLiteral("400"), QStringLiteral("click"), QStringLiteral("5")}));
    screenshot(QStringLiteral("xvfb-3d-grid-scrolled.png"));
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("g")}));
    shot = waitForScreen(QStringLiteral("xvfb-3e-stage-again.png"),
                         [&](const QImage& image) { return near(image.pixelColor(stageCentre), colours[2], 8); });
    EXPECT_TRUE(near(shot.pixelColor(stageCentre), colours[2], 8)) << "G again shows the stage";

    // Ctrl+Right belongs to the menus, not to the image keys: nothing moves.
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("ctrl+Right")}));
    // A second launch hands its path over and exits; the running window shows it.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(LENSMERE_APP_PATH), {folder + "/0.png"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    shot = waitForScreen(QStringLiteral("xvfb-4-handed-over.png"),
                         [&](const QImage& image) { return near(image.pixelColor(stageCentre), colours[0], 8); });
    EXPECT_TRUE(near(shot.pixelColor(stageCentre), colours[0], 8)) << "the second launch's file is shown";
    EXPECT_EQ(program.state(), QProcess::Running);
}

// The studio toolbar and the 4-Up compare view as a person sees them: the toolbar's button enters side by side,
// the picker's segment chooses 4-Up, and the four panes show the current file and the three after it.
TEST_F(ProgramUnderXvfb, TheToolbarEntersSideBySideAndFourUpShowsFourFiles) {
    const QString folder = scratch.filePath("photos");
    QDir().mkpath(folder);
    const QColor colours[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 70, 210), QColor(220, 200, 40),
                              QColor(160, 60, 200)};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(TestImages::writeImage(QStringLiteral("%1/%2.png").arg(folder).arg(i),
                                           TestImages::makeSolid(300, 200, colours[i])));
    ASSERT_FALSE(startProgram({QStringLiteral("-x"), folder + "/0.png"}).isEmpty());

    // The window is 1280 wide at the origin; the row is 52 high. The panel toggles stand highlighted (filled with
    // the accent colour) near the trailing end, the favourite button plain in the middle.
    const QColor accent(91, 108, 249);
    const QPoint stageCentre(480, 400);
    const QPoint inspectorToggle(1162, 25), favourite(770, 25), sideBySide(526, 25), sideBySideFill(514, 16);
    QImage shot = waitForScreen(QStringLiteral("xvfb-toolbar-full.png"), [&](const QImage& image) {
        return near(image.pixelColor(stageCentre), colours[0], 8) &&
               near(image.pixelColor(inspectorToggle), accent, 12);
    });
    shot.copy(0, 0, 1280, 52).save(QStringLiteral("xvfb-toolbar.png"));
    EXPECT_TRUE(near(shot.pixelColor(inspectorToggle), accent, 12)) << "the inspector toggle is highlighted";
    EXPECT_LT(shot.pixelColor(favourite).blue(), 120) << "the favourite button is plain";
    const int plainBlue = shot.pixelColor(sideBySideFill).blue();

    ASSERT_TRUE(clickAt(sideBySide));
    const QPoint fourUpSegment(115, 66), twoUpSegment(30, 66);
    shot = waitForScreen(QStringLiteral("xvfb-compare-2up.png"), [&](const QImage& image) {
        return near(image.pixelColor(QPoint(960, 470)), colours[1], 8) &&
               image.pixelColor(sideBySideFill).blue() > plainBlue + 15;
    });
    EXPECT_TRUE(near(shot.pixelColor(QPoint(960, 470)), colours[1], 8)) << "two-up shows B, the next file";
    EXPECT_GT(shot.pixelColor(sideBySideFill).blue(), plainBlue + 15) << "the side-by-side button is highlighted";

    ASSERT_TRUE(clickAt(QPoint(139, 73)));
    const QPoint paneCentres[] = {{320, 300}, {960, 300}, {320, 660}, {960, 660}};
    shot = waitForScreen(QStringLiteral("xvfb-compare-4up.png"), [&](const QImage& image) {
        for (int slot = 0; slot < 4; ++slot)
            if (!near(image.pixelColor(paneCentres[slot]), colours[slot], 8)) return false;
        return near(image.pixelColor(fourUpSegment), accent, 12) && !near(image.pixelColor(twoUpSegment), accent, 40);
    });
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(near(shot.pixelColor(paneCentres[slot]), colours[slot], 8)) << "slot " << slot;
    EXPECT_TRUE(near(shot.pixelColor(fourUpSegment), accent, 12)) << "the chosen segment is filled";
    EXPECT_FALSE(near(shot.pixelColor(twoUpSegment), accent, 40)) << "the other segments are not";
    EXPECT_EQ(program.state(), QProcess::Running);
}
