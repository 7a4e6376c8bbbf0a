// "exif", "strip" and "convert": tables of arguments against the exact output and exit code.
#include "LensmereCLI/CLITestSupport.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "support/FileSizeLimit.h"
#include "support/TestImages.h"
#include "support/TestMetadata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using CLITestSupport::expectRows;
using CLITestSupport::Row;
using CLITestSupport::runCLI;
using CLITestSupport::RunResult;

namespace {

// A path as the JSON writer prints it: every "/" as "\/".
std::string jsonPath(const QString& path) {
    // "/tmp/a.jpg" becomes "\/tmp\/a.jpg". Only the slash is escaped, so this fits paths without
    // quotes, backslashes or control characters.
    std::string text = path.toStdString();
    std::string out;
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

// The checks are EXPECT and not ASSERT because the ASSERT macros return without a value, which a
// function returning a QString cannot do. The tables below spell out what these six tags turn
// into, so changing a tag means changing the rows too. No longitude reference is set, and 29 is
// expected as a positive number.
QString cameraPhoto(const QString& path) {
    EXPECT_TRUE(TestImages::writeJpeg(path, TestImages::makeGradient(48, 32), 90));
    EXPECT_TRUE(TestMetadata::tag(path, {{"Exif.Image.Make", "Kestcam"},
                                         {"Exif.Photo.ExposureTime", "1/250"},
                                         {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                         {"Exif.GPSInfo.GPSLatitude", "41/1 0/1 0/1"},
                                         {"Exif.GPSInfo.GPSLongitude", "29/1 0/1 0/1"},
                                         {"Iptc.Application2.Headline", "Harbour / Dusk"}}));
    return path;
}

}  // namespace

TEST(ExifCommand, Table) {
    QTemporaryDir dir;
    const QString photo = cameraPhoto(dir.filePath("photo.jpg"));
    const QString plain = dir.filePath("plain.png");
    ASSERT_TRUE(TestImages::writeImage(plain, TestImages::makeGradient(8, 8)));
    const QString nothing = dir.filePath("nothing.jpg");
    ASSERT_TRUE(TestImages::writeBytes(nothing, "no image"));
    const QString empty = dir.filePath("empty.jpg");
    ASSERT_TRUE(TestImages::writeBytes(empty, ""));

    // Six stored tags give five entries: the three GPS tags merge into one "Coordinates" line, and
    // "Bit Depth" comes from the image itself, as the untagged PNG shows by reporting it too. The
    // count in the summary is that of the entries, "Bit Depth" included. Slashes inside values are
    // escaped in JSON just as those in paths are.
    expectRows({
        {{"exif"}, "", "Error: Missing required argument: <image-path>\n", 1},
        {{"exif", "--json"},
         R"({"error":"Missing required argument: <image-path>","ok":false})"
         "\n",
         "",
         1},
        {{"exif", photo},
         "[Camera] Make: Kestcam\n[EXIF] Shutter: 1/250 s\n[Image] Bit Depth: 8-bit\n"
         "[GPS] Coordinates: 41.00000, 29.00000\n[IPTC] Title: Harbour / Dusk\n",
         "",
         0},
        {{"exif", photo, "--json"},
         R"({"entries":[{"group":"Camera","label":"Make","value":"Kestcam"},)"
         R"({"group":"EXIF","label":"Shutter","value":"1\/250 s"},)"
         R"({"group":"Image","label":"Bit Depth","value":"8-bit"},)"
         R"({"group":"GPS","label":"Coordinates","value":"41.00000, 29.00000"},)"
         R"({"group":"IPTC","label":"Title","value":"Harbour \/ Dusk"}],)"
         R"J("hasGPS":true,"ok":true,"sensitiveTags":3,"summary":"5 metadata tags (3 sensitive)"})J"
         "\n",
         "",
         0},
        {{"exif", plain}, "[Image] Bit Depth: 8-bit\n", "", 0},
        // An input that cannot be read is an error that says why, never a clean report.
        {{"exif", nothing}, "", "Error: Could not read image at " + nothing.toStdString() + ": Not an image file\n", 1},
        {{"exif", dir.filePath("missing.jpg")},
         "",
         "Error: Could not read image at " + dir.filePath("missing.jpg").toStdString() +
             ": No such file or directory\n",
         1},
        {{"exif", dir.path()},
         "",
         "Error: Could not read image at " + dir.path().toStdString() + ": Is a directory\n",
         1},
        {{"exif", empty}, "", "Error: Could not read image at " + empty.toStdString() + ": The file is empty\n", 1},
        {{"--json", "exif", empty},
         R"({"error":"Could not read image at )" + jsonPath(empty) +
             R"(: The file is empty","ok":false})"
             "\n",
         "",
         1},
    });
}

