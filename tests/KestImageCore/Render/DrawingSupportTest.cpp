/*
 * Tests the region blur and two small geometry helpers used for drawing. A blur request names a
 * region in image coordinates, which may lie outside the image, and returns a picture of that
 * region counted from its own corner. The tests use flat and two-tone images, where the right
 * pixel values are known without a reference picture.
 */
#include "KestImageCore/Render/DrawingSupport.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

TEST(DrawingSupport, BlursKeepConstantsAndRepeatTheEdges) {
    const QImage flat = TestImages::makeSolid(700, 500, QColor(40, 120, 200));
    // One tile, several tiles (over all cores), and the shrunk road for wide blurs.
    for (const double sigma : {0.0, 2.5, 6.0, 40.0}) {
        SCOPED_TRACE(sigma);
        const QImage blurred = DrawingSupport::blurredRegion(flat, QRect(0, 0, 700, 500), sigma);
        ASSERT_EQ(blurred.size(), QSize(700, 500));
        // Opposite corners, the centre and one more point. If pixels beyond the border counted as
        // black or clear, the corners would come out darker; the tolerance of 1 allows for
        // rounding.
        for (const QPoint p : {QPoint(0, 0), QPoint(350, 250), QPoint(699, 499), QPoint(257, 3)})
            EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(blurred, p.x(), p.y()), QColor(40, 120, 200), 1));
    }
    // A region beyond the image reads the repeated edge pixels.
    const QImage quadrants = TestImages::makeQuadrants(100, 100, Qt::red, Qt::green, Qt::blue, Qt::white);
    // The region lies wholly beyond the top left corner, so each pixel it reads repeats the red
    // corner. Point (5, 5) of the result stands for (-45, -45) in the image.
    const QImage outside = DrawingSupport::blurredRegion(quadrants, QRect(-50, -50, 10, 10), 2);
    EXPECT_EQ(TestImages::pixelAt(outside, 5, 5), QColor(Qt::red));
}

TEST(DrawingSupport, BlurSpreadsAnEdgeSymmetricallyAndShiftsItsSample) {
    // Equal upper and lower halves leave a single vertical edge between columns 299 and 300.
    const QImage edge = TestImages::makeQuadrants(600, 40, Qt::black, Qt::white, Qt::black, Qt::white);
    const QImage blurred = DrawingSupport::blurredRegion(edge, QRect(0, 0, 600, 40), 5);
    // Half way at the edge, rising monotonically across it.
    const int left = TestImages::pixelAt(blurred, 299, 20).red();
    const int right = TestImages::pixelAt(blurred, 300, 20).red();
    // The two columns lie equally far from the edge, so their values must add up to about full
    // white.
    EXPECT_NEAR(left + right, 255, 4);
    int previous = 0;
    for (int x = 280; x < 320; ++x) {
        const int value = TestImages::pixelAt(blurred, x, 20).red();
        EXPECT_GE(value, previous);
        previous = value;
    }
    // Fifty pixels are ten sigmas, where the blur must leave pure black and pure white.
    EXPECT_EQ(TestImages::pixelAt(blurred, 250, 20).red(), 0);
    EXPECT_EQ(TestImages::pixelAt(blurred, 350, 20).red(), 255);
    // Reading 100 pixels further left moves the edge 100 pixels right.
    const QImage shifted = DrawingSupport::blurredRegion(edge, QRect(0, 0, 600, 40), 0, QPoint(100, 0));
    // Sigma 0 isolates the shift: column 399 reads column 299, still black, and 400 reads 300, the
    // first white one.
    EXPECT_EQ(TestImages::pixelAt(shifted, 399, 20).red(), 0);
    EXPECT_EQ(TestImages::pixelAt(shifted, 400, 20).red(), 255);
    // The layout of an ARGB32 source is kept.
    const QImage argb = edge.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(DrawingSupport::blurredRegion(argb, QRect(0, 0, 50, 40), 3).format(),
              QImage::Format_ARGB32_Premultiplied);
    // An empty region gives a null image.
    EXPECT_TRUE(DrawingSupport::blurredRegion(edge, QRect(), 3).isNull());
}

TEST(DrawingSupport, ScaleAndOutwardRounding) {
    // The scale is the long side divided by 1000 with a floor of 0.5: 400 would give 0.4 and is
    // raised.
    EXPECT_DOUBLE_EQ(DrawingSupport::markupScale(400, 300), 0.5);
    EXPECT_DOUBLE_EQ(DrawingSupport::markupScale(1800, 1200), 1.8);
    EXPECT_DOUBLE_EQ(DrawingSupport::markupScale(3000, 4000), 4.0);
    // The left and top edges round down, the right and bottom ones up: 1.5 to 4.5 becomes 1 to 5,
    // a width of 4.
    EXPECT_EQ(DrawingSupport::outwardRect(1.5, 2.2, 3.0, 0.5), QRect(1, 2, 4, 1));
    // Negative edges must also go outwards; cutting -1.5 to -1 would lose half a pixel.
    EXPECT_EQ(DrawingSupport::outwardRect(-1.5, -0.5, 1.0, 1.0), QRect(-2, -1, 2, 2));
    // NaN and sizes too large for an integer give an empty result, because converting them to int
    // is undefined.
    EXPECT_FALSE(DrawingSupport::outwardRect(std::numeric_limits<double>::quiet_NaN(), 0, 1, 1));
    EXPECT_FALSE(DrawingSupport::outwardRect(0, 0, 1e300, 1));
}
