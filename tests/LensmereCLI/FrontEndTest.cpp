// The program as a user runs it: the thin front end, its pixel modules, and what only a real
// process shows (the libraries each command loads, its exit on a full disk, its tear-down).
#include "LensmereCLI/CLITestSupport.h"
#include "support/RecognitionImages.h"
#include "support/TestImages.h"
#include "support/TestMetadata.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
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

// The libraries of each family, as the loader's trace names them.
struct Family {
    const char* name;
    std::vector<const char*> libraries;
};
const std::vector<Family>& families() {
    static const std::vector<Family> all = {
        {"image", {"/lensmere-cli-image.so", "libvips.so", "libQt6Gui"}},
        {"vision", {"/lensmere-cli-vision.so", "libopencv_core"}},
        {"magick", {"/lensmere-cli-magick.so", "libMagickCore"}},
        {"codes", {"/lensmere-cli-codes.so", "libZXing"}},
        {"tesseract", {"libtesseract"}},
        // The program itself links no Qt: only a module brings it (and ICU with it).
        {"qt", {"libQt6Core", "libicuuc"}},
        // libvips' own modules, which it would load at every start.
        {"heif", {"/vips-heif.so"}},
        {"jxl", {"/vips-jxl.so"}},
        {"pdf", {"/vips-poppler.so"}},
        {"openslide", {"/vips-openslide.so"}},
    };
    return all;
}

// The libraries the loader initialised in the run (LD_DEBUG=libs).
QList<QByteArray> initialised(const QByteArray& trace) {
    QList<QByteArray> libraries;
    for (const QByteArray& line : trace.split('\n')) {
        const qsizetype at = line.indexOf("calling init: ");
        if (at >= 0) libraries << line.mid(at + 14).trimmed();
    }
    return libraries;
}

}  // namespace

