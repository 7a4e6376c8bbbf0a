/*
 * Checks contact sheets, PDF albums and stitched strips by rendering small generated images and
 * reading back pixels, sizes and PDF text. The fixture supplies a temporary folder and one
 * service; its helpers write the inputs there and compare single pixels with an expected colour.
 * Sample positions come from layout arithmetic for a 600 × 800 page, so a change of margin, header
 * height or spacing in the renderer moves the points tested here. Progress callbacks record what
 * was processed, and the last test also uses them to cancel a run halfway through.
 */
#include "LensmereCore/Services/Creative/CreativeOutputsError.h"
#include "LensmereCore/Services/Creative/CreativeOutputsService.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <utility>
#include <vector>

namespace {

// These repeat the colours the renderer is expected to paint. Page and well lie close together:
// red is 0.98 × 255 = 250 on the page and 0.93 × 255 = 237 in a well, 13 apart, so the tolerances
// used for them must stay below that gap to tell an empty cell from an empty well.
const QColor kLightPage = QColor::fromRgbF(0.98f, 0.98f, 0.99f);
const QColor kLightWell = QColor::fromRgbF(0.93f, 0.94f, 0.96f);
const QColor kDarkPage = QColor::fromRgbF(0.09f, 0.10f, 0.12f);

// GoogleTest builds a new fixture object for each TEST_F, so each test starts with an empty folder
// and its own service, and file names such as a.png can be reused between tests. The folder is
// deleted when the fixture is destroyed.
class CreativeOutputsServiceTest : public ::testing::Test {
protected:
    // `count` small JPEGs of one colour, named shot01.jpg …
    QStringList writeShots(int count, const QColor& color, int width = 64, int height = 48) {
        QStringList paths;
        for (int i = 1; i <= count; ++i) {
            // Numbers start at 1 and are padded to two digits, so 21 shots run from shot01.jpg to
            // shot21.jpg.
            const QString path = dir.filePath(QStringLiteral("shot%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
            // functions that return void.
            EXPECT_TRUE(TestImages::writeJpeg(path, TestImages::makeSolid(width, height, color), 95));
            paths.append(path);
        }
        return paths;
    }

    QString writeImage(const QString& name, const QImage& image) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestImages::writeImage(path, image));
        return path;
    }

    static bool close(const QImage& image, int x, int y, const QColor& color, int tolerance = 6) {
        return TestImages::colorsClose(TestImages::pixelAt(image, x, y), color, tolerance);
    }

    QTemporaryDir dir;
    CreativeOutputsService service;
};

// 4 × 5 cells on a 600 × 800 page: cells (600 − 32 − 24) / 4 = 136 wide and
// (800 − 32 − 72 − 32) / 5 = 132 high with a header, (800 − 32 − 32) / 5 = 147 without.
ContactSheetOptions smallSheet(QString title, bool captions = false, bool dark = false) {
    // One captions argument feeds two neighbouring option flags, so a sheet made here has both
    // switched on or both off. Margin 16 and spacing 8 are the numbers that the pixel positions
    // below are built from.
    return ContactSheetOptions(4, 5, 600, 800, 16, 8, captions, captions, dark, std::move(title));
}

}  // namespace

