/*
 * Draws a StageImageItem in a real window with the software renderer and judges it by the pixels
 * of grabbed frames. Each grab renders the scene, so the upload count and the drawn-copy flag are
 * read only after one. Solid colours tell which image was drawn: red then blue for successive
 * images, or red for the preview and blue for the prepared copy.
 */
#include "LensmereApp/Views/Stage/StageImageItem.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

namespace {

// The default size differs from the 100 × 100 item, so such an image has to be scaled to fill it.
QImage filled(QColor colour, QSize size = {64, 48}) {
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return image;
}

}  // namespace

TEST(StageImageItemTest, ShowsTheNewestImageThroughOneTextureAndSkipsRepeats) {
    // The graphics API has to be chosen before the first window is made.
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
    // Taken as the base for the later counts, because showing the window may already have rendered
    // more than one frame.
    const int uploads = item.textureUploads();
    EXPECT_GE(uploads, 1);

    const QImage blue = filled(Qt::blue);
    item.setImage(blue);
    frame = window.grabWindow();
    EXPECT_EQ(QColor(frame.pixel(50, 50)), QColor(Qt::blue));
    EXPECT_EQ(item.textureUploads(), uploads + 1);

    item.setImage(blue);  // the same image again: nothing to upload
    // Without another frame an unwanted upload would have no chance to show in the count.
    window.grabWindow();
    EXPECT_EQ(item.textureUploads(), uploads + 1);

    item.setImage({});
    frame = window.grabWindow();
    EXPECT_EQ(QColor(frame.pixel(50, 50)), QColor(Qt::black));
}

// The prepared copy is drawn only while the item is exactly its size; otherwise the preview is.
TEST(StageImageItemTest, DrawsThePreparedCopyOnlyAtItsExactSize) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow window;
    window.resize(200, 100);
    StageImageItem item(window.contentItem());
    item.setSize({100, 100});
    item.setImage(filled(Qt::red));
    item.setFittedImage(filled(Qt::blue, {100, 100}));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Step {
        QSizeF itemSize;
        QSize copySize;
        bool drawsCopy;
    };
    // An item 90.4 wide still takes the 90 wide copy, while a 91 wide copy on a 90 wide item is
    // refused. Pixel 45,50 lies inside the item at every size used.
    for (const Step& step :
         {Step{{100, 100}, {100, 100}, true}, Step{{90, 100}, {100, 100}, false}, Step{{90, 100}, {90, 100}, true},
          Step{{90.4, 100}, {90, 100}, true}, Step{{90, 100}, {91, 100}, false}}) {
        item.setSize(step.itemSize);
        item.setFittedImage(filled(Qt::blue, step.copySize));
        const QImage frame = window.grabWindow();
        EXPECT_EQ(item.drewFittedImage(), step.drawsCopy) << step.itemSize.width() << " " << step.copySize.width();
        EXPECT_EQ(QColor(frame.pixel(45, 50)), QColor(step.drawsCopy ? Qt::blue : Qt::red));
    }
    item.setFittedImage({});
    EXPECT_EQ(QColor(window.grabWindow().pixel(45, 50)), QColor(Qt::red));
    EXPECT_FALSE(item.drewFittedImage());
}
