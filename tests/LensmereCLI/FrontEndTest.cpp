// The program as a user runs it: the thin front end, its pixel module, and what only a real
// process shows (the libraries it loads, its exit on a full disk, its tear-down).
#include "LensmereCLI/CLITestSupport.h"
#include "support/RecognitionImages.h"
#include "support/TestImages.h"
#include "support/TestMetadata.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct ProcessResult {
    QByteArray out;
    QByteArray err;
    int code = -1;
    bool crashed = false;
};

ProcessResult runProgram(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                         const QString& outputFile = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!outputFile.isEmpty()) process.setStandardOutputFile(outputFile);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode(),
            process.exitStatus() == QProcess::CrashExit};
}

// Whether the loader's trace (LD_DEBUG=libs) shows it trying a library by a relative name: an
// empty run-path entry means the current folder, where anyone may have put a library.
bool searchesTheCurrentFolder(const QByteArray& trace) {
    for (const QByteArray& line : trace.split('\n')) {
        const qsizetype at = line.indexOf("trying file=");
        if (at >= 0 && line.mid(at + 12, 1) != "/") {
            ADD_FAILURE() << line.constData();
            return true;
        }
    }
    return false;
}

QString taggedPhoto(const QString& path) {
    EXPECT_TRUE(TestImages::writeJpeg(path, TestImages::makeGradient(48, 32), 90));
    EXPECT_TRUE(TestMetadata::tag(path, {{"Exif.Image.Make", "Kestcam"}}));
    return path;
}

}  // namespace

TEST(FrontEnd, CommandsWithoutPixelsLoadNoImageEngine) {
    QTemporaryDir dir;
    const QString photo = taggedPhoto(dir.filePath("photo.jpg"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_DEBUG", "libs");
    const std::vector<QStringList> thin = {
        {"--version"}, {"--help"}, {"exif", photo}, {"strip", photo}, {"--json", "exif", photo}};
    for (const QStringList& arguments : thin) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProcessResult result = runProgram(LENSMERE_CLI_PATH, arguments, environment);
        EXPECT_EQ(result.code, 0);
        for (const char* engine : {"libvips", "libopencv", "Magick", "tesseract", "ZXing", "libQt6Gui"})
            EXPECT_FALSE(result.err.contains(engine)) << engine;
        EXPECT_FALSE(searchesTheCurrentFolder(result.err));
    }
    // The pixel commands load the engines and answer as in-process.
    const ProcessResult info = runProgram(LENSMERE_CLI_PATH, {"info", photo}, environment);
    EXPECT_EQ(info.code, 0);
    EXPECT_TRUE(info.err.contains("libvips"));
    EXPECT_FALSE(searchesTheCurrentFolder(info.err));
    EXPECT_EQ(info.out.toStdString(), CLITestSupport::runCLI({"info", photo}).out);
}

TEST(FrontEnd, MissingModuleIsAClearErrorAndThinCommandsStillWork) {
    QTemporaryDir dir;
    const QString lonely = dir.filePath("lensmere-cli");
    ASSERT_TRUE(QFile::copy(LENSMERE_CLI_PATH, lonely));
    const QString photo = taggedPhoto(dir.filePath("photo.jpg"));

    const ProcessResult info = runProgram(lonely, {"info", photo});
    EXPECT_EQ(info.code, 1);
    EXPECT_EQ(info.out.toStdString(), "");
    EXPECT_EQ(info.err.toStdString(), "Error: The image engines are not installed: lensmere-cli-pixels.so was not found beside "
                        "lensmere-cli\n");
    const ProcessResult json = runProgram(lonely, {"--json", "qr", photo});
    EXPECT_EQ(json.code, 1);
    EXPECT_TRUE(json.out.startsWith(R"({"error":"The image engines are not installed)")) << json.out.constData();

    const ProcessResult exif = runProgram(lonely, {"exif", photo});
    EXPECT_EQ(exif.code, 0);
    EXPECT_TRUE(exif.out.contains("[Camera] Make: Kestcam"));
}

TEST(FrontEnd, OutputThatCannotBeWrittenFailsTheRun) {
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    const QString photo = taggedPhoto(dir.filePath("photo.jpg"));
    // In the front end and in the module alike.
    for (const QStringList& arguments :
         std::vector<QStringList>{{"--version"}, {"--json", "--version"}, {"exif", photo}, {"info", photo}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProcessResult result =
            runProgram(LENSMERE_CLI_PATH, arguments, QProcessEnvironment::systemEnvironment(), "/dev/full");
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err.toStdString(), "Error: Could not write the output: No space left on device\n");
    }
}

TEST(FrontEnd, TextRecognitionEndsCleanlyUnderLoad) {
    QTemporaryDir dir;
    const QString page = dir.filePath("sign.png");
    ASSERT_TRUE(TestImages::writeImage(page, RecognitionImages::makeTextPage({"Kestrel Cafe"}, 48)));
    const QString notes = dir.filePath("notes.png");
    ASSERT_TRUE(TestImages::writeBytes(notes, "not a picture"));
    // Four at once, as the tear-down race needed. A file that does not decode ends the command
    // while the language data is still loading: before the mend about one such run in twelve
    // died on exit.
    for (int round = 0; round < 10; ++round) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < 4; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(LENSMERE_CLI_PATH, {"ocr", round == 0 && i == 0 ? page : notes});
            running.push_back(std::move(process));
        }
        for (int i = 0; i < 4; ++i) {
            QProcess& process = *running[size_t(i)];
            ASSERT_TRUE(process.waitForFinished(120000));
            SCOPED_TRACE(process.readAllStandardError().toStdString());
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "round " << round;
            EXPECT_EQ(process.exitCode(), round == 0 && i == 0 ? 0 : 1) << "round " << round;
        }
    }
}