// The first object goes below the lower limits except in rows and height, the second does the
// reverse, so both ends show: columns 1 to 10, rows 1 to 12, width 600 to 6000, height 600 to
// 8000. Margin and spacing have floors of 16 and 8, and a margin of 40 is kept.
TEST(ContactSheetOptions, ConstructionClamps) {
    const ContactSheetOptions options(0, 20, 100, 10000, 0, 0, false, false, false, QString());
    EXPECT_EQ(options.columns, 1);
    EXPECT_EQ(options.rowsPerPage, 12);
    EXPECT_EQ(options.pageWidth, 600);
    EXPECT_EQ(options.pageHeight, 8000);
    EXPECT_EQ(options.margin, 16);
    EXPECT_EQ(options.spacing, 8);
    const ContactSheetOptions large(50, 0, 9000, 100, 40, 12, true, false, true, "t");
    EXPECT_EQ(large.columns, 10);
    EXPECT_EQ(large.rowsPerPage, 1);
    EXPECT_EQ(large.pageWidth, 6000);
    EXPECT_EQ(large.pageHeight, 600);
    EXPECT_EQ(large.margin, 40);
    // Assigned later, a field is stored as given.
    ContactSheetOptions assigned = options;
    assigned.columns = 99;
    EXPECT_EQ(assigned.columns, 99);

    // Strips have a floor of 0 for spacing and padding, unlike the sheet's 16 and 8, so images may
    // touch each other and the canvas edge. Without a size argument the uniform size stays unset.
    const ImageStripOptions strip(StripDirection::vertical, -3, -1);
    EXPECT_EQ(strip.spacing, 0);
    EXPECT_EQ(strip.padding, 0);
    EXPECT_FALSE(strip.uniformCrossAxisSize);
    EXPECT_EQ(fromRawValue<StripDirection>(QStringLiteral("vertical")), StripDirection::vertical);
}

TEST(ContactSheetOptions, CaptionsAreShortenedAroundAnEllipsis) {
    // The limit is 28 characters. This name has exactly 28 and is returned unchanged; the next has
    // 29 and becomes 13 leading characters, the ellipsis and 14 trailing ones, which is 28 again.
    EXPECT_EQ(CreativeOutputsService::shortenedCaption("abcdefghijklmnopqrstuvwxyz12"), "abcdefghijklmnopqrstuvwxyz12");
    EXPECT_EQ(CreativeOutputsService::shortenedCaption("abcdefghijklmnopqrstuvwxyz123"),
              QStringLiteral("abcdefghijklm…pqrstuvwxyz123"));
    // Characters, not code units: an emoji counts once and is never cut apart.
    const QString emoji = QStringLiteral("😀");
    // Each emoji takes two UTF-16 code units, so this name is 58 units long but 29 characters.
    // Cutting by QString index would count wrongly and could split a surrogate pair.
    const QString name = emoji.repeated(29);
    EXPECT_EQ(CreativeOutputsService::shortenedCaption(name), emoji.repeated(13) + u'…' + emoji.repeated(14));
}

