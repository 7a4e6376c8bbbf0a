// "contact-sheet" and "stitch": tables of arguments against the exact output and exit code, and
// the files they write.
#include "LensmereCLI/CLITestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using CLITestSupport::expectRows;
using CLITestSupport::Row;
using CLITestSupport::runCLI;
using CLITestSupport::RunResult;

namespace {

// Output that is not JSON parses to an empty object, so the expectations on its values fail
// instead of the test crashing.
QJsonObject jsonOf(const RunResult& result) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
}

// Counts page objects in the raw bytes. The word boundary keeps out the "/Type /Pages" node of the
// page tree, and Latin-1 turns each byte into one character, so binary streams do no harm.
int pdfPages(const QString& path) {
    return int(QString::fromLatin1(TestImages::readBytes(path)).count(QRegularExpression("/Type\\s*/Page\\b")));
}

// Uses lstat, so a link is judged as itself and not by its target. True for pipes, devices and
// folders; false for regular files, links and names that do not exist.
bool isSpecial(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISLNK(status.st_mode);
}

// Every name in a folder, hidden ones included.
QStringList entries(const QString& folder) {
    // Without the System flag the pipes and devices would be left out. The order is by name, so
    // expected lists must be sorted too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Gives each test its own folder with nine photos in a subfolder. Output goes beside that
// subfolder, so a sheet written by one run is not an input of the next.
class CreativeCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(photos());
        // Photo i is 80 + i pixels wide, so p01.jpg is 81×60 and p09.jpg is 89×60; the stitched
        // sizes below are worked out from these widths.
        for (int i = 1; i <= count; ++i) {
            ASSERT_TRUE(
                TestImages::writeJpeg(QDir(photos()).filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar('0'))),
                                      TestImages::makeGradient(80 + i, 60), 90));
        }
    }
    QString photos() const { return dir.filePath("photos"); }
    // The number is padded to two digits, as in SetUp: 1 gives p01.jpg.
    QString photo(int i) const { return QDir(photos()).filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar('0'))); }

    // The page counts below rest on nine photos: four to a page gives 3 pages, two to a page gives
    // 5.
    static constexpr int count = 9;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(CreativeCommandsTest, ContactSheetErrors) {
    QTemporaryDir empty;
    // Kept for the comparison at the end, as two of the rows name this photo as the output.
    const QByteArray before = TestImages::readBytes(photo(1));
    // The row with --output shows that only -o names the output here: the long form leaves the
    // argument missing.
    expectRows({
        {{"contact-sheet"}, "", "Error: Missing required argument: <folder> -o <out.pdf|png>\n", 1},
        {{"contact-sheet", photos()}, "", "Error: Missing required argument: -o <output>\n", 1},
        {{"contact-sheet", photos(), "--output", dir.filePath("x.pdf")},
         "",
         "Error: Missing required argument: -o <output>\n",
         1},
        {{"contact-sheet", empty.path(), "-o", dir.filePath("x.pdf")}, "", "Error: No images provided.\n", 1},
        {{"contact-sheet", empty.path(), "-o", dir.filePath("x.pdf"), "--json"},
         R"({"error":"No images provided.","ok":false})"
         "\n",
         "",
         1},
        // Never over an input: not as the sheet, not as a later page of it.
        {{"contact-sheet", photos(), "-o", photo(1)},
         "",
         "Error: The output “" + photo(1).toStdString() + "” is one of the input images.\n",
         1},
        {{"contact-sheet", photos(), "-o", QDir(photos()).filePath("p01.jpg"), "--cols", "1", "--rows", "1"},
         "",
         "Error: The output “" + photo(1).toStdString() + "” is one of the input images.\n",
         1},
        {{"contact-sheet", photos(), "-o", dir.filePath("missing/folder/x.pdf")},
         "",
         "Error: Could not write “" + dir.filePath("missing/folder/x.pdf").toStdString() +
             "”: No such file or directory\n",
         1},
    });
    EXPECT_EQ(TestImages::readBytes(photo(1)), before);
    // Three rows name x.pdf, and each must fail before the file is made.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.pdf")));
}