TEST(FrontEnd, EachCommandLoadsOnlyTheFamiliesItCalls) {
    QTemporaryDir dir;
    const QString photo = taggedPhoto(dir.filePath("photo.jpg"));
    const QString code = dir.filePath("code.png");
    ASSERT_TRUE(TestImages::writeImage(code, RecognitionImages::makeCode("QRCode", "kestrel", 200, 200)));
    // A code in a file libpng and libjpeg do not read takes the decoder chain.
    const QString tiffCode = dir.filePath("code.tif");
    ASSERT_TRUE(TestImages::writeImage(tiffCode, RecognitionImages::makeCode("QRCode", "kestrel", 200, 200)));
    const QString page = dir.filePath("sign.png");
    ASSERT_TRUE(TestImages::writeImage(page, RecognitionImages::makeTextPage({"Kestrel Cafe"}, 48)));
    // Only ImageMagick reads this one.
    const QString targa = dir.filePath("old.tga");
    ASSERT_TRUE(TestImages::writeWithMagick(targa, TestImages::makeGradient(32, 24), "TGA"));
    const QString avif = dir.filePath("photo.avif");
    ASSERT_TRUE(TestImages::writeImage(avif, TestImages::makeGradient(48, 32)));
    const QString jxl = dir.filePath("photo.jxl");
    ASSERT_TRUE(TestImages::writeImage(jxl, TestImages::makeGradient(48, 32)));
    QDir(dir.path()).mkdir("folder");
    ASSERT_TRUE(TestImages::writeJpeg(dir.filePath("folder/a.jpg"), TestImages::makeGradient(48, 32), 90));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_DEBUG", "libs");
    // Starting libvips sets VIPSHOME, and this process has started it: the program is to be seen
    // as a user starts it.
    environment.remove("VIPSHOME");

    struct Case {
        QStringList arguments;
        QSet<QString> families;
        int code = 0;
    };
    const QString png = dir.filePath("plain.png");
    ASSERT_TRUE(TestImages::writeImage(png, TestImages::makeGradient(8, 8)));
    const QString tiff = dir.filePath("photo.tif");
    ASSERT_TRUE(TestImages::writeImage(tiff, TestImages::makeGradient(48, 32)));
    // A name that is no UTF-8, through the shell: QProcess passes text.
    const QString notUtf8 = QStringLiteral("exec \"$0\" exif \"$(printf 'x\\377')\"");
    const std::vector<Case> cases = {
        {{"--version"}, {}},
        {{"--help"}, {}},
        {{"exif", photo}, {}},
        {{"strip", photo}, {}},
        {{"strip", png}, {}},
        {{"--json", "exif", photo}, {}},
        {{"exif", dir.filePath("missing.jpg")}, {}, 1},
        {{"bogus"}, {}, 2},
        {{"-c", notUtf8, LENSMERE_CLI_PATH}, {}, 1},
        // A TIFF's depth is its BitsPerSample tag; a strip of it asks the decoders whether it is
        // an image at all, and one that re-encodes runs in the image module.
        {{"exif", tiff}, {}},
        {{"strip", tiff}, {"image", "qt"}},
        {{"strip", avif}, {"image", "qt", "heif"}},
        {{"info", photo}, {"image", "qt"}},
        {{"convert", photo, "-o", dir.filePath("out.png")}, {"image", "qt"}},
        {{"duplicates", dir.filePath("folder")}, {"image", "qt"}},
        {{"focus-score", photo}, {"image", "vision", "qt"}},
        {{"ocr", page}, {"image", "tesseract", "qt"}},
        {{"qr", code}, {"codes", "qt"}},
        {{"qr", tiffCode}, {"codes", "image", "qt"}},
        {{"info", targa}, {"image", "magick", "qt"}},
        {{"info", avif}, {"image", "heif", "qt"}},
        {{"info", jxl}, {"image", "jxl", "qt"}},
        {{"convert", photo, "-o", dir.filePath("out.jxl")}, {"image", "jxl", "qt"}},
        {{"contact-sheet", dir.filePath("folder"), "-o", dir.filePath("sheet.pdf")}, {"image", "qt"}},
        {{"info", dir.filePath("sheet.pdf")}, {"image", "pdf", "qt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const bool throughShell = c.arguments.first() == "-c";
        const ProcessResult result = runProgram(
            throughShell ? QStringLiteral("/bin/sh") : QStringLiteral(LENSMERE_CLI_PATH), c.arguments, environment);
        EXPECT_EQ(result.code, c.code);
        const QList<QByteArray> loaded = initialised(result.err);
        EXPECT_FALSE(loaded.isEmpty());
        for (const Family& family : families()) {
            const bool expected = c.families.contains(QLatin1String(family.name));
            for (const char* library : family.libraries) {
                const bool found = std::any_of(loaded.begin(), loaded.end(),
                                               [&](const QByteArray& path) { return path.contains(library); });
                EXPECT_EQ(found, expected) << family.name << " " << library;
            }
        }
        EXPECT_FALSE(searchesTheCurrentFolder(result.err));
    }
    // The commands in the modules answer as in-process.
    environment.remove("LD_DEBUG");
    for (const QStringList& arguments : std::vector<QStringList>{{"info", photo},
                                                                 {"info", avif},
                                                                 {"info", jxl},
                                                                 {"info", dir.filePath("sheet.pdf")},
                                                                 {"info", targa},
                                                                 {"qr", code},
                                                                 {"qr", tiffCode}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(runProgram(LENSMERE_CLI_PATH, arguments, environment).out.toStdString(),
                  CLITestSupport::runCLI(arguments).out);
    }
}

// The thin program and the library run the same rules: the same bytes on both streams, the same
// exit code and the same file afterwards, for every kind of input the metadata commands take.
TEST(FrontEnd, MetadataCommandsPrintWhatTheLibraryPrints) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    std::vector<QString> inputs = {
        taggedPhoto(dir.filePath("photo.jpg")),
        CLITestSupport::textTrapsPhoto(dir.filePath("traps.jpg")),
        dir.filePath("plain.png"),
        dir.filePath("photo.tif"),
        dir.filePath("photo.heic"),
        dir.filePath("notes.jpg"),
        dir.filePath("empty.jpg"),
        dir.filePath("missing.jpg"),
        dir.filePath("folder"),
        // A raw file's extension, with the Kelvin sign that lower-cases to "k": a raw file to both.
        dir.filePath(QStringLiteral("look.\u212ADC")),
        dir.filePath("link.jpg"),
    };
    ASSERT_TRUE(TestImages::writeImage(inputs[2], TestImages::makeGradient(8, 8)));
    ASSERT_TRUE(TestImages::writeImage(inputs[3], TestImages::makeGradient(48, 32)));
    ASSERT_TRUE(TestMetadata::tag(inputs[3], {{"Exif.Image.Artist", "Kestrel"}}));
    ASSERT_TRUE(TestImages::writeImage(inputs[4], TestImages::makeGradient(48, 32)));
    ASSERT_TRUE(TestImages::writeBytes(inputs[5], "not a picture"));
    ASSERT_TRUE(TestImages::writeBytes(inputs[6], ""));
    ASSERT_TRUE(QFile::copy(inputs[0], inputs[9]));
    ASSERT_TRUE(QFile::link("photo.jpg", inputs[10]));
    // A relative path, cleaned as the services take it.
    inputs.push_back(QStringLiteral("./folder/..//photo.jpg"));

    const auto expectSame = [&](const QStringList& arguments) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QList<QByteArray> bytes;
        for (const QString& argument : arguments)
            bytes << QFile::encodeName(argument);
        const QString current = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // What strip leaves behind is compared too: the file as it was is put back in between.
        const QString touched = arguments.size() > 1 ? dir.filePath(arguments.last()) : QString();
        const QByteArray before = TestImages::readBytes(touched);
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(LENSMERE_CLI_PATH, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        const QByteArray programFile = TestImages::readBytes(touched);
        if (!before.isEmpty()) {
            EXPECT_TRUE(TestImages::writeBytes(QFileInfo(touched).canonicalFilePath(), before));
        }
        const CLITestSupport::RunResult library = CLITestSupport::runCLIRaw(bytes);
        QDir::setCurrent(current);
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), library.out);
        EXPECT_EQ(process.readAllStandardError().toStdString(), library.err);
        EXPECT_EQ(process.exitCode(), library.code);
        EXPECT_TRUE(programFile == TestImages::readBytes(touched));
    };
    for (const QString& input : inputs) {
        for (const char* command : {"exif", "strip"}) {
            expectSame({QString::fromLatin1(command), input});
            expectSame({"--json", QString::fromLatin1(command), input});
        }
    }
    for (const QStringList& arguments : std::vector<QStringList>{
             {}, {"--version"}, {"--json", "-v"}, {"help"}, {"exif"}, {"--json", "strip"}, {"bogus", "x"}}) {
        expectSame(arguments);
    }
    // Bytes that are no UTF-8 (and a leading byte order mark, which decoding would drop) are
    // refused with the same \xHH display; QProcess passes only text, so through the shell.
    for (const char* name : {"x\\377.jpg", "\\357\\273\\277x.jpg", "\\355\\240\\200.jpg"}) {
        SCOPED_TRACE(name);
        const ProcessResult program = runProgram(
            "/bin/sh",
            {"-c", QStringLiteral("exec \"$0\" --json exif \"$(printf '%1')\"").arg(name), LENSMERE_CLI_PATH});
        QByteArray raw;
        const QString escaped = QString::fromLatin1(name);
        for (qsizetype i = 0; i < escaped.size();) {
            if (escaped[i] == u'\\') {
                raw += char(escaped.mid(i + 1, 3).toInt(nullptr, 8));
                i += 4;
            } else {
                raw += escaped[i].toLatin1();
                ++i;
            }
        }
        const CLITestSupport::RunResult library = CLITestSupport::runCLIRaw({"--json", "exif", raw});
        EXPECT_EQ(program.out.toStdString(), library.out);
        EXPECT_EQ(program.err.toStdString(), library.err);
        EXPECT_EQ(program.code, library.code);
        EXPECT_EQ(program.code, 1);
    }
}