TEST(ExifCommand, TextsAndNumbersAreShownAsTheFileStoresThem) {
    QTemporaryDir dir;
    const QString photo = CLITestSupport::textTrapsPhoto(dir.filePath("traps.jpg"));
    // The "Lens" literal is split after \xA9 because a hex escape takes every hex digit that
    // follows, and the "c" of "ctif" is one. The "Software" value is a lone em space and is still
    // listed, not dropped as blank. In "Keywords" the slash and the quote come out unescaped,
    // since this is the plain text form.
    expectRows({
        {{"exif", photo},
         "[Camera] Make: Kestcam\n"
         "[Camera] Model: \xEF\xBB\xBFK-24\n"  // one byte order mark is the encoding's, the other the text's
         "[Camera] Lens: Obj\xC3\xA9"
         "ctif\n"  // Latin-1, as UTF-8
         "[Camera] Software: \xE2\x80\x83\n"
         "[EXIF] Focal Length: 3 mm\n"
         "[EXIF] Aperture: f/0.3\n"
         "[EXIF] Exposure Bias: +0.0 EV\n"
         "[Image] Bit Depth: 8-bit\n"
         "[GPS] Coordinates: -10.50000, -0.12500\n"
         "[GPS] Altitude: 0.3 m\n"
         "[IPTC] Keywords: a/b\"c\n"
         "[IPTC] Rating: 3 \xE2\x98\x85\n",
         "",
         0},
    });
}

TEST(PathArguments, BytesThatAreNotUtf8AreRefusedNotReplacedByALookAlike) {
    QTemporaryDir dir;
    // "x\xff.jpg" as text is "x\uFFFD.jpg": the look-alike must come to no harm.
    const QString lookAlike = cameraPhoto(dir.filePath(QStringLiteral("x\uFFFD.jpg")));
    // No file is created under this name. The refusal must come from the bytes themselves, or the
    // message would be "No such file or directory".
    const QByteArray raw = QFile::encodeName(dir.path()) + "/x\xff.jpg";
    // The byte that cannot be decoded is shown as the four characters \xFF, so the message itself
    // is valid UTF-8 and still says which byte is wrong.
    const std::string shown = dir.path().toStdString() + "/x\\xFF.jpg";
    const std::string refusal = "Not valid UTF-8, so it cannot be opened under that name: " + shown;

    for (const char* command : {"strip", "exif", "info"}) {
        SCOPED_TRACE(command);
        // The arguments go in as bytes because decoding them into a QString would already turn
        // 0xff into U+FFFD, the very mix-up this test is about.
        const RunResult text = CLITestSupport::runCLIRaw({command, raw});
        EXPECT_EQ(text.code, 1);
        EXPECT_EQ(text.out, "");
        EXPECT_EQ(text.err, "Error: " + refusal + "\n");
    }
    const RunResult json = CLITestSupport::runCLIRaw({"--json", "strip", raw});
    EXPECT_EQ(json.code, 1);
    const QJsonObject reported = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(reported.value("error").toString().toStdString(), refusal);
    // Comparing with QJsonValue(false) also fails when the key is missing, whereas toBool() would
    // give false for that too.
    EXPECT_EQ(reported.value("ok"), QJsonValue(false));
    // "strip" ran twice above with the raw name. Had it fallen through to the look-alike, the
    // camera make would be gone from this file.
    EXPECT_EQ(runCLI({"exif", lookAlike}).out.find("Make: Kestcam") != std::string::npos, true);
    // Valid UTF-8 beyond ASCII is a name like any other.
    const QString accented = cameraPhoto(dir.filePath(QStringLiteral("çay.jpg")));
    EXPECT_EQ(CLITestSupport::runCLIRaw({"strip", QFile::encodeName(accented)}).code, 0);
}

