// The inspector in the real program under Xvfb: a drag on a slider re-renders the stage as it goes, and one undo
// takes the whole drag back.
#include "LensmereApp/App/ProgramUnderXvfb.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTest>

TEST_F(ProgramUnderXvfb, ASliderDragBrightensTheStageAndOneUndoTakesItBack) {
    const QString folder = scratch.filePath("photos");
    QDir().mkpath(folder);
    const QColor grey(110, 110, 110);
    ASSERT_TRUE(TestImages::writeImage(folder + "/grey.png", TestImages::makeSolid(300, 200, grey)));
    const QString window = startProgram({folder + "/grey.png"});
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";

    // The window sits at the origin, 1280 × 820; the exposure slider's handle rests at the middle of its track,
    // the first slider under the "Light, Color & Detail" header.
    const QPoint stageCentre(480, 400);
    const QPoint handle(1120, 754);
    QImage shot = waitForScreen(QStringLiteral("xvfb-inspector-1-opened.png"),
                                [&](const QImage& image) { return near(image.pixelColor(stageCentre), grey, 8); });
    ASSERT_TRUE(near(shot.pixelColor(stageCentre), grey, 8)) << "the photo is on the stage";

    QStringList drag{QStringLiteral("xdotool"),   QStringLiteral("mousemove"), QString::number(handle.x()),
                     QString::number(handle.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int dx = 15; dx <= 90; dx += 15)
        drag << QStringLiteral("mousemove") << QString::number(handle.x() + dx) << QString::number(handle.y());
    drag << QStringLiteral("mouseup") << QStringLiteral("1");
    ASSERT_TRUE(run(drag));
    shot = waitForScreen(QStringLiteral("xvfb-inspector-2-dragged.png"),
                         [&](const QImage& image) { return image.pixelColor(stageCentre).red() > grey.red() + 40; });
    EXPECT_GT(shot.pixelColor(stageCentre).red(), grey.red() + 40) << "the drag brightened the stage";

    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    ASSERT_TRUE(run({QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("ctrl+z")}));
    shot = waitForScreen(QStringLiteral("xvfb-inspector-3-undone.png"),
                         [&](const QImage& image) { return near(image.pixelColor(stageCentre), grey, 8); });
    EXPECT_TRUE(near(shot.pixelColor(stageCentre), grey, 8)) << "one undo takes the whole drag back";
}

// A drag whose renders take long (each is held 4 s on its worker): the window goes on drawing while they
// run, its working indicator turning in the stage's corner over the last finished picture, and the newest
// value reaches the stage when the renders are done.
TEST_F(ProgramUnderXvfb, DuringASlowDragTheWindowKeepsDrawingItsWorkingIndicator) {
    const QString folder = scratch.filePath("photos");
    QDir().mkpath(folder);
    const QColor grey(110, 110, 110);
    ASSERT_TRUE(TestImages::writeImage(folder + "/grey.png", TestImages::makeSolid(300, 200, grey)));
    // Long enough for two grabs of the corner on a loaded machine, where one grab can take a second or more.
    environment.insert(QStringLiteral("LENSMERE_FAULT_PREVIEW_DELAY_MS"), QStringLiteral("4000"));
    const QString window = startProgram({folder + "/grey.png"});
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";
    const QPoint stageCentre(480, 400);
    const QPoint handle(1120, 754);
    // The indicator sits 12 px inside the stage's top-right corner (the stage ends at x 959, starts at y 53).
    const QRect indicator(915, 58, 44, 30);
    // The first picture's own render is held too: the corner is taken as idle only once the indicator has gone,
    // which on a loaded machine can be after the photo is already on the stage.
    const auto cornerIsPlain = [&](const QImage& image) {
        QSet<QRgb> colours;
        const QImage corner = image.copy(indicator);
        for (int y = 0; y < corner.height(); ++y)
            for (int x = 0; x < corner.width(); ++x)
                colours.insert(corner.pixel(x, y));
        return colours.size() <= 4;
    };
    QImage shot = waitForScreen(QStringLiteral("xvfb-working-1-opened.png"), [&](const QImage& image) {
        return near(image.pixelColor(stageCentre), grey, 8) && cornerIsPlain(image);
    });
    ASSERT_TRUE(near(shot.pixelColor(stageCentre), grey, 8)) << "the photo is on the stage";
    ASSERT_TRUE(cornerIsPlain(shot)) << "the first picture's render ended";
    const QImage idle = shot.copy(indicator);

    QStringList drag{QStringLiteral("xdotool"),   QStringLiteral("mousemove"), QString::number(handle.x()),
                     QString::number(handle.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int dx = 15; dx <= 90; dx += 15)
        drag << QStringLiteral("mousemove") << QString::number(handle.x() + dx) << QString::number(handle.y());
    drag << QStringLiteral("mouseup") << QStringLiteral("1");
    ASSERT_TRUE(run(drag));

    // Two different frames of the indicator while the stage still shows the unrendered picture: the window
    // redraws while the render runs.
    QList<QImage> frames;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && frames.size() < 2) {
        shot = screenshot(QStringLiteral("xvfb-working-2-rendering.png"));
        const QImage corner = shot.copy(indicator);
        if (corner == idle) continue;                             // not yet showing, or already done
        if (!near(shot.pixelColor(stageCentre), grey, 8)) break;  // the render finished first
        if (frames.isEmpty() || frames.last() != corner) frames << corner;
    }
    EXPECT_EQ(frames.size(), 2) << "the working indicator did not turn while the render ran";

    shot = waitForScreen(QStringLiteral("xvfb-working-3-done.png"), [&](const QImage& image) {
        return image.pixelColor(stageCentre).red() > grey.red() + 40 && image.copy(indicator) == idle;
    });
    EXPECT_GT(shot.pixelColor(stageCentre).red(), grey.red() + 40) << "the newest value reached the stage";
    EXPECT_EQ(shot.copy(indicator), idle) << "the indicator went with the work";
    EXPECT_EQ(program.state(), QProcess::Running);
}
