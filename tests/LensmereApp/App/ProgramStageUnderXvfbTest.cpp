// The whole program's stage under Xvfb, drawn by the window's own renderer: what the offscreen software renderer
// draws differently (thin lines between two pixels) shows only here.
#include "LensmereApp/App/ProgramUnderXvfb.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>

namespace {
int brightness(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return (c.red() + c.green() + c.blue()) / 3;
}
// Runs of pixels between `from` and `to` (exclusive) along a row or a column that are lighter than the dark
// picture and darker than the frame's white: the thirds lines crossed.
int thirdsCrossed(const QImage& image, QPoint from, QPoint to) {
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    int runs = 0;
    bool inside = false;
    for (QPoint p = from + step; p != to; p += step) {
        const int b = brightness(image, p.x(), p.y());
        const bool line = b > 95 && b < 200;
        if (line && !inside) ++runs;
        inside = line;
    }
    return runs;
}
// From `start` along `step` to the crop frame's white outline.
QPoint frameEdge(const QImage& image, QPoint start, QPoint step) {
    QPoint p = start;
    while (image.rect().contains(p) && brightness(image, p.x(), p.y()) < 200)
        p += step;
    return p;
}
}  // namespace

TEST_F(ProgramUnderXvfb, TheCropFrameDrawsItsThirds) {
    const QString folder = scratch.filePath("photos");
    QDir().mkpath(folder);
    // Larger than the preview, in a dark grey the thirds' 45 % white stands out on.
    ASSERT_TRUE(TestImages::writeImage(folder + "/dark.png", TestImages::makeSolid(2400, 1600, QColor(50, 50, 50))));
    const QString window = startProgram({QStringLiteral("-x"), folder + "/dark.png"});
    ASSERT_FALSE(window.isEmpty()) << "the program's window did not come up";
    const QPoint stageCentre(480, 400);
    waitForScreen(QStringLiteral("xvfb-stage-1-opened.png"),
                  [&](const QImage& image) { return near(image.pixelColor(stageCentre), QColor(50, 50, 50), 6); });
    // The toolbar's crop button.
    ASSERT_TRUE(clickAt(QPoint(632, 26)));
    ASSERT_TRUE(
        run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("790")}));
    const QPoint probe(430, 400);  // off the middle, where the edge handles sit
    // The frame and its thirds may come in separate frames of the window: the wait is for all of it.
    const auto cropDrawn = [&](const QImage& image) {
        const QPoint top = frameEdge(image, probe, QPoint(0, -1));
        const QPoint bottom = frameEdge(image, probe, QPoint(0, 1));
        if (top.y() <= 60 || bottom.y() - top.y() <= 300) return false;
        const QPoint row(probe.x(), top.y() + (bottom.y() - top.y()) / 6);
        const QPoint left = frameEdge(image, row, QPoint(-1, 0));
        const QPoint right = frameEdge(image, row, QPoint(1, 0));
        return right.x() - left.x() > 300 && thirdsCrossed(image, top + QPoint(0, 3), bottom - QPoint(0, 3)) == 2 &&
               thirdsCrossed(image, left + QPoint(3, 0), right - QPoint(3, 0)) == 2;
    };
    const QImage shot = waitForScreen(QStringLiteral("xvfb-stage-2-crop.png"), cropDrawn);
    const QPoint top = frameEdge(shot, probe, QPoint(0, -1));
    const QPoint bottom = frameEdge(shot, probe, QPoint(0, 1));
    ASSERT_GT(bottom.y() - top.y(), 300) << "no crop frame on the stage";
    EXPECT_EQ(thirdsCrossed(shot, top + QPoint(0, 3), bottom - QPoint(0, 3)), 2) << "horizontal thirds";
    const QPoint row(probe.x(), top.y() + (bottom.y() - top.y()) / 6);
    const QPoint left = frameEdge(shot, row, QPoint(-1, 0));
    const QPoint right = frameEdge(shot, row, QPoint(1, 0));
    ASSERT_GT(right.x() - left.x(), 300);
    EXPECT_EQ(thirdsCrossed(shot, left + QPoint(3, 0), right - QPoint(3, 0)), 2) << "vertical thirds";
}