TEST(StripCommand, Table) {
    QTemporaryDir dir;
    // "strip" rewrites the file in place, so the text row and the JSON row each need a tagged
    // photo of their own.
    const QString photo = cameraPhoto(dir.filePath("photo.jpg"));
    const QString again = cameraPhoto(dir.filePath("again.jpg"));
    const QString text = dir.filePath("notes.jpg");
    ASSERT_TRUE(TestImages::writeBytes(text, "not a picture"));
    // Taken before the rows run, to be compared afterwards: equal scan data means the picture was
    // not compressed again when its metadata was removed.
    const QByteArray scan = TestMetadata::jpegScanData(photo);

    expectRows({
        {{"strip"}, "", "Error: Missing required argument: <image-path>\n", 1},
        {{"strip", photo}, "Stripped metadata: " + photo.toStdString() + "\n", "", 0},
        {{"strip", again, "--json"},
         R"({"ok":true,"path":")" + jsonPath(again) +
             R"(","summary":"Stripped EXIF\/GPS\/IPTC metadata from again.jpg"})"
             "\n",
         "",
         0},
        {{"strip", text}, "", "Error: Could not read image at " + text.toStdString() + ": Not an image file\n", 1},
        {{"strip", text, "--json"},
         R"({"error":"Could not read image at )" + jsonPath(text) +
             R"(: Not an image file","ok":false})"
             "\n",
         "",
         1},
        {{"strip", dir.filePath("gone.jpg")},
         "",
         "Error: Could not read image at " + dir.filePath("gone.jpg").toStdString() + ": No such file or directory\n",
         1},
    });
    EXPECT_EQ(ImageMetadataService().inspect(photo).sensitiveTagCount, 0);
    EXPECT_EQ(TestMetadata::jpegScanData(photo), scan);
    EXPECT_EQ(TestImages::readBytes(text), "not a picture");

    // A relative path is printed as the absolute one.
    const QString previous = QDir::currentPath();
    // The working directory belongs to the whole process. It is put back right after the run and
    // before the check, with no early return in between, so later tests do not inherit a directory
    // that is about to be deleted.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const RunResult relative = runCLI({"strip", "photo.jpg"});
    QDir::setCurrent(previous);
    EXPECT_EQ(relative.out, "Stripped metadata: " + photo.toStdString() + "\n");
}

// A strip that cannot write its new file names the file and the system's reason, and leaves the
// photo byte for byte; what is not a regular file is refused before anything is read.
TEST(StripCommand, FailuresKeepThePhotoAndNameTheReason) {
    QTemporaryDir dir;
    const QString photo = cameraPhoto(dir.filePath("photo.jpg"));
    const QByteArray before = TestImages::readBytes(photo);
    RunResult full;
    {
        // The block limits how long the size limit lives, and "full" is declared outside it so
        // that the result can be checked afterwards. The limit makes the write itself fail, which
        // needs no full disk and no special permissions.
        const FileSizeLimit limit(256);
        full = runCLI({"strip", photo});
    }
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.err, "Error: Could not write “" + photo.toStdString() + "”: File too large\n");
    EXPECT_EQ(TestImages::readBytes(photo), before);

    const QString fifo = dir.filePath("pipe.jpg");
    // Opening a pipe for reading normally waits until a writer appears, and none ever does here. A
    // command that opened its input before checking the file type would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    expectRows(
        {{{"strip", fifo}, "", "Error: Could not read image at " + fifo.toStdString() + ": Not a regular file\n", 1}});
    struct stat status {};
    // The pipe must still be a pipe: a strip that puts a new file in place of the old one could
    // have left a regular file under this name.
    EXPECT_TRUE(::stat(QFile::encodeName(fifo).constData(), &status) == 0 && S_ISFIFO(status.st_mode));
    // Hidden and System are needed for a complete list: without System the pipe is left out, and
    // without Hidden a leftover temporary file with a leading dot would go unnoticed.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        QStringList({"photo.jpg", "pipe.jpg"}));
}

