/*
 * Checks sharpness scoring, face boxes, difference hashes and the grouping of similar images with
 * synthetic pictures whose results can be worked out by hand. Checkerboards give a known contrast,
 * and a stub detector returns chosen face rectangles, so focus results don't depend on real face
 * detection. Hashes are tested first as bit patterns, then as groups, and finally through files on
 * disk, with progress and cancellation. Many inputs sit exactly on a limit or one step beyond it,
 * so a small change of a threshold shows up here.
 */
#include "LensmereCore/Services/Culling/FocusAndSimilarityService.h"
#include "LensmereCore/Services/Culling/HaarFaceRectangleDetector.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A checkerboard of single pixels alternating between two grey levels.
QImage checkerboard(int width, int height, int low, int high, int block = 1) {
    // Fully opaque pixels make premultiplied and plain colour values equal, so the grey levels are
    // stored as given. Rows are fetched with scanLine because they may be padded in memory.
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // The parity of the block column plus the block row picks the level. With block 1 each
            // pixel's four direct neighbours have the other level; with block 2, pixels (0,0) and
            // (1,0) share one.
            const int value = ((x / block + y / block) % 2) ? high : low;
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = static_cast<uchar>(value);
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

// Fixed faces, as fractions of the image, whatever the image shows.
class FixedFaces final : public FaceRectangleDetector {
public:
    explicit FixedFaces(QList<QRectF> faces) : faces_(std::move(faces)) {}
    // Ignores the image, so a test decides where faces are, including rectangles that reach
    // outside the 0 to 1 range.
    QList<QRectF> detectFaces(const QImage&) const override { return faces_; }

private:
    QList<QRectF> faces_;
};

FocusAndSimilarityService withFaces(QList<QRectF> faces) {
    return FocusAndSimilarityService(std::make_shared<FixedFaces>(std::move(faces)));
}

}  // namespace

// The score is 100 × log10(1 + variance) / log10(3601), rounded and capped at 100. A flat image
// has variance 0 and log10(1) = 0, hence 0. The board of 0 and 255 has Laplacians of ±1020 and a
// variance of 1,040,400, which would give about 169 without the cap.
TEST(FocusAndSimilarityService, SharpnessScoreScale) {
    // A service without a detector is enough here, since sharpness scores and hashes don't look
    // for faces.
    const FocusAndSimilarityService service(nullptr);
    // Stretched to 16 × 16: nothing varies.
    EXPECT_EQ(service.computeLaplacianScore(TestImages::makeSolid(1, 1, Qt::white), 640), 0);
    EXPECT_EQ(service.computeLaplacianScore(TestImages::makeSolid(300, 200, QColor(128, 128, 128)), 640), 0);
    // Neighbours 15 apart: every Laplacian is ±60, a variance of exactly 3600, which scores 100.
    EXPECT_EQ(service.computeLaplacianScore(checkerboard(64, 48, 120, 135), 640), 100);
    // Neighbours 1 apart: variance 16, round(100 × log10(17) / log10(3601)) = 35.
    EXPECT_EQ(service.computeLaplacianScore(checkerboard(64, 48, 100, 101), 640), 35);
    // Far beyond 3600 still scores 100.
    EXPECT_EQ(service.computeLaplacianScore(checkerboard(64, 48, 0, 255), 640), 100);
    // A large image is scored on a copy of at most 640 pixels: 2-pixel blocks halve to 1-pixel ones.
    EXPECT_GE(service.computeLaplacianScore(checkerboard(1280, 960, 120, 135, 2), 640), 99);
    // The same blocks scored at their own size see mostly flat neighbourhoods.
    EXPECT_LT(service.computeLaplacianScore(checkerboard(640, 480, 120, 135, 2), 640), 99);
    // A null image scores 0, the same as a flat one, instead of failing.
    EXPECT_EQ(service.computeLaplacianScore(QImage(), 640), 0);
}

