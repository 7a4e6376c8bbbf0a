// `convert` of a file libvips streams (JPEG, PNG, WebP stored upright) goes from the decoder to
// the encoder without the decoded image: the file it writes is the one the decoded road writes.
#include "LensmereCLI/CLITestSupport.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "support/FileSizeLimit.h"
#include "support/TestImages.h"
#include "support/TestMetadata.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

using CLITestSupport::runCLI;

namespace {

// The result is the worst gap found in a single colour or alpha byte, so it runs from 0 to 255.
// Images of different size get 256, a value no pair of 8-bit bytes can reach, which makes them
// fail whatever tolerance a caller allows.
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    // A 16-bit, grey or opaque image has its own memory layout. Bringing both sides to four 8-bit
    // channels per pixel is what lets the loop compare them byte by byte.
    const QImage left = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage right = b.convertToFormat(QImage::Format_RGBA8888);
    int worst = 0;
    for (int y = 0; y < left.height(); ++y) {
        const uchar* p = left.constScanLine(y);
        const uchar* q = right.constScanLine(y);
        for (int x = 0; x < left.width() * 4; ++x)
            worst = std::max(worst, std::abs(int(p[x]) - int(q[x])));
    }
    return worst;
}

}  // namespace

// The reference is what the application's own loader makes of the source. Each converted file is
// read back through the same loader, so a difference can come from `convert` and not from two ways
// of reading.
TEST(StreamedConvert, WritesThePixelsAndMetadataOfTheDecodedRoad) {
    QTemporaryDir dir;
    const QImage gradient = TestImages::makeGradient(64, 40);
    const QString camera = dir.filePath("camera.jpg");
    ASSERT_TRUE(TestImages::writeJpegWithExif(camera, gradient, "K-24 Pro", false));
    // The stored width of 6000 is wrong on purpose for a picture 64 pixels wide. The metadata loop
    // below expects 64, so copying the Exif block as it stands would fail there.
    ASSERT_TRUE(TestMetadata::tag(camera, {{"Exif.Image.Make", "Kestcam"},
                                           {"Exif.Image.Orientation", "1"},
                                           {"Exif.Photo.PixelXDimension", "6000"},
                                           {"Xmp.xmp.Rating", "4"}}));
    // The samples of this file are linear light, so they mean something else once the profile is
    // gone. Copying them into an untagged output would shift the tones far beyond the tolerance of
    // 1.
    const QString profiled = dir.filePath("profiled.jpg");
    ASSERT_TRUE(TestImages::writeWithProfile(profiled, gradient, TestImages::makeLinearSRGBProfile()));
    const QString deep = dir.filePath("deep.png");
    ASSERT_TRUE(TestImages::writePng16(deep, gradient));
    const QString grey = dir.filePath("grey.png");
    ASSERT_TRUE(TestImages::writeGrayPng(grey, 30, 20, false));
    // Turned: the decoded road, for comparison.
    const QString turned = dir.filePath("turned.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(turned, gradient, 90, 6));

    for (const QString& source : {camera, profiled, deep, grey, turned}) {
        SCOPED_TRACE(source.toStdString());
        // Decoded once for each source and used for both outputs, with the rotation already
        // applied.
        const QImage decoded = FolderBrowserService().loadOrientedImage(source, std::nullopt);
        // A tolerance of 1 leaves room for rounding between the two roads but not for lossy
        // coding, so JPEG and WebP outputs are checked for their metadata alone, further down.
        for (const char* suffix : {".png", ".tif"}) {
            // The suffix is added to the full source name, as in camera.jpg.png, so the five
            // sources never write over one another's output in the shared directory.
            const QString output = source + suffix;
            ASSERT_EQ(runCLI({"convert", source, "-o", output}).code, 0);
            // A turned source also tests the geometry here: an output left at 64 × 40 while the
            // reference is 40 × 64 scores 256 and fails.
            EXPECT_LE(largestDifference(FolderBrowserService().loadOrientedImage(output, std::nullopt), decoded), 1);
            // The pixels are sRGB: written untagged, as the decoded road writes them.
            EXPECT_TRUE(TestMetadata::iccProfile(output).isEmpty());
        }
    }
    // The upright rules and the carried blocks, in every streamed format.
    for (const char* suffix : {".jpg", ".png", ".tif", ".webp"}) {
        SCOPED_TRACE(suffix);
        const QString output = dir.filePath(QStringLiteral("out") + QLatin1String(suffix));
        ASSERT_EQ(runCLI({"convert", camera, "-o", output}).code, 0);
        EXPECT_EQ(TestMetadata::read(output, "Exif.Image.Make"), QString("Kestcam"));
        EXPECT_EQ(TestMetadata::read(output, "Exif.Image.Orientation"), QString("1"));
        // This is the real width of the gradient and not the 6000 that was tagged on the source,
        // so the dimension tag has to be rewritten during the conversion.
        EXPECT_EQ(TestMetadata::read(output, "Exif.Photo.PixelXDimension"), QString("64"));
        EXPECT_EQ(TestMetadata::read(output, "Xmp.xmp.Rating"), QString("4"));
        const QString stripped = dir.filePath(QStringLiteral("bare") + QLatin1String(suffix));
        ASSERT_EQ(runCLI({"convert", camera, "-o", stripped, "--strip"}).code, 0);
        // The missing tag is reported as no value at all, which is different from a tag that is
        // there with empty text. Both the Exif and the XMP block must be gone after `--strip`.
        EXPECT_EQ(TestMetadata::read(stripped, "Exif.Image.Make"), std::nullopt);
        EXPECT_EQ(TestMetadata::read(stripped, "Xmp.xmp.Rating"), std::nullopt);
    }
}

// libvips writes no Exif into TIFF: the streamed TIFF carries the blocks beside its pixels, and the
// metadata tool reads every group of them where a reader expects it.
TEST(StreamedConvert, TiffCarriesEveryBlockForTheMetadataTool) {
    QTemporaryDir dir;
    const QString camera = dir.filePath("camera.jpg");
    ASSERT_TRUE(TestImages::writeJpegWithExif(camera, TestImages::makeGradient(64, 40), "K-24 Pro", false));
    // The tags are spread over the main Exif directory, the Photo and GPS sub-directories, IPTC
    // and XMP, so losing one block or one sub-directory shows up as a gap in the report below.
    ASSERT_TRUE(TestMetadata::tag(camera, {{"Exif.Image.Make", "Kestcam"},
                                           {"Exif.Image.Orientation", "1"},
                                           {"Exif.Image.YCbCrPositioning", "2"},
                                           {"Exif.Photo.DateTimeOriginal", "2026:05:01 10:00:00"},
                                           {"Exif.Photo.PixelXDimension", "6000"},
                                           {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                           {"Exif.GPSInfo.GPSLatitude", "41/1 0/1 3600/100"},
                                           {"Iptc.Application2.Headline", "Harbour"},
                                           {"Xmp.xmp.Rating", "4"}}));
    const QString output = dir.filePath("out.tif");
    // The requested 300 dpi has to come back as the rational 300/1 in the report, although the
    // source was given no resolution here.
    ASSERT_EQ(runCLI({"convert", camera, "-o", output, "--dpi", "300"}).code, 0);
    QProcess tool;
    // An external program reads the file, so a layout that just the application's own code
    // understands would not pass. Each `-K` asks for one key, and `-Pkv` limits the output to keys
    // and values. The test needs `exiv2` on the search path.
    tool.start("exiv2", {"-K",   "Exif.Image.Make",
                         "-K",   "Exif.Image.Orientation",
                         "-K",   "Exif.Image.XResolution",
                         "-K",   "Exif.Image.YCbCrPositioning",
                         "-K",   "Exif.Image.ImageWidth",
                         "-K",   "Exif.Photo.DateTimeOriginal",
                         "-K",   "Exif.Photo.PixelXDimension",
                         "-K",   "Exif.GPSInfo.GPSLatitude",
                         "-K",   "Iptc.Application2.Headline",
                         "-K",   "Xmp.xmp.Rating",
                         "-Pkv", "-pa",
                         output});
    // The wait is in milliseconds, so one minute. It also returns false when the program could not
    // be started, which stops the test before it reads an exit code that means nothing.
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The tool pads its columns and puts each tag on its own line. Collapsing each run of white
    // space to one space makes the report independent of that padding.
    const QString report = QString::fromUtf8(tool.readAllStandardOutput()).simplified();
    // The whole text is compared, so a lost, doubled or changed tag fails. YCbCrPositioning is
    // asked for above but is absent here: the value 2 tagged on the source must not reach the
    // TIFF. ImageWidth was never tagged and describes the written picture.
    EXPECT_EQ(report, QStringLiteral("Exif.Image.ImageWidth 64 Exif.Image.Make Kestcam Exif.Image.Orientation 1 "
                                     "Exif.Image.XResolution 300/1 Exif.Photo.DateTimeOriginal 2026:05:01 10:00:00 "
                                     "Exif.Photo.PixelXDimension 64 Exif.GPSInfo.GPSLatitude 41/1 0/1 3600/100 "
                                     "Iptc.Application2.Headline Harbour Xmp.xmp.Rating 4"));
    // The carried blocks must not disturb the image itself: the loader still finds the picture at
    // its full size.
    EXPECT_EQ(FolderBrowserService().loadOrientedImage(output, std::nullopt).size(), QSize(64, 40));
}

TEST(StreamedConvert, ASourceThatEndsEarlyFailsWithTheReasonAndWritesNothing) {
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(whole, TestImages::makeGradient(600, 400), 95));
    const QString cut = dir.filePath("cut.jpg");
    // Half of the bytes keeps the JPEG header and loses a large part of the coded pixels. The size
    // is therefore known and decoding can begin before the data runs out.
    ASSERT_TRUE(TestImages::writeTruncatedCopy(whole, cut, QFileInfo(whole).size() / 2));
    // This name keeps its .jpg ending through all four rounds. No round may replace the file, so
    // its content is checked once, after the loop.
    const QString previous = dir.filePath("previous.jpg");
    ASSERT_TRUE(TestImages::writeBytes(previous, "the file that was there"));
    for (const char* suffix : {".jpg", ".png", ".tif", ".webp"}) {
        SCOPED_TRACE(suffix);
        const QString fresh = dir.filePath(QStringLiteral("fresh") + QLatin1String(suffix));
        for (const QString& output : {fresh, previous}) {
            const CLITestSupport::RunResult result = runCLI({"convert", cut, "-o", output});
            EXPECT_EQ(result.code, 1);
            EXPECT_EQ(result.out, "");
            // Searching backwards from position 0 can match just at the start, which makes this a
            // prefix test. The text after the colon is the decoder's own reason and is left open.
            EXPECT_EQ(result.err.rfind("Error: Could not read image at " + cut.toStdString() + ": ", 0), 0u)
                << result.err;
        }
        EXPECT_FALSE(QFileInfo::exists(fresh));
    }
    EXPECT_EQ(TestImages::readBytes(previous), "the file that was there");
    // The three files are whole.jpg, cut.jpg and previous.jpg. Hidden names are counted too, so a
    // temporary file left behind under a dot name would raise the number.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A full disk, whether it comes before the file's write-back has started or after: every streamed
// format fails with the system's reason in the one text of a failed write, and the file that was
// there stays as it was, with nothing beside it.
TEST(StreamedConvert, AFullDiskFailsWithTheSystemsReasonAndLeavesNothing) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(source, TestImages::makeGradient(1600, 1200), 95));
    struct Case {
        const char* suffix;
        // The largest size in bytes a file may reach during the run. For the TIFF, 5 × 1024 × 1024
        // = 5,242,880 lies below the 1600 × 1200 × 3 = 5,760,000 bytes of its pixels, so the write
        // fails near its end. The others fail after 8192 bytes.
        rlim_t limit;
    };
    // The TIFF is 5.8 MB: its limit falls after the first megabytes are on their way to the disk.
    for (const Case& c :
         {Case{".jpg", 8 * 1024}, Case{".png", 8 * 1024}, Case{".webp", 8 * 1024}, Case{".tif", 5 * 1024 * 1024}}) {
        SCOPED_TRACE(c.suffix);
        const QString output = dir.filePath(QStringLiteral("previous") + QLatin1String(c.suffix));
        ASSERT_TRUE(TestImages::writeBytes(output, "the file that was there"));
        CLITestSupport::RunResult result;
        {
            // The inner block ends the life of the limit right after the run, before the checks
            // read files and before the next round writes its own previous file. The result is
            // declared outside so that it outlives the block.
            const FileSizeLimit limit(c.limit);
            result = runCLI({"convert", source, "-o", output});
        }
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.out, "");
        // “File too large” is the system's text for a write that passes the file size limit.
        // Comparing the full string also proves that nothing else is printed to the error stream.
        EXPECT_EQ(result.err, "Error: Could not write “" + output.toStdString() + "”: File too large\n");
        EXPECT_EQ(TestImages::readBytes(output), "the file that was there");
    }
    // The source and one previous file for each of the four suffixes make five. Partly written
    // output beside them would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}