TEST(ConvertCommand, Table) {
    QTemporaryDir dir;
    const QString photo = cameraPhoto(dir.filePath("photo.jpg"));
    // The size is read when the lambda is called, so call it only after the conversion has written
    // the file.
    const auto exported = [](const QString& path) {
        return "Exported " + path.toStdString() + " (" + std::to_string(QFileInfo(path).size()) + " bytes)\n";
    };
    const QString noExtension = dir.filePath("plain");
    const QString png = dir.filePath("a.png");
    const QString heic = dir.filePath("b.out");
    const QString byFlag = dir.filePath("c.jpg");
    const QString viaOutput = dir.filePath("d.webp");
    const QString first = dir.filePath("e.tif");
    const QString second = dir.filePath("f.tif");
    // These rows run before any conversion that succeeds, so the check after them can show that a
    // failed run leaves no output file behind. The source path is repeated in the error as it was
    // typed, here the relative "nope.jpg".
    const std::vector<Row> failures{
        {{"convert"}, "", "Error: Missing required argument: <source> -o <dest>\n", 1},
        {{"convert", photo}, "", "Error: Missing required argument: -o <output-path>\n", 1},
        {{"convert", photo, "-o"}, "", "Error: Missing required argument: -o <output-path>\n", 1},
        // The missing output is reported before the unreadable source.
        {{"convert", "nope.jpg"}, "", "Error: Missing required argument: -o <output-path>\n", 1},
        {{"convert", "nope.jpg", "-o", png},
         "",
         "Error: Could not read image at nope.jpg: No such file or directory\n",
         1},
        {{"convert", "nope.jpg", "-o", png, "--json"},
         R"({"error":"Could not read image at nope.jpg: No such file or directory","ok":false})"
         "\n",
         "",
         1},
        {{"convert", photo, "-o", dir.filePath("missing/x.png")},
         "",
         "Error: Could not write “" + dir.filePath("missing/x.png").toStdString() + "”: No such file or directory\n",
         1},
    };
    expectRows(failures);
    EXPECT_FALSE(QFileInfo::exists(png));

    // "magic" is what the output must start with, and is null where the signature does not stand
    // at the first byte.
    struct Made {
        QStringList arguments;
        QString output;
        const char* magic;
    };
    // The format comes from "--format" if given, in any letter case, and otherwise from the
    // extension of the output, with JPEG when there is none. So "b.out" with "HEIF" becomes a HEIC
    // file. Options may come in any order, and "-o" wins over "--output" when both are given.
    for (const Made& made : std::vector<Made>{
             {{"convert", photo, "-o", noExtension}, noExtension, "\xFF\xD8\xFF"},
             {{"convert", photo, "-o", png}, png, "\x89PNG"},
             {{"convert", photo, "-o", heic, "--format", "HEIF"}, heic, nullptr},
             {{"convert", photo, "--format", "Jpg", "-o", byFlag}, byFlag, "\xFF\xD8\xFF"},
             {{"convert", photo, "--output", viaOutput}, viaOutput, "RIFF"},
             {{"convert", photo, "-o", first, "--output", second}, first, "II*"},
         }) {
        SCOPED_TRACE(made.arguments.join(' ').toStdString());
        const RunResult result = runCLI(made.arguments);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, exported(made.output));
        if (made.magic) {
            EXPECT_TRUE(TestImages::readBytes(made.output).startsWith(made.magic));
        }
    }
    // A HEIF file starts with a four-byte box size, so the type "ftyp" and the brand "heic" are
    // found in bytes 4 to 11.
    EXPECT_EQ(TestImages::readBytes(heic).mid(4, 8), "ftypheic");
    EXPECT_FALSE(QFileInfo::exists(second));

    // JSON, with the source's metadata carried over unless "--strip" is given.
    const QString json = dir.filePath("g.avif");
    RunResult result = runCLI({"convert", photo, "-o", json, "--json", "--quality", "0.5"});
    // In "g.avif ()" the opening bracket belongs to the expected text, while the closing one with
    // its quote ends the raw string. The bracket that closes the size comes with " bytes)" in the
    // last piece. The size stands twice, as a number in "bytes" and inside the summary.
    EXPECT_EQ(result.out, R"({"bytes":)" + std::to_string(QFileInfo(json).size()) +
                              R"(,"format":"avif","ok":true,"output":")" + jsonPath(json) +
                              R"(","summary":"Exported g.avif ()" + std::to_string(QFileInfo(json).size()) +
                              " bytes)\"}\n");
    EXPECT_EQ(ImageMetadataService().inspect(json).cameraMake, QString("Kestcam"));
    // "-o --strip": the output is named "--strip", and stripping is asked for too.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The output name is relative, so the directory is changed first to let the file land in the
    // temporary folder. "--strip" has no extension, hence the JPEG signature expected below.
    result = runCLI({"convert", photo, "-o", "--strip"});
    QDir::setCurrent(previous);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(ImageMetadataService().inspect(dir.filePath("--strip")).sensitiveTagCount, 0);
    EXPECT_TRUE(TestImages::readBytes(dir.filePath("--strip")).startsWith("\xFF\xD8\xFF"));

    // A quality that is no number is the default; a budget below 8 KB is no budget.
    const QString defaultQuality = dir.filePath("q1.jpg");
    const QString wordQuality = dir.filePath("q2.jpg");
    ASSERT_EQ(runCLI({"convert", photo, "-o", defaultQuality}).code, 0);
    // "nan" is not a finite number, so it counts as no quality given, and 7 is just under the
    // smallest budget. Both runs then use the same settings and must give identical bytes.
    ASSERT_EQ(runCLI({"convert", photo, "-o", wordQuality, "--quality", "nan", "--max-kb", "7"}).code, 0);
    EXPECT_EQ(TestImages::readBytes(defaultQuality), TestImages::readBytes(wordQuality));
}