TEST(FocusAndSimilarityService, VerdictsAndClamping) {
    // Holds the scores on both sides of each boundary: 75 is razorSharp and 74 sharp, 52 sharp and
    // 51 acceptable, 30 acceptable and 29 soft.
    const std::vector<std::pair<int, FocusVerdict>> table = {
        {100, FocusVerdict::razorSharp}, {75, FocusVerdict::razorSharp}, {74, FocusVerdict::sharp},
        {52, FocusVerdict::sharp},       {51, FocusVerdict::acceptable}, {30, FocusVerdict::acceptable},
        {29, FocusVerdict::soft},        {0, FocusVerdict::soft},
    };
    for (const auto& [score, verdict] : table) {
        SCOPED_TRACE(score);
        EXPECT_EQ(FocusAnalysisResult(score, std::nullopt, {}).verdict, verdict);
        // The face score, when present, decides.
        EXPECT_EQ(FocusAnalysisResult(0, score, {}).verdict, verdict);
    }
    // Both scores are limited to 0…100, so 150 becomes 100 and −4 becomes 0. The face score of 0
    // is present and therefore still decides: the verdict is soft although the overall score is
    // 100.
    const FocusAnalysisResult clamped(150, -4, {});
    EXPECT_EQ(clamped.overallScore, 100);
    EXPECT_EQ(clamped.faceScore, 0);
    EXPECT_EQ(clamped.primaryScore(), 0);
    EXPECT_EQ(clamped.verdict, FocusVerdict::soft);
    // Both results have a primary score of 50, but a missing face score isn't equal to a present
    // one.
    EXPECT_NE(FocusAnalysisResult(50, std::nullopt, {}), FocusAnalysisResult(50, 50, {}));

    EXPECT_EQ(rawValue(FocusVerdict::razorSharp), "razorSharp");
    EXPECT_EQ(fromRawValue<FocusVerdict>(QStringLiteral("acceptable")), FocusVerdict::acceptable);
    // Lookup of raw values is case-sensitive, and an unknown text gives an empty optional, not a
    // default verdict.
    EXPECT_FALSE(fromRawValue<FocusVerdict>(QStringLiteral("Sharp")));
}

TEST(FocusAndSimilarityService, FacesAreListedAllButScoredFirstFive) {
    // Left half flat, right half a sharp checkerboard.
    QImage image = checkerboard(1000, 100, 120, 135);
    {
        // Copies 500 pixels of four bytes over the left half of each row. This needs both images
        // to use the same four-byte pixel layout.
        QImage flat = TestImages::makeSolid(500, 100, QColor(90, 90, 90));
        for (int y = 0; y < 100; ++y)
            std::memcpy(image.scanLine(y), flat.constScanLine(y), 500 * 4);
    }
    // Six faces in the flat half, the seventh on the sharp half: it is listed but not scored.
    QList<QRectF> faces;
    // The boxes start at 0, 50, … 250 and are 40 × 50 pixels, so all six lie in the flat half and
    // are large enough to be scored. Their score of 0 is thus a real one, not a missing one.
    for (int i = 0; i < 6; ++i)
        faces.append(QRectF(0.05 * i, 0.1, 0.04, 0.5));
    faces.append(QRectF(0.7, 0.1, 0.2, 0.8));
    const FocusAnalysisResult result = withFaces(faces).analyzeFocus(image, true);
    EXPECT_EQ(result.faceBoxes.size(), 7);
    EXPECT_EQ(result.faceScore, 0);
    EXPECT_EQ(result.verdict, FocusVerdict::soft);
    // The overall score covers the whole picture, so the sharp right half raises it above 0 while
    // the face score, and with it the verdict, stays at the bottom.
    EXPECT_GT(result.overallScore, 0);

    // The sharp face alone scores 100.
    const FocusAnalysisResult sharp = withFaces({QRectF(0.7, 0.1, 0.2, 0.8)}).analyzeFocus(image, true);
    EXPECT_EQ(sharp.faceScore, 100);
    EXPECT_EQ(sharp.verdict, FocusVerdict::razorSharp);

    // Without face detection nothing is looked for.
    const FocusAnalysisResult none = withFaces(faces).analyzeFocus(image, false);
    EXPECT_TRUE(none.faceBoxes.isEmpty());
    // Missing, not 0: a face score of 0 would take over the verdict.
    EXPECT_FALSE(none.faceScore);
}