TEST_F(CreativeCommandsTest, ContactSheetAsPdf) {
    // The upper-case extension must still choose PDF.
    const QString out = dir.filePath("Sheet.PDF");
    expectRows({{{"contact-sheet", photos(), "-o", out},
                 "Created contact sheet (1 page(s)): " + out.toStdString() + "\n",
                 "",
                 0}});
    EXPECT_TRUE(TestImages::readBytes(out).startsWith("%PDF"));
    EXPECT_EQ(pdfPages(out), 1);

    // Columns and rows are limited by the record: 0 acts as 1 and 50 as 10.
    const RunResult narrow = runCLI({"contact-sheet", photos(), "-o", out, "--cols", "0", "--rows", "2", "--json"});
    EXPECT_EQ(narrow.code, 0);
    // One column by two rows holds two photos, so nine need five pages, the last with a single
    // photo.
    EXPECT_EQ(jsonOf(narrow).value("pages").toInt(), 5);
    // The same path held a one-page PDF, so five also shows that the old file was replaced and not
    // added to.
    EXPECT_EQ(pdfPages(out), 5);
    const RunResult wide = runCLI({"contact-sheet", photos(), "-o", out, "--cols", "50", "--rows", "0", "--json"});
    // Ten columns by one row hold ten photos, so nine fit on one page.
    EXPECT_EQ(jsonOf(wide).value("pages").toInt(), 1);
    const QJsonObject object = jsonOf(wide);
    EXPECT_EQ(object.value("images").toInt(), count);
    EXPECT_EQ(object.value("output").toString(), out);
    EXPECT_EQ(object.value("files").toArray(), QJsonArray{out});
    EXPECT_EQ(object.value("summary").toString(), "Created 1-page contact sheet for 9 images");
}

TEST_F(CreativeCommandsTest, ContactSheetAsImagesWritesEveryPage) {
    // The first page takes the name as given; later pages put their number before the extension.
    const QString out = dir.filePath("sheet.jpg");
    const QString second = dir.filePath("sheet-2.jpg");
    const QString third = dir.filePath("sheet-3.jpg");
    // Nine photos at four to a page make three pages, and the message names only the first and
    // last file.
    const std::string line =
        "Created contact sheet (3 page(s)) in 3 files: " + out.toStdString() + " … " + third.toStdString() + "\n";
    expectRows({{{"contact-sheet", photos(), "-o", out, "--cols", "2", "--rows", "2"}, line, "", 0}});
    for (const QString& page : {out, second, third}) {
        // PNG data whatever the extension, one file per page.
        EXPECT_TRUE(TestImages::readBytes(page).startsWith("\x89PNG")) << page.toStdString();
        // The format is given because the file name says JPEG while the data is PNG.
        EXPECT_EQ(QImage(page, "png").size(), QSize(2480, 3508));
    }
    // Pages under a temporary name must be gone after the run. The Hidden flag is needed to see
    // names that start with a dot.
    EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).join(',').contains(".lensmere-page-"));

    // The three files exist by now, so this run also shows that earlier pages are replaced under
    // the same names.
    const RunResult json = runCLI({"contact-sheet", photos(), "-o", out, "--cols", "2", "--rows", "2", "--json"});
    const QJsonObject object = jsonOf(json);
    EXPECT_EQ(object.value("pages").toInt(), 3);
    EXPECT_EQ(object.value("images").toInt(), count);
    EXPECT_EQ(object.value("files").toArray(), (QJsonArray{out, second, third}));
    EXPECT_EQ(object.value("summary").toString(), "Created 3-page contact sheet for 9 images in 3 files");
}