TEST(ConvertCommand, BudgetsProfilesAndResolution) {
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.jpg");
    // Noise compresses badly, which keeps 400 × 300 pixels well above 8 KB even at the lowest
    // quality. The seed is fixed, so every run gets the same picture.
    QImage noisy(400, 300, QImage::Format_RGBA8888_Premultiplied);
    quint32 state = 7;
    for (int y = 0; y < noisy.height(); ++y) {
        uchar* p = noisy.scanLine(y);
        for (int x = 0; x < noisy.width() * 4; ++x) {
            // The multiplication wraps at 32 bits, as the generator needs. The top byte is used
            // because the low bits of such a generator repeat after short cycles. The first step
            // from 7 gives 1025555898, whose top byte is 61.
            state = state * 1664525u + 1013904223u;
            // Every fourth byte is alpha and is set to 255. In a premultiplied format no colour
            // may exceed its alpha, so opaque pixels make any random colour valid.
            p[x] = (x % 4 == 3) ? 255 : uchar(state >> 24);
        }
    }
    ASSERT_TRUE(TestImages::writeJpeg(photo, noisy, 95));

    // A budget that even the lowest quality misses: the smallest file is written, and said so.
    const QString tight = dir.filePath("tight.jpg");
    RunResult result = runCLI({"convert", photo, "-o", tight, "--max-kb", "8"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out,
              "Exported " + tight.toStdString() + " (" + std::to_string(QFileInfo(tight).size()) + " bytes)\n");
    // A missed budget is a warning and not a failure: it goes to standard error, while the exit
    // code stays 0 and the usual line is printed.
    EXPECT_EQ(result.err, "⚠ Size budget of 8 KB not met: the smallest encoding is " +
                              std::to_string(QFileInfo(tight).size()) + " bytes\n");
    const QString fits = dir.filePath("fits.webp");
    result = runCLI({"convert", photo, "-o", fits, "--max-kb", "60"});
    EXPECT_EQ(result.err, "");
    // A KB is 1024 bytes here, so a budget of 60 allows 61440 bytes.
    EXPECT_LE(QFileInfo(fits).size(), 60 * 1024);

    const QString wide = dir.filePath("wide.jpg");
    ASSERT_EQ(runCLI({"convert", photo, "-o", wide, "--profile", "P3", "--dpi", "300"}).code, 0);
    EXPECT_FALSE(TestMetadata::iccProfile(wide).isEmpty());
    // This writes over the file from the run above. "preserve" keeps the profile of the source,
    // which has none, so the P3 profile must be gone afterwards.
    ASSERT_EQ(runCLI({"convert", photo, "-o", wide, "--profile", "preserve", "--dpi", "5000"}).code, 0);
    EXPECT_TRUE(TestMetadata::iccProfile(wide).isEmpty());
}

TEST(ConvertCommand, ThePdfRoadNeedsNoGuiApplication) {
    QTemporaryDir dir;
    const QString photo = cameraPhoto(dir.filePath("photo.jpg"));
    const QString pdf = dir.filePath("page.pdf");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the child's copy of the environment changes. Without a display or a chosen platform
    // plugin, a program that creates a GUI application would normally abort at startup, so a clean
    // exit shows that writing a PDF does without one. That is also why a separate process is
    // started here instead of runCLI.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(environment);
    process.start(LENSMERE_CLI_PATH, {"convert", photo, "-o", pdf, "--json"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonObject object = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_EQ(object.value("format").toString(), "pdf");
    EXPECT_TRUE(TestImages::readBytes(pdf).startsWith("%PDF"));
}