TEST(FocusAndSimilarityService, SmallFacesAreListedNotScored) {
    const QImage image = checkerboard(1000, 100, 120, 135);
    // 0.023 × 1000 = 23 pixels wide (24 once rounded outward would pass, so keep it inside 23).
    const FocusAnalysisResult small = withFaces({QRectF(0.1, 0.1, 0.022, 0.5)}).analyzeFocus(image, true);
    // The box is 0.022 × 1000 = 22 pixels wide and 50 high, so it is the width that rules it out.
    // It stays in the list but gives no face score, and the overall score then decides the
    // verdict.
    EXPECT_EQ(small.faceBoxes.size(), 1);
    EXPECT_FALSE(small.faceScore);
    EXPECT_EQ(small.primaryScore(), small.overallScore);
    EXPECT_EQ(small.verdict, focusVerdictForScore(small.overallScore));
    // 24 pixels are scored.
    EXPECT_TRUE(withFaces({QRectF(0.1, 0.1, 0.024, 0.5)}).analyzeFocus(image, true).faceScore);
}

TEST(FocusAndSimilarityService, FaceBoxesAreLimitedToTheImage) {
    const QImage image = TestImages::makeSolid(100, 100, Qt::gray);
    // One rectangle runs over the right and bottom edges, one lies wholly outside, and one is too
    // narrow. None is dropped: three go in and three come out, in the same order.
    const QList<NormalizedCropRect> boxes =
        withFaces({QRectF(0.9, 0.95, 0.3, 0.3), QRectF(1.2, -0.5, 0.1, 0.1), QRectF(0.2, 0.3, 0.001, 0.4)})
            .detectFaceBoxes(image);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_DOUBLE_EQ(boxes[0].x, 0.9);
    // Only 1 − 0.9 is left up to the edge. Subtractions such as 1 − 0.95 aren't exact in doubles
    // and miss 0.05 by more than EXPECT_DOUBLE_EQ accepts, hence EXPECT_NEAR.
    EXPECT_NEAR(boxes[0].width, 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(boxes[0].y, 0.95);
    EXPECT_NEAR(boxes[0].height, 0.05, 1e-12);
    EXPECT_DOUBLE_EQ(boxes[1].x, 1.0);
    // At x = 1 no width is left, yet the box gets the minimum side of 0.02. The minimum wins over
    // the edge, so such a box can end at 1.02.
    EXPECT_DOUBLE_EQ(boxes[1].width, 0.02);
    EXPECT_DOUBLE_EQ(boxes[1].y, 0.0);
    EXPECT_DOUBLE_EQ(boxes[2].width, 0.02);
    EXPECT_DOUBLE_EQ(boxes[2].height, 0.4);
}

TEST(FocusAndSimilarityService, CascadeDetectorFindsNoFaceOnFlatImagesAndFailsSoftly) {
    // Needs a cascade file installed on the machine that runs the tests. Below, a path that
    // doesn't exist and a file with damaged XML both have to give an empty list without throwing.
    EXPECT_FALSE(HaarFaceRectangleDetector::findDefaultCascade().isEmpty());
    const HaarFaceRectangleDetector detector;
    EXPECT_TRUE(detector.detectFaces(TestImages::makeGradient(640, 480)).isEmpty());
    EXPECT_TRUE(detector.detectFaces(QImage()).isEmpty());
    const HaarFaceRectangleDetector missing(QStringLiteral("/no/such/cascade.xml"));
    EXPECT_TRUE(missing.detectFaces(TestImages::makeGradient(64, 64)).isEmpty());
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.xml");
    ASSERT_TRUE(TestImages::writeBytes(broken, "<opencv_storage><cascade>nonsense"));
    EXPECT_TRUE(HaarFaceRectangleDetector(broken).detectFaces(TestImages::makeGradient(64, 64)).isEmpty());
}

TEST(FocusAndSimilarityService, DifferenceHashBitOrder) {
    const FocusAndSimilarityService service(nullptr);
    // Brighter on the left everywhere: every bit set.
    QImage falling(90, 80, QImage::Format_RGBA8888_Premultiplied);
    // The grey level falls by 2 per column from 255 to 255 − 178 = 77, so it never leaves the byte
    // range. Each of the 64 bits compares a sample with its right neighbour, eight comparisons in
    // each of eight rows.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 90; ++x)
            falling.setPixelColor(x, y, QColor(255 - x * 2, 255 - x * 2, 255 - x * 2));
    EXPECT_EQ(service.computeDHash(falling), ~std::uint64_t(0));
    // Mirrored, each sample is darker than its right neighbour, so no bit is set. Equal neighbours
    // leave the bit at 0 too, which is why a solid image, and below a null one, also hash to 0.
    EXPECT_EQ(service.computeDHash(falling.mirrored(true, false)), 0u);
    EXPECT_EQ(service.computeDHash(TestImages::makeSolid(50, 50, Qt::red)), 0u);
    // Only the top tenth falls: row 0 gives the eight least significant bits.
    QImage top = TestImages::makeSolid(90, 80, QColor(100, 100, 100));
    // The 80 rows shrink to eight hash rows of ten each, so y < 10 fills exactly row 0. The rest
    // is flat and adds no bits.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 90; ++x)
            top.setPixelColor(x, y, QColor(255 - x * 2, 255 - x * 2, 255 - x * 2));
    EXPECT_EQ(service.computeDHash(top), 0xFFu);
    EXPECT_EQ(service.computeDHash(QImage()), 0u);

    EXPECT_EQ(FocusAndSimilarityService::hammingDistance(0, ~std::uint64_t(0)), 64);
    // 1011 XOR 0001 is 1010, which has two bits set.
    EXPECT_EQ(FocusAndSimilarityService::hammingDistance(0b1011, 0b0001), 2);
}

TEST(FocusAndSimilarityService, GroupingComparesWithTheSeedOnly) {
    using H = FocusAndSimilarityService::HashedFile;
    // A–B 5, B–C 4, A–C 9.
    const QList<H> chain = {{"A", 0}, {"B", 0b11111}, {"C", 0b111111111}};
    // A is the seed and takes B at distance 5. C is only 4 from B but 9 from A, so it stays out at
    // threshold 6 and, being alone, is dropped.
    QList<SimilarImageGroup> groups = FocusAndSimilarityService::groupHashes(chain, 6);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].urls, QStringList({"A", "B"}));
    EXPECT_EQ(groups[0].maxHammingDistance, 5);
    EXPECT_FALSE(groups[0].isExactDuplicate);

    // An exact pair sorts before a larger similar group; groups of one are dropped.
    const QList<H> mixed = {{"s1", 0xF0},  {"lonely", ~std::uint64_t(0)}, {"s2", 0xF1}, {"e1", 0xAA00}, {"s3", 0xF3},
                            {"e2", 0xAA00}};
    // s1 is the seed of its group: F1 differs from F0 by one bit and F3 by two, hence the maximum
    // of 2. AA00 differs from F0 by eight bits, so the e files form their own group.
    groups = FocusAndSimilarityService::groupHashes(mixed, 6);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].urls, QStringList({"e1", "e2"}));
    EXPECT_TRUE(groups[0].isExactDuplicate);
    EXPECT_EQ(groups[1].urls, QStringList({"s1", "s2", "s3"}));
    EXPECT_EQ(groups[1].maxHammingDistance, 2);
    EXPECT_NE(groups[0].id, groups[1].id);

    // Thresholds are limited to 0…20: below 0 only equal hashes group.
    groups = FocusAndSimilarityService::groupHashes({{"a", 1}, {"b", 1}, {"c", 3}}, -5);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].urls, QStringList({"a", "b"}));
    // Twenty set bits: at the upper limit of 20 this hash still groups with 0. In the second check
    // the shift binds before the OR, giving 21 set bits, which is too far even though 99 was asked
    // for.
    const std::uint64_t twenty = (std::uint64_t(1) << 20) - 1;
    EXPECT_EQ(FocusAndSimilarityService::groupHashes({{"a", 0}, {"b", twenty}}, 99).size(), 1);
    EXPECT_TRUE(FocusAndSimilarityService::groupHashes({{"a", 0}, {"b", twenty << 1 | 1}}, 99).isEmpty());
    EXPECT_TRUE(FocusAndSimilarityService::groupHashes({}, 6).isEmpty());
}

