// The light road of `qr`: libpng and libjpeg give the plane the decoder chain gives, and they
// leave every file they cannot read cleanly to the chain.
#include "LensmereCLI/BarcodePixels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

// A picture whose orientation shows: a dark square in the top-left corner, over transparency on
// the right half.
QImage marked(bool alpha) {
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(QColor(200, 180, 40));
    QPainter painter(&image);
    painter.fillRect(0, 0, 12, 12, Qt::black);
    if (alpha) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(30, 0, 30, 40, QColor(20, 60, 200, 90));
    }
    return image;
}

}  // namespace

TEST(BarcodePixels, LightRoadReadsAsTheDecoderChain) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        bool written;
    };
    const std::vector<Case> cases = {
        {"alpha.png", TestImages::writeImage(dir.filePath("alpha.png"), marked(true))},
        {"grey.png", TestImages::writeGrayPng(dir.filePath("grey.png"), 33, 21, false)},
        {"turned.jpg", TestImages::writeImage(dir.filePath("turned.jpg"), marked(false), 6)},
        {"mirrored.jpg", TestImages::writeImage(dir.filePath("mirrored.jpg"), marked(false), 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.written);
        LuminancePlane light, chain;
        ASSERT_TRUE(BarcodePixels::decodeLight(dir.filePath(c.name), light));
        ASSERT_TRUE(BarcodePixels::decodeOriented(dir.filePath(c.name), chain));
        ASSERT_EQ(light.width, chain.width);
        ASSERT_EQ(light.height, chain.height);
        int worst = 0;
        for (size_t i = 0; i < light.pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(light.pixels[i]) - int(chain.pixels[i])));
        EXPECT_LE(worst, 1);
    }
}

TEST(BarcodePixels, LightRoadLeavesWhatItCannotReadCleanlyToTheChain) {
    QTemporaryDir dir;
    const QString jpeg = dir.filePath("whole.jpg");
    const QString png = dir.filePath("whole.png");
    ASSERT_TRUE(TestImages::writeJpeg(jpeg, TestImages::makeGradient(300, 200), 90));
    ASSERT_TRUE(TestImages::writeImage(png, TestImages::makeGradient(300, 200)));
    ASSERT_TRUE(TestImages::writeTruncatedCopy(jpeg, dir.filePath("cut.jpg"), 2000));
    ASSERT_TRUE(TestImages::writeTruncatedCopy(png, dir.filePath("cut.png"), 2000));
    ASSERT_TRUE(TestImages::writeImage(dir.filePath("other.tif"), TestImages::makeGradient(30, 20)));
    // libpng reads 16-bit files as linear light, which the chain does not.
    ASSERT_TRUE(TestImages::writeGrayPng(dir.filePath("grey16.png"), 30, 20, true));
    ASSERT_TRUE(TestImages::writeCmyk(dir.filePath("cmyk.jpg"), 30, 20, 10, 20, 30, 0));
    ASSERT_TRUE(TestImages::writeBytes(dir.filePath("fake.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not a picture", 20)));
    for (const char* name : {"cut.jpg", "cut.png", "other.tif", "grey16.png", "cmyk.jpg", "fake.jpg", "missing.png"}) {
        SCOPED_TRACE(name);
        LuminancePlane plane;
        EXPECT_FALSE(BarcodePixels::decodeLight(dir.filePath(name), plane));
    }
}