namespace {

// The program alone in a folder, with the modules of the given families beside it.
QString programWith(const QTemporaryDir& dir, const QStringList& families) {
    const QString program = dir.filePath("lensmere-cli");
    EXPECT_TRUE(QFile::copy(LENSMERE_CLI_PATH, program));
    const QString built = QFileInfo(LENSMERE_CLI_PATH).absolutePath();
    for (const QString& family : families) {
        const QString file = QStringLiteral("lensmere-cli-%1.so").arg(family);
        EXPECT_TRUE(QFile::copy(built + u'/' + file, dir.filePath(file))) << file.toStdString();
    }
    return program;
}

}  // namespace

TEST(FrontEnd, MissingModuleIsAClearErrorAndThinCommandsStillWork) {
    QTemporaryDir dir;
    const QString lonely = programWith(dir, {});
    const QString photo = taggedPhoto(dir.filePath("photo.jpg"));

    const ProcessResult info = runProgram(lonely, {"info", photo});
    EXPECT_EQ(info.code, 1);
    EXPECT_EQ(info.out.toStdString(), "");
    EXPECT_EQ(info.err.toStdString(),
              "Error: The image engines are not installed: lensmere-cli-image.so was not found "
              "beside lensmere-cli\n");
    const ProcessResult json = runProgram(lonely, {"--json", "qr", photo});
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(json.out.toStdString(), R"({"error":"The image engines are not installed: lensmere-cli-codes.so was not )"
                                      R"(found beside lensmere-cli","ok":false})"
                                      "\n");

    const ProcessResult exif = runProgram(lonely, {"exif", photo});
    EXPECT_EQ(exif.code, 0);
    EXPECT_TRUE(exif.out.contains("[Camera] Make: Kestcam"));
}

