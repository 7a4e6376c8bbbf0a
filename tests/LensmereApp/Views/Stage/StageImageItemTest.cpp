#include "LensmereApp/Views/Stage/StageImageItem.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

namespace {

QImage filled(QColor colour, QSize size = {64, 48}) {
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return image;
}

}  // namespace

TEST(StageImageItemTest, ShowsTheNewestImageThroughOneTextureAndSkipsRepeats) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow window;
    window.resize(200, 100);
    window.setColor(Qt::black);
    StageImageItem item(window.contentItem());
    item.setSize({100, 100});
    item.setImage(filled(Qt::red));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QImage frame = window.grabWindow();
    EXPECT_EQ(QColor(frame.pixel(50, 50)), QColor(Qt::red));
    EXPECT_EQ(QColor(frame.pixel(150, 50)), QColor(Qt::black));  // outside the item
    const int uploads = item.textureUploads();
    EXPECT_GE(uploads, 1);

    const QImage blue = filled(Qt::blue);
    item.setImage(blue);
    frame = window.grabWindow();
    EXPECT_EQ(QColor(frame.pixel(50, 50)), QColor(Qt::blue));
    EXPECT_EQ(item.textureUploads(), uploads + 1);

    item.setImage(blue);  // the same image again: nothing to upload
    window.grabWindow();
    EXPECT_EQ(item.textureUploads(), uploads + 1);

    item.setImage({});
    frame = window.grabWindow();
    EXPECT_EQ(QColor(frame.pixel(50, 50)), QColor(Qt::black));
}
