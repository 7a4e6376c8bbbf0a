// "focus-score" and "duplicates": tables of arguments against the exact output and exit code.
#include "LensmereCLI/CLITestSupport.h"
#include "LensmereCore/Services/Culling/FocusAndSimilarityService.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using CLITestSupport::expectRows;
using CLITestSupport::Row;
using CLITestSupport::runCLI;
using CLITestSupport::RunResult;

namespace {

// Gives a path the form it has inside the program's JSON, where each slash is written as "\/":
// /tmp/a.jpg becomes \/tmp\/a.jpg. replace() works in place, hence the copy of the const argument.
std::string escaped(const QString& path) {
    return QString(path).replace("/", "\\/").toStdString();
}

// Changes the working folder for one test.
class WorkingFolder {
public:
    // The initialiser reads the old folder before the body changes it, and the current folder
    // belongs to the whole process.
    explicit WorkingFolder(const QString& path) : previous_(QDir::currentPath()) { QDir::setCurrent(path); }
    // Also runs when a failed ASSERT returns early, so later tests don't inherit the folder.
    ~WorkingFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

}  // namespace

// The expected score is computed from the written file rather than fixed as a number, so the rows
// check how the command reports it. A missing argument is reported on stderr as text, but with
// --json on stdout as an object, with exit code 1 either way.
TEST(CullingCommands, FocusScore) {
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.png");
    ASSERT_TRUE(TestImages::writeImage(photo, TestImages::makeGradient(400, 300)));
    const QImage decoded = FolderBrowserService().loadOrientedImage(photo, 1600);
    const int overall = FocusAndSimilarityService(nullptr).computeLaplacianScore(decoded, 640);
    const QString verdict = rawValue(focusVerdictForScore(overall));
    ASSERT_TRUE(TestImages::writeBytes(dir.filePath("empty.jpg"), QByteArray()));

    // arg() fills every copy of the lowest marker left: the score goes into each %1, then the
    // verdict into each %2. Overall and primary score share %1 because no face is expected in the
    // gradient, which is also why faceScore is null.
    expectRows({
        {{"focus-score"}, "", "Error: Missing required argument: <image-path>\n", 1},
        {{"focus-score", "--json"},
         R"({"error":"Missing required argument: <image-path>","ok":false})"
         "\n",
         "",
         1},
        {{"focus-score", dir.filePath("empty.jpg")},
         "",
         "Error: Could not read image at " + dir.filePath("empty.jpg").toStdString() + ": The file is empty\n",
         1},
        {{"focus-score", photo},
         QStringLiteral("Focus Score: %1/100 (overall=%1, faces=0, verdict=%2)\n")
             .arg(overall)
             .arg(verdict)
             .toStdString(),
         "",
         0},
        {{"focus-score", photo, "--json"},
         QString(R"J({"faceScore":null,"facesDetected":0,"ok":true,"overallScore":%1,"primaryScore":%1,)J"
                 R"J("summary":"Focus score %1\/100 (%2, faces: 0)","verdict":"%2"})J"
                 "\n")
             .arg(overall)
             .arg(verdict)
             .toStdString(),
         "",
         0},
    });
}

TEST(CullingCommands, Duplicates) {
    QTemporaryDir dir;
    // The two pictures must differ enough to stay in separate groups at each threshold tried
    // below.
    const QImage scene = TestImages::makeQuadrants(320, 240, Qt::white, Qt::black, QColor(40, 40, 40), Qt::white);
    const QImage falling = TestImages::makeGradient(320, 240).mirrored(true, false);
    const QString a = dir.filePath("a.jpg");
    const QString b = dir.filePath("b.jpg");
    const QString c = dir.filePath("c.png");
    const QString d = dir.filePath("d.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(a, scene, 92));
    ASSERT_TRUE(TestImages::writeJpeg(b, falling, 92));
    ASSERT_TRUE(TestImages::writeJpeg(d, scene, 92));
    ASSERT_TRUE(TestImages::writeImage(c, falling));
    ASSERT_TRUE(TestImages::writeBytes(dir.filePath("zero.jpg"), QByteArray()));
    // A folder with an image's extension and a link to itself: neither may show up among the 4
    // scanned files or the 1 unreadable one.
    QDir().mkpath(dir.filePath("folder.jpg"));
    ASSERT_TRUE(QFile::link(dir.filePath("loop.jpg"), dir.filePath("loop.jpg")));
    QDir().mkpath(dir.filePath("sub"));
    ASSERT_TRUE(TestImages::writeJpeg(dir.filePath("sub/e.jpg"), scene, 92));
    QTemporaryDir emptyDir;

    // a and d are the same JPEG (exact); b and c the same picture in two formats. The empty file
    // is counted apart from the files scanned, and named with its reason.
    const std::string text =
        "Scanned 4 images (1 could not be read): 2 group(s) found.\n"
        "Group #1 (EXACT):\n  - " +
        a.toStdString() + "\n  - " + d.toStdString() + "\nGroup #2 (EXACT):\n  - " + b.toStdString() + "\n  - " +
        c.toStdString() + "\n";
    // The summary needs the x delimiter because its text contains )" and that would end a plain
    // raw string.
    const std::string json =
        R"({"groupCount":2,"groups":[{"exact":true,"files":[")" + escaped(a) + R"(",")" + escaped(d) +
        R"("],"maxDistance":0},{"exact":true,"files":[")" + escaped(b) + R"(",")" + escaped(c) +
        R"("],"maxDistance":0}],"ok":true,"scanned":4,)"
        R"x("summary":"Scanned 4 images — 2 duplicate\/similar group(s) found (1 could not be read)",)x"
        R"("unreadable":1})"
        "\n";
    // An unreadable file doesn't fail the run: the warning goes to stderr in text and JSON mode
    // alike, and the exit code stays 0.
    const std::string warning =
        "⚠ Could not read image at " + dir.filePath("zero.jpg").toStdString() + ": The file is empty\n";
    // The twenty nines exceed even an unsigned 64-bit integer (about 1.8e19), so that row covers
    // overflow as well as the limit.
    expectRows({
        {{"duplicates"}, "", "Error: Missing required argument: <folder-path>\n", 1},
        {{"duplicates", dir.path()}, text, warning, 0},
        {{"duplicates", dir.path(), "--json"}, json, warning, 0},
        // A file names its folder; "=" joins no value; a threshold out of range is limited.
        {{"duplicates", a, "--threshold=0"}, text, warning, 0},
        {{"duplicates", dir.path(), "--threshold", "-7"}, text, warning, 0},
        {{"duplicates", dir.path(), "--threshold", "99999999999999999999"}, text, warning, 0},
        {{"duplicates", emptyDir.path()}, "Scanned 0 images: 0 group(s) found.\n", "", 0},
        {{"duplicates", emptyDir.path(), "--json"},
         R"({"groupCount":0,"groups":[],"ok":true,"scanned":0,"summary":"Scanned 0 images — 0 duplicate\/similar group(s) found","unreadable":0})"
         "\n",
         "",
         0},
    });
    // With subfolders the third copy of the scene joins the exact group.
    const RunResult recursive = runCLI({"duplicates", dir.path(), "--recursive"});
    EXPECT_EQ(recursive.code, 0);
    // Compares the report only up to the third file of the first group.
    EXPECT_NE(recursive.out.find("Scanned 5 images (1 could not be read): 2 group(s) found.\nGroup #1 (EXACT):\n  - " +
                                 a.toStdString() + "\n  - " + d.toStdString() + "\n  - " +
                                 dir.filePath("sub/e.jpg").toStdString()),
              std::string::npos)
        << recursive.out;

    // The folder is the first argument whatever it is: "--recursive" names a file here.
    const WorkingFolder inside(emptyDir.path());
    // Here "--recursive" is a relative name whose folder is the current, empty one, so 0 images
    // are scanned; taking dir.path() instead would give at least 4. The guard is declared after
    // emptyDir and so destroyed first, which leaves the folder before it is removed.
    expectRows({{{"duplicates", "--recursive", dir.path()}, "Scanned 0 images: 0 group(s) found.\n", "", 0}});
}