TEST(FocusAndSimilarityService, FindsGroupsInFilesAndReportsEveryFileInOrder) {
    QTemporaryDir dir;
    const QImage scene = TestImages::makeQuadrants(320, 240, Qt::white, Qt::black, QColor(40, 40, 40), Qt::white);
    const QImage other = TestImages::makeGradient(320, 240).mirrored(true, false);
    QStringList urls;
    // Appends the path before the file is written, so urls keeps the order of these calls,
    // including names for which no image is ever created.
    const auto add = [&](const QString& name) {
        urls.append(dir.filePath(name));
        return urls.back();
    };
    ASSERT_TRUE(TestImages::writeJpeg(add("a.jpg"), other, 92));
    ASSERT_TRUE(TestImages::writeJpeg(add("b.jpg"), scene, 92));
    ASSERT_TRUE(TestImages::writeBytes(add("empty.jpg"), QByteArray()));
    ASSERT_TRUE(TestImages::writeBytes(add("notes.png"), "not a picture"));
    // A folder with an image name and, next, a symbolic link to itself: neither can be read as a
    // file. Both have to be passed over without ending the scan, and both still count in progress.
    QDir().mkpath(add("folder.jpg"));
    ASSERT_TRUE(QFile::link(dir.filePath("loop.jpg"), add("loop.jpg")));
    ASSERT_TRUE(TestImages::writeJpeg(add("c.jpg"), scene, 92));
    add("missing.jpg");
    ASSERT_TRUE(TestImages::writeImage(add("d.png"), other));

    std::vector<std::pair<int, int>> progress;
    const QThread* caller = QThread::currentThread();
    bool onCaller = true;
    const QList<SimilarImageGroup> groups =
        FocusAndSimilarityService(nullptr).findSimilarGroups(urls, 6, [&](int done, int total) {
            progress.emplace_back(done, total);
            // Once false, the flag stays false, so a single call from another thread is enough to
            // fail the test.
            onCaller = onCaller && QThread::currentThread() == caller;
        });
    ASSERT_EQ(progress.size(), static_cast<size_t>(urls.size()));
    for (size_t i = 0; i < progress.size(); ++i)
        EXPECT_EQ(progress[i], std::make_pair(int(i) + 1, int(urls.size())));
    EXPECT_TRUE(onCaller);

    ASSERT_EQ(groups.size(), 2);
    // The pair a and d compares a JPEG with a PNG of the same picture, so their hashes may differ
    // by a few bits; only the threshold of 6 is required.
    for (const SimilarImageGroup& group : groups)
        EXPECT_LE(group.maxHammingDistance, 6);
    // The order of the two groups depends on how the compression changed the hashes, so the test
    // compares the union of their files. unite() changes first, which is why that set isn't const.
    QSet<QString> first(groups[0].urls.cbegin(), groups[0].urls.cend());
    const QSet<QString> second(groups[1].urls.cbegin(), groups[1].urls.cend());
    EXPECT_EQ(first.unite(second), QSet<QString>({dir.filePath("a.jpg"), dir.filePath("b.jpg"), dir.filePath("c.jpg"),
                                                  dir.filePath("d.png")}));
    EXPECT_TRUE(FocusAndSimilarityService(nullptr).findSimilarGroups({}, 6).isEmpty());
}

TEST(FocusAndSimilarityService, ACancelledScanStopsAndGivesNoGroups) {
    QTemporaryDir dir;
    QStringList urls;
    for (int i = 0; i < 40; ++i) {
        urls << dir.filePath(QStringLiteral("%1.png").arg(i));
        ASSERT_TRUE(TestImages::writeImage(urls.back(), TestImages::makeGradient(32, 24)));
    }
    const KestCancelToken token = KestCancelToken::make();
    int lastProgress = 0;
    // The form that takes a token returns an optional: no value means cancelled, while an empty
    // list would mean that nothing similar was found.
    const std::optional<QList<SimilarImageGroup>> groups =
        FocusAndSimilarityService(nullptr).findSimilarGroups(urls, 6, token, [&](int done, int) {
            lastProgress = done;
            if (done == 3) token.cancel();
        });
    EXPECT_FALSE(groups);
    // Cancelling inside the third report must prevent a fourth, though 37 files are still to come.
    EXPECT_EQ(lastProgress, 3);
    // Not cancelled: the same scan groups the identical files.
    const auto all = FocusAndSimilarityService(nullptr).findSimilarGroups(urls, 6, KestCancelToken::make());
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1);
    EXPECT_EQ(all->front().urls.size(), 40);
}