TEST_F(CreativeCommandsTest, Stitch) {
    const QString out = dir.filePath("strip.png");
    const QString other = dir.filePath("other.png");
    // Gradients 81…82 × 60 scaled to 1200 high: 1620 and 1640 wide.
    const std::string two = "Stitched 2 images -> " + out.toStdString() + " (3324×1248)\n";
    // The name looks like a picture but the contents are not, so the failure comes from reading
    // the data and not from the extension.
    const QString notes = dir.filePath("notes.png");
    ASSERT_TRUE(TestImages::writeBytes(notes, "not a picture"));
    // Beyond the pictures, the sizes hold a border of 24 pixels on each side and 16 between
    // pictures: 1620 + 16 + 1640 + 48 = 3324 wide and 1200 + 48 = 1248 high. A single picture has
    // no gap: 1620 + 48 = 1668.
    expectRows({
        {{"stitch", photo(1), photo(2)}, "", "Error: Missing required argument: <img1> <img2>... -o <out.png>\n", 1},
        {{"stitch", photo(1), "--output", out},
         "",
         "Error: Missing required argument: <img1> <img2>... -o <out.png>\n",
         1},
        {{"stitch", "-o", out}, "", "Error: No images provided.\n", 1},
        // An input that cannot be read fails the stitch, named with its reason; nothing is written.
        {{"stitch", dir.filePath("missing.jpg"), "-o", out},
         "",
         "Error: Could not read image at " + dir.filePath("missing.jpg").toStdString() +
             ": No such file or directory\n",
         1},
        {{"stitch", photo(1), notes, "-o", out},
         "",
         "Error: Could not read image at " + notes.toStdString() + ": Not an image file\n",
         1},
        {{"stitch", photo(1), photo(2), "-o", photo(2)},
         "",
         "Error: The output “" + photo(2).toStdString() + "” is one of the input images.\n",
         1},
        {{"stitch", photo(1), photo(2), "-o", out}, two, "", 0},
        {{"stitch", "--output", other, photo(1), "-o", out, "--bogus", photo(2)}, two, "", 0},
        {{"stitch", photo(1), "-o", out}, "Stitched 1 images -> " + out.toStdString() + " (1668×1248)\n", "", 0},
        {{"stitch", photo(1), photo(2), "-o", out, "--vertical", "--json"},
         R"({"height":1831,"ok":true,"output":")" + QString(out).replace("/", "\\/").toStdString() +
             R"(","summary":"Stitched 2 images into 1248×1831","width":1248})"
             "\n",
         "",
         0},
    });
    // The row with --output and --bogus succeeds with two images: --output is passed over together
    // with its value, while --bogus does not swallow the photo after it.
    EXPECT_FALSE(QFileInfo::exists(other));
    // The vertical row ran last. Pictures are scaled to 1200 wide, so the heights are 889 and 878,
    // and 889 + 16 + 878 + 48 = 1831.
    EXPECT_EQ(QImage(out).size(), QSize(1248, 1831));
}

