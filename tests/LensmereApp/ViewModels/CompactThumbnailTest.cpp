// A held thumbnail: what it keeps, what it gives back, and the small set of pictures decoded last.
#include "LensmereApp/ViewModels/Editor/CompactThumbnail.h"

#include "support/TestImages.h"

#include <gtest/gtest.h>

TEST(CompactThumbnail, GivesBackItsPictureAndCopiesShareOneKey) {
    EXPECT_TRUE(CompactThumbnail::fromImage(QImage()).isNull());
    EXPECT_TRUE(CompactThumbnail().image().isNull());

    const QImage picture = TestImages::makeQuadrants(220, 146, Qt::red, Qt::green, Qt::blue, Qt::white);
    const CompactThumbnail thumbnail = CompactThumbnail::fromImage(picture);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(220, 146));
    CompactThumbnail::clearDecoded();
    const QImage back = thumbnail.image();
    ASSERT_EQ(back.size(), picture.size());
    for (const QPoint at : {QPoint(50, 30), QPoint(170, 30), QPoint(50, 110), QPoint(170, 110)})
        EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(back, at.x(), at.y()),
                                            TestImages::pixelAt(picture, at.x(), at.y()), 6))
            << at.x() << "," << at.y();

    // A copy is the same picture; the same pixels made again are another (a changed file's new thumbnail).
    const CompactThumbnail copy = thumbnail;
    EXPECT_EQ(copy.cacheKey(), thumbnail.cacheKey());
    EXPECT_NE(CompactThumbnail::fromImage(picture).cacheKey(), thumbnail.cacheKey());
}

TEST(CompactThumbnail, TheDecodedPicturesKeptStayUnderTheirBound) {
    CompactThumbnail::clearDecoded();
    std::vector<CompactThumbnail> thumbnails;
    for (int i = 0; i < 120; ++i)
        thumbnails.push_back(CompactThumbnail::fromImage(TestImages::makeSolid(220, 165, QColor(i, 90, 200))));
    for (const CompactThumbnail& thumbnail : thumbnails)
        ASSERT_FALSE(thumbnail.image().isNull());
    EXPECT_GT(CompactThumbnail::decodedBytes(), 0);
    EXPECT_LE(CompactThumbnail::decodedBytes(), CompactThumbnail::kDecodedByteBound);
    // The last one decoded is kept: a second look is the same picture, not a new decode.
    EXPECT_EQ(thumbnails.back().image().cacheKey(), thumbnails.back().image().cacheKey());
}