TEST_F(CreativeOutputsServiceTest, TwentyOneImagesMakeTwoPagesWithTheLastAtTheTopLeft) {
    // A page holds 4 × 5 = 20 cells, so the 21st image is the smallest count that needs a second
    // page, where it takes cell 0.
    const QStringList shots = writeShots(21, Qt::red);
    std::vector<std::pair<int, int>> progress;
    std::vector<std::pair<int, int>> sunk;
    const int pages = service.buildContactSheetPages(
        shots, smallSheet("Shoot"),
        [&](const QImage& page, int number, int count) {
            EXPECT_EQ(page.size(), QSize(600, 800));
            EXPECT_EQ(page.format(), QImage::Format_RGBA8888_Premultiplied);
            // Page numbers start at 1 and the total is already known when the first page is handed
            // out, hence the expected pairs {1, 2} and {2, 2}.
            sunk.emplace_back(number, count);
            // Page 1 is full, so the checks for an empty cell below would fail on it; only page 2
            // is sampled.
            if (number != 2) return;
            // Cell 0 sits under the 72-pixel header; its well holds the thumbnail.
            EXPECT_TRUE(close(page, 16 + 68, 16 + 72 + 60, Qt::red, 40));
            // Cell 1 of the second page is empty: page background only.
            EXPECT_TRUE(close(page, 16 + 136 + 8 + 68, 16 + 72 + 60, kLightPage));
            // The header line was drawn somewhere in its band.
            bool inked = false;
            // Glyph shapes and positions depend on the installed font, so the scan looks for one
            // pixel that differs clearly from the page instead of testing a fixed point. Rows 20
            // to 87 stay inside the header, which covers 16 to 88.
            for (int x = 16; x < 300 && !inked; ++x)
                for (int y = 20; y < 88 && !inked; ++y)
                    inked = !close(page, x, y, kLightPage, 30);
            EXPECT_TRUE(inked);
        },
        [&](int done, int total) { progress.emplace_back(done, total); });
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(sunk, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    ASSERT_EQ(progress.size(), 21u);
    EXPECT_EQ(progress.back(), std::make_pair(21, 21));
    // Without a page callback the service returns the pages as a list; both forms must split the
    // same shots into the same number of pages.
    EXPECT_EQ(service.buildContactSheetPages(shots, smallSheet("Shoot")).size(), 2);
}

TEST_F(CreativeOutputsServiceTest, BlankTitleReservesNoHeaderAndUnreadableFilesLeaveEmptyWells) {
    QStringList files = writeShots(2, Qt::blue);
    // Inserting at index 1 gives the order shot01, missing, shot02, broken, so the unreadable
    // files belong in cells 1 and 3. The broken file has the leading bytes of a JPEG but no image
    // data after them.
    files.insert(1, dir.filePath("missing.jpg"));
    ASSERT_TRUE(TestImages::writeBytes(dir.filePath("broken.jpg"), "\xFF\xD8\xFF garbage"));
    files.append(dir.filePath("broken.jpg"));
    int calls = 0;
    // A title of spaces counts as blank, so no 72-pixel header is reserved and cells are 147 high
    // instead of 132. Progress still reports all four files, readable or not.
    const QList<QImage> pages = service.buildContactSheetPages(files, smallSheet("   "), [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 4);
    ASSERT_EQ(pages.size(), 1);
    const QImage& page = pages[0];
    // Without a header the first row starts at the margin: its well begins right below it.
    EXPECT_TRUE(close(page, 16 + 68, 16 + 6, kLightWell, 12) || close(page, 16 + 68, 16 + 6, Qt::blue, 40));
    // Cells repeat every 136 + 8 = 144 pixels, and 73 is half of the 147-pixel cell height, so
    // these samples hit cell centres. The wider tolerance of 40 allows for JPEG and scaling
    // changes in the thumbnail.
    EXPECT_TRUE(close(page, 16 + 68, 16 + 73, Qt::blue, 40));
    // The missing file's well is drawn, empty.
    EXPECT_TRUE(close(page, 16 + 144 + 68, 16 + 73, kLightWell));
    // Cell 3, the broken file: an unreadable image keeps its place, so later images don't move up.
    EXPECT_TRUE(close(page, 16 + 3 * 144 + 68, 16 + 73, kLightWell));
}

TEST_F(CreativeOutputsServiceTest, DarkSheetsWithCaptionsAndErrors) {
    const QStringList shots = writeShots(1, Qt::green);
    const QList<QImage> pages = service.buildContactSheetPages(shots, smallSheet("Dark", true, true));
    ASSERT_EQ(pages.size(), 1);
    // The bottom right corner lies in the 16-pixel margin, where nothing but the page background
    // is painted.
    EXPECT_TRUE(close(pages[0], 599, 799, kDarkPage));
    // Captions are light on the dark page. Cell 0 (below the 72-pixel header) is 132 high; its
    // 46-pixel caption band is its bottom part, rows 174 to 220 from the top.
    bool bright = false;
    for (int x = 20; x < 140 && !bright; ++x)
        for (int y = 174; y < 220 && !bright; ++y)
            bright = qGray(pages[0].pixel(x, y)) > 150;
    // The thumbnail can't satisfy this by accident: qGray weighs green by 16/32, so pure green
    // gives 255 × 16 / 32 = 127, below the threshold of 150. Only light caption text gets above
    // it.
    EXPECT_TRUE(bright);

    try {
        service.buildContactSheetPages({}, smallSheet("x"));
        FAIL() << "an empty list must fail";
    } catch (const CreativeOutputsError& error) {
        EXPECT_EQ(error.errorCase(), CreativeOutputsError::Case::noImages);
        EXPECT_EQ(error.description(), "No images provided.");
    }
    // Values assigned after construction are limited where they are used.
    ContactSheetOptions wild = smallSheet("");
    // These assignments go round the constructor's limits, so the service has to apply them again
    // before it computes a layout. The width of 1,048,576 comes down to 6000 and the height of 0
    // goes up to 600.
    wild.columns = 1000;
    wild.rowsPerPage = -5;
    wild.pageWidth = 1 << 20;
    wild.pageHeight = 0;
    const QList<QImage> limited = service.buildContactSheetPages(shots, wild);
    ASSERT_EQ(limited.size(), 1);
    EXPECT_EQ(limited[0].size(), QSize(6000, 600));
}

TEST_F(CreativeOutputsServiceTest, PdfDocumentsHaveOnePagePerImage) {
    const QByteArray pdf = service.buildMultiPagePDF(
        QList<QImage>{TestImages::makeSolid(300, 200, Qt::red), TestImages::makeGradient(120, 400)});
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Latin-1 maps each byte to one character, so binary streams in the PDF can't upset the
    // search.
    const QString text = QString::fromLatin1(pdf);
    // The word boundary keeps /Type /Pages, the page tree node, out of the count.
    EXPECT_EQ(text.count(QRegularExpression("/Type\\s*/Page\\b")), 2);
    // One image pixel becomes one PDF point, so a 300 × 200 image gives a 300 × 200 page. The
    // optional .0 accepts either way of writing the number.
    EXPECT_TRUE(text.contains(QRegularExpression("/MediaBox\\s*\\[0 0 300(\\.0+)? 200(\\.0+)?\\]")));
    EXPECT_TRUE(text.contains(QRegularExpression("/MediaBox\\s*\\[0 0 120(\\.0+)? 400(\\.0+)?\\]")));
    EXPECT_THROW(service.buildMultiPagePDF(QList<QImage>{}), CreativeOutputsError);
    try {
        // A null image in the list is an error here, not a skipped page, and the message counts
        // pages from 1. The album form that takes paths skips unreadable files instead.
        service.buildMultiPagePDF(QList<QImage>{QImage()});
        FAIL();
    } catch (const CreativeOutputsError& error) {
        EXPECT_EQ(error.description(), "Could not build PDF page 1.");
    }
}

TEST_F(CreativeOutputsServiceTest, AlbumsSkipUnreadableFiles) {
    const QString a = writeImage("a.png", TestImages::makeSolid(800, 400, Qt::red));
    const QString b = writeImage("b.png", TestImages::makeSolid(200, 100, Qt::blue));
    const QString missing = dir.filePath("missing.png");
    int calls = 0;
    // 400 limits the longer side: 800 × 400 shrinks to 400 × 200, while 200 × 100 is already
    // smaller and isn't enlarged. The missing file counts in the progress total of 3 but gets no
    // page.
    const QByteArray pdf = service.buildMultiPagePDF({a, missing, b}, 400, [&](int, int total) {
        ++calls;
        EXPECT_EQ(total, 3);
    });
    EXPECT_EQ(calls, 3);
    const QString text = QString::fromLatin1(pdf);
    EXPECT_EQ(text.count(QRegularExpression("/Type\\s*/Page\\b")), 2);
    EXPECT_TRUE(text.contains(QRegularExpression("/MediaBox\\s*\\[0 0 400(\\.0+)? 200(\\.0+)?\\]")));
    EXPECT_TRUE(text.contains(QRegularExpression("/MediaBox\\s*\\[0 0 200(\\.0+)? 100(\\.0+)?\\]")));
    try {
        // When no file at all can be read, the result is the same noImages error as for an empty
        // list, not a PDF without pages.
        service.buildMultiPagePDF(QStringList{missing}, std::nullopt);
        FAIL();
    } catch (const CreativeOutputsError& error) {
        EXPECT_EQ(error.errorCase(), CreativeOutputsError::Case::noImages);
    }
    EXPECT_THROW(service.buildMultiPagePDF(QStringList{}, std::nullopt), CreativeOutputsError);
}

TEST_F(CreativeOutputsServiceTest, HorizontalStripsScaleToTheUniformHeight) {
    // All three have a 1:2 shape, so at a height of 600 each becomes 300 wide. With spacing 10 and
    // padding 20 the strip is 960 × 640, and the images start at x = 20, 330 and 640.
    const QString a = writeImage("a.png", TestImages::makeSolid(500, 1000, Qt::red));
    const QString b = writeImage("b.png", TestImages::makeSolid(400, 800, Qt::green));
    const QString c = writeImage("c.png", TestImages::makeSolid(600, 1200, Qt::blue));
    std::vector<int> progress;
    const QImage strip =
        service.stitchImages({a, b, c}, ImageStripOptions(StripDirection::horizontal, 10, 20, 600, true),
                             [&](int done, int) { progress.push_back(done); });
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(strip.size(), QSize(3 * 300 + 2 * 10 + 2 * 20, 600 + 2 * 20));
    EXPECT_TRUE(close(strip, 20 + 150, 320, Qt::red));
    EXPECT_TRUE(close(strip, 20 + 310 + 150, 320, Qt::green));
    EXPECT_TRUE(close(strip, 20 + 620 + 150, 320, Qt::blue));
    // This point lies in the 20-pixel padding, so it shows the background colour. The true passed
    // last to the options selects this dark one; strips made without it are white.
    EXPECT_TRUE(close(strip, 5, 5, QColor::fromRgbF(0.08f, 0.09f, 0.11f)));

    // 63 is no uniform size; 64 is.
    EXPECT_EQ(service.stitchImages({a, b}, ImageStripOptions(StripDirection::horizontal, 0, 0, 63)).size(),
              QSize(900, 1000));
    // At a height of 64, 500 × 1000 and 400 × 800 each become 32 wide, so two make 64 × 64. With
    // 63 the images keep their own sizes: 500 + 400 wide and as high as the taller one.
    EXPECT_EQ(service.stitchImages({a, b}, ImageStripOptions(StripDirection::horizontal, 0, 0, 64)).size(),
              QSize(64, 64));
}

TEST_F(CreativeOutputsServiceTest, StripsCentreAcrossAndSkipUnreadableFiles) {
    const QString tall = writeImage("tall.png", TestImages::makeSolid(40, 100, Qt::red));
    const QString small = writeImage("small.png", TestImages::makeSolid(30, 51, Qt::blue));
    const QString missing = dir.filePath("missing.png");
    // Horizontal: the small image sits at y = (100 − 51) / 2 = 24 from the bottom, so its top is 25.
    const QImage across =
        service.stitchImages({tall, missing, small}, ImageStripOptions(StripDirection::horizontal, 5, 0));
    // 40 + 5 + 30 = 75: the missing file adds neither width nor a second gap.
    ASSERT_EQ(across.size(), QSize(75, 100));
    // The small image covers rows 25 to 75, 51 in all, and columns 45 to 74. The four samples test
    // the rows just inside and just outside both of its edges, so a shift of one row fails.
    EXPECT_TRUE(close(across, 50, 25, Qt::blue));
    EXPECT_TRUE(close(across, 50, 24, Qt::white));
    EXPECT_TRUE(close(across, 50, 75, Qt::blue));
    EXPECT_TRUE(close(across, 50, 76, Qt::white));
    // Vertical: top to bottom, centred with the halving truncated.
    const QImage down = service.stitchImages({tall, small}, ImageStripOptions(StripDirection::vertical, 4, 2));
    ASSERT_EQ(down.size(), QSize(44, 2 + 100 + 4 + 51 + 2));
    // The padding of 2 puts the wide image at x = 2. The narrow one starts at 2 + (40 − 30) / 2 =
    // 7 and at y = 2 + 100 + 4 = 106, so column 6 is still background.
    EXPECT_TRUE(close(down, 2, 2, Qt::red));
    EXPECT_TRUE(close(down, 7, 106, Qt::blue));
    EXPECT_TRUE(close(down, 6, 106, Qt::white));

    for (const QStringList& none : {QStringList{}, QStringList{missing}}) {
        try {
            service.stitchImages(none, ImageStripOptions(StripDirection::horizontal, 0, 0));
            FAIL();
        } catch (const CreativeOutputsError& error) {
            EXPECT_EQ(error.description(), "No images provided.");
        }
    }
}

TEST_F(CreativeOutputsServiceTest, OversizedStripsAreRefusedBeforeDecoding) {
    // Two files of 12000 with a gap of 1 make 24001, one pixel over the limit; 12000 + 11999 + 1
    // is exactly 24000 and must pass.
    const QString wide = writeImage("wide.jpg", TestImages::makeSolid(12000, 16, Qt::red));
    const QString almost = writeImage("almost.jpg", TestImages::makeSolid(11999, 16, Qt::red));
    int decoded = 0;
    try {
        service.stitchImages({wide, wide}, ImageStripOptions(StripDirection::horizontal, 1, 0),
                             [&](int, int) { ++decoded; });
        FAIL() << "24001 pixels must be refused";
    } catch (const CreativeOutputsError& error) {
        EXPECT_EQ(error.errorCase(), CreativeOutputsError::Case::renderFailed);
        EXPECT_EQ(error.description(),
                  QStringLiteral("Stitched canvas (24001×16) exceeds 24,000px safety limit. Enable uniform size."));
    }
    // Progress was never reported, so the size was checked before any image was finished.
    EXPECT_EQ(decoded, 0);
    EXPECT_EQ(service.stitchImages({wide, almost}, ImageStripOptions(StripDirection::horizontal, 1, 0)).size(),
              QSize(24000, 16));
    // A uniform size brings the same files within the limit.
    EXPECT_EQ(service.stitchImages({wide, wide}, ImageStripOptions(StripDirection::vertical, 0, 0, 1200)).size(),
              QSize(1200, 4));
}

TEST_F(CreativeOutputsServiceTest, CancelledOutputsThrowTheCancelledErrorAndHandOutNoMorePages) {
    // A page holds 20 cells, so 25 shots need two pages, and cancelling after the second image
    // falls well before the first page is complete.
    const QStringList shots = writeShots(25, Qt::green);
    const KestCancelToken token = KestCancelToken::make();
    int progressed = 0;
    const auto cancelAtTwo = [&](int done, int) {
        progressed = done;
        if (done == 2) token.cancel();
    };
    // Resets the counter, runs one output and requires the cancelled error. ADD_FAILURE doesn't
    // return, so the progress check still runs; a final count of 2 shows that no image was
    // reported after the cancel.
    const auto expectCancelled = [&](const std::function<void()>& call, const char* what) {
        progressed = 0;
        try {
            call();
            ADD_FAILURE() << what << " finished";
        } catch (const CreativeOutputsError& error) {
            EXPECT_EQ(error.errorCase(), CreativeOutputsError::Case::cancelled) << what;
        }
        EXPECT_EQ(progressed, 2) << what;
    };
    int pages = 0;
    // The service gets a copy while the callback cancels the original, so the test also depends on
    // copies of a token sharing one state.
    const KestCancelToken sheets = token;
    expectCancelled(
        [&] {
            service.buildContactSheetPages(
                shots, smallSheet("S"), [&](const QImage&, int, int) { ++pages; }, cancelAtTwo, sheets);
        },
        "sheets");
    EXPECT_EQ(pages, 0);
    // Album and strip each get a token of their own, as the one before has already been cancelled
    // and these runs must reach image 2 first.
    const KestCancelToken albums = KestCancelToken::make();
    const auto cancelAlbum = [&](int done, int) {
        progressed = done;
        if (done == 2) albums.cancel();
    };
    expectCancelled([&] { service.buildMultiPagePDF(shots, 64, cancelAlbum, albums); }, "album");
    const KestCancelToken strips = KestCancelToken::make();
    const auto cancelStrip = [&](int done, int) {
        progressed = done;
        if (done == 2) strips.cancel();
    };
    expectCancelled(
        [&] {
            service.stitchImages(shots, ImageStripOptions(StripDirection::vertical, 0, 0, 64), cancelStrip, strips);
        },
        "strip");
}