TEST_F(CreativeCommandsTest, StitchRefusesAnOversizedStrip) {
    // Twenty-one images at 1200 pixels high and over 1600 wide: far over 24,000 pixels wide.
    QStringList arguments{"stitch"};
    // Goes round the nine photos twice and then takes the first three: 1776 source pixels, or
    // 35,520 when scaled twentyfold, before gaps and borders.
    for (int i = 0; i < 21; ++i)
        arguments.append(photo(1 + i % count));
    arguments << "-o" << dir.filePath("huge.png");
    const RunResult result = runCLI(arguments);
    EXPECT_EQ(result.code, 1);
    // The start and end of the message are checked apart, which leaves the canvas size between
    // them open.
    EXPECT_NE(result.err.find("exceeds 24,000px safety limit. Enable uniform size.\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.rfind("Error: Stitched canvas (", 0), 0u);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("huge.png")));
}

TEST_F(CreativeCommandsTest, ContactSheetWritesOnlyRegularFilesOrNewNames) {
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    const auto at = [&](const char* name) { return QDir(out).filePath(name); };
    // Opening a pipe for writing waits until someone reads it, so the command has to look at the
    // type first or this test would hang.
    for (const char* name : {"pipe.pdf", "pipe.png"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(at(name)).constData(), 0644), 0);
    // The link's target is relative and resolves inside the same folder.
    ASSERT_EQ(::symlink("pipe.pdf", QFile::encodeName(at("via-link.pdf")).constData()), 0);
    QDir(out).mkdir("folder.pdf");
    QDir(out).mkdir("folder.png");
    QStringList targets{"pipe.pdf", "pipe.png", "via-link.pdf"};
    // A device node like /dev/null, where the system lets us make one.
    for (const char* name : {"null.pdf", "null.png"}) {
        // Making a device usually needs privileges; where it fails, the name simply stays out of
        // the targets.
        if (::mknod(QFile::encodeName(at(name)).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.append(name);
    }
    for (const QString& name : std::as_const(targets)) {
        SCOPED_TRACE(name.toStdString());
        const RunResult result =
            runCLI({"contact-sheet", photos(), "-o", at(name.toUtf8().constData()), "--cols", "2", "--rows", "2"});
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err,
                  "Error: Could not write “" + at(name.toUtf8().constData()).toStdString() + "”: Not a regular file\n");
        // The path is resolved first because isSpecial rejects links: for via-link.pdf this checks
        // that the pipe behind it is still a pipe and was not replaced by a sheet.
        EXPECT_TRUE(isSpecial(QFileInfo(at(name.toUtf8().constData())).canonicalFilePath()));
    }
    for (const char* name : {"folder.pdf", "folder.png"}) {
        const RunResult result = runCLI({"contact-sheet", photos(), "-o", at(name)});
        EXPECT_EQ(result.err, "Error: Could not write “" + at(name).toStdString() + "”: Is a directory\n");
        EXPECT_TRUE(QFileInfo(at(name)).isDir());
    }
    // The list must match exactly, so a further page such as pipe-2.png or a leftover temporary
    // file would fail the test.
    QStringList expected{"folder.pdf", "folder.png", "pipe.pdf", "pipe.png", "via-link.pdf"};
    for (const QString& name : targets)
        if (name.startsWith("null")) expected.append(name);
    // Device names were appended at the end, while the listing is ordered by name.
    expected.sort();
    EXPECT_EQ(entries(out), expected);

    // A link to a regular file writes the file it names; the link stays.
    const QString real = at("real.pdf");
    ASSERT_TRUE(TestImages::writeBytes(real, "old"));
    ASSERT_EQ(::symlink("real.pdf", QFile::encodeName(at("sheet.pdf")).constData()), 0);
    EXPECT_EQ(runCLI({"contact-sheet", photos(), "-o", at("sheet.pdf")}).code, 0);
    // Replacing the name itself would turn the link into a regular file and leave the old bytes in
    // real.pdf.
    EXPECT_TRUE(QFileInfo(at("sheet.pdf")).isSymLink());
    EXPECT_EQ(pdfPages(real), 1);
}

TEST_F(CreativeCommandsTest, ContactSheetOnAFullDiskKeepsWhatWasThere) {
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    const QString pdf = QDir(out).filePath("sheet.pdf");
    const QString png = QDir(out).filePath("pages.png");
    const QString png2 = QDir(out).filePath("pages-2.png");
    // Nine photos at four to a page need a third image as well, but pages-3.png is left out on
    // purpose: it must not appear when the run fails.
    for (const QString& path : {pdf, png, png2})
        ASSERT_TRUE(TestImages::writeBytes(path, "old bytes"));
    for (const QString& path : {pdf, png}) {
        SCOPED_TRACE(path.toStdString());
        // Declared outside the block so that it outlives the limit. The command runs in this
        // process, so the limit would otherwise hold for the test's own writes too.
        RunResult result;
        {
            // Far less than one page: the PDF writer's own writes fail as well as the pages'.
            const FileSizeLimit limit(16 * 1024);
            result = runCLI({"contact-sheet", photos(), "-o", path, "--cols", "2", "--rows", "2"});
        }
        EXPECT_EQ(result.code, 1);
        // A limit on file size takes the place of a full disk, so the reason given is the system's
        // text for a file that is too large.
        EXPECT_EQ(result.err, "Error: Could not write “" + path.toStdString() + "”: File too large\n");
        EXPECT_EQ(result.out, "");
    }
    for (const QString& path : {pdf, png, png2})
        EXPECT_EQ(TestImages::readBytes(path), "old bytes");
    // No third page and no temporary file may remain from either failed run.
    EXPECT_EQ(entries(out), QStringList({"pages-2.png", "pages.png", "sheet.pdf"}));
}

// The program killed at points through a sheet, then run again: whatever the first run reached,
// the folder holds the finished sheet and nothing else.
TEST_F(CreativeCommandsTest, AKilledContactSheetLeavesNothingBehind) {
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    for (const QString& name : {QStringLiteral("sheet.pdf"), QStringLiteral("pages.png")}) {
        const QString path = QDir(out).filePath(name);
        const QStringList arguments{"contact-sheet", photos(), "-o", path, "--cols", "2", "--rows", "2"};
        // The waits grow by 60 ms, from 40 to 580, and each run starts in whatever state the
        // killed ones before it left.
        for (int point = 0; point < 10; ++point) {
            // A separate process is needed here, since killing a run inside this one would end the
            // test.
            QProcess process;
            process.start(LENSMERE_CLI_PATH, arguments);
            ASSERT_TRUE(process.waitForStarted(30000));
            // Spread over start-up, decoding, drawing and writing.
            process.waitForFinished(40 + point * 60);
            // A run that has already finished is not affected by this, so a fast machine does not
            // break the test.
            process.kill();
            // Waits for the process to be gone, so that two runs never write to the folder at
            // once.
            process.waitForFinished(30000);
        }
        // The one run left to finish must both write the sheet and clear away what ten killed runs
        // left.
        QProcess again;
        again.start(LENSMERE_CLI_PATH, arguments);
        ASSERT_TRUE(again.waitForFinished(120000));
        EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
    }
    // One PDF and three images, the pages of nine photos at four to a page, with no temporary name
    // among them.
    EXPECT_EQ(entries(out), QStringList({"pages-2.png", "pages-3.png", "pages.png", "sheet.pdf"}));
    EXPECT_EQ(pdfPages(QDir(out).filePath("sheet.pdf")), 3);
}