TEST(FrontEnd, EachModuleIsNeededOnlyWhereItsFamilyIs) {
    QTemporaryDir dir;
    const QString program = programWith(dir, {"image", "codes"});
    const QString photo = taggedPhoto(dir.filePath("photo.jpg"));
    const QString code = dir.filePath("code.png");
    ASSERT_TRUE(TestImages::writeImage(code, RecognitionImages::makeCode("QRCode", "kestrel", 200, 200)));
    const QString bmp = dir.filePath("code.bmp");
    ASSERT_TRUE(TestImages::writeWithQt(bmp, RecognitionImages::makeCode("QRCode", "kestrel", 200, 200), "bmp"));

    // Without the vision and ImageMagick modules: everything that does not call them still works.
    EXPECT_EQ(runProgram(program, {"info", photo}).code, 0);
    EXPECT_EQ(runProgram(program, {"qr", code}).out.toStdString(), "[QR] kestrel\n");
    EXPECT_EQ(runProgram(program, {"qr", bmp}).out.toStdString(), "[QR] kestrel\n");
    // Faces need OpenCV: the score is still given, and the missing module is named.
    const ProcessResult focus = runProgram(program, {"focus-score", photo});
    EXPECT_EQ(focus.code, 0);
    EXPECT_TRUE(focus.out.startsWith("Focus Score: ")) << focus.out.constData();
    EXPECT_EQ(focus.err.toStdString(),
              "Warning: The image engines are not installed: lensmere-cli-vision.so was not "
              "found beside lensmere-cli\n");
    // A file that needs the image module, with only the codes module there.
    QTemporaryDir codesOnly;
    const ProcessResult chain = runProgram(programWith(codesOnly, {"codes"}), {"qr", bmp});
    EXPECT_EQ(chain.code, 1);
    EXPECT_EQ(chain.err.toStdString(),
              "Error: The image engines are not installed: lensmere-cli-image.so was not "
              "found beside lensmere-cli\n");
}

TEST(FrontEnd, ModuleOfAnotherBuildIsRefused) {
    QTemporaryDir dir;
    const QString program = programWith(dir, {});
    ASSERT_TRUE(QFile::copy(LENSMERE_CLI_FOREIGN_MODULE, dir.filePath("lensmere-cli-image.so")));
    // A module of the right build but of another family is refused too.
    ASSERT_TRUE(QFile::copy(QFileInfo(LENSMERE_CLI_PATH).absolutePath() + "/lensmere-cli-image.so",
                            dir.filePath("lensmere-cli-codes.so")));
    const QString photo = taggedPhoto(dir.filePath("photo.jpg"));
    for (const char* family : {"image", "codes"}) {
        const ProcessResult result =
            runProgram(program, {QString::fromLatin1(family) == "image" ? "info" : "qr", photo});
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err.toStdString(),
                  QStringLiteral("Error: The image engine module %1 belongs to another build of "
                                 "lensmere-cli\n")
                      .arg(dir.filePath(QStringLiteral("lensmere-cli-%1.so").arg(family)))
                      .toStdString());
    }
    EXPECT_EQ(runProgram(program, {"--version"}).code, 0);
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
