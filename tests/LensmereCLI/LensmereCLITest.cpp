/*
 * Pins down how the command line picks a command, reads options and runs "info", by comparing
 * exact output, error text and exit code. Most tests pass an argument list to runCLI or
 * expectRows, while the option lookups are called directly. The last test starts the built
 * program, to show that a real process gives what the in-process call gives. Files that must exist
 * are made in a temporary directory of the test that needs them, so the tests share no state and
 * can run in any order.
 */
#include "LensmereCLI/CLITestSupport.h"
#include "LensmereCLI/LensmereCLI.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using CLITestSupport::expectRows;
using CLITestSupport::Row;
using CLITestSupport::runCLI;
using CLITestSupport::RunResult;

// usageText() ends without a newline, which the endsWith check further down pins, and the program
// prints one after it.
std::string usage() {
    return LensmereCLI::usageText().toStdString() + "\n";
}

}  // namespace

// A row holds the arguments, the expected standard output, the expected standard error and the
// exit code. Usage that was asked for exits with 0, a command that fails exits with 1, and an
// unknown command exits with 2 and still prints the usage on standard output.
TEST(LensmereCLI, DispatchTable) {
    const std::string version = "lensmere 1.1.1 (build 102)\n";
    // The raw string needs the J delimiter because the summary ends in "(build 102)" followed by a
    // quote, and that pair would close a plain raw string early.
    const std::string versionJson =
        R"J({"app":"Lensmere","build":"102","ok":true,"summary":"Lensmere CLI v1.1.1 (build 102)","version":"1.1.1"})J"
        "\n";
    // With "--json", before or after the command, a failing command reports on standard output and
    // leaves standard error empty. Usage and unknown commands stay plain text even then. Command
    // names are case-sensitive, so "INFO" is unknown.
    const std::vector<Row> rows = {
        {{}, usage(), "", 0},
        {{"--json"}, usage(), "", 0},
        {{"help"}, usage(), "", 0},
        {{"-h", "--json"}, usage(), "", 0},
        {{"--help"}, usage(), "", 0},
        {{"--version"}, version, "", 0},
        {{"-v"}, version, "", 0},
        {{"version"}, version, "", 0},
        {{"--json", "--version"}, versionJson, "", 0},
        {{"--version", "--json"}, versionJson, "", 0},
        {{"INFO"}, usage(), "Unknown command: INFO\n", 2},
        {{"bogus", "--json"}, usage(), "Unknown command: bogus\n", 2},
        {{"info"}, "", "Error: Missing required argument: <image-path>\n", 1},
        {{"info", "--json"},
         R"({"error":"Missing required argument: <image-path>","ok":false})"
         "\n",
         "",
         1},
        {{"info", "/no/such/file.jpg"},
         "",
         "Error: Could not read image at /no/such/file.jpg: No such file or directory\n",
         1},
        {{"--json", "info", "/no/such/file.jpg"},
         R"({"error":"Could not read image at \/no\/such\/file.jpg: No such file or directory","ok":false})"
         "\n",
         "",
         1},
    };
    expectRows(rows);
}

TEST(LensmereCLI, UsageSaysLinuxAndTheProgramName) {
    const QString text = LensmereCLI::usageText();
    EXPECT_TRUE(text.startsWith("Lensmere CLI — Native Linux Photo Inspection, Culling & Processing\n\nUsage:\n"));
    EXPECT_TRUE(text.contains("  lensmere-cli info <image> [--json]\n"));
    EXPECT_TRUE(text.endsWith("  lensmere-cli --version [--json]"));
    EXPECT_FALSE(text.contains("macOS"));
}

TEST(LensmereCLI, OptionLookups) {
    // The list holds the awkward cases: "--threshold" comes twice and the first value, 12, wins;
    // "-o" takes "--strip" as its value although it looks like an option, and boolFlag still finds
    // it there; "--last" has nothing after it.
    const QStringList args = {"x", "--threshold", "12", "--threshold", "3", "-o", "--strip", "--q", "0.5", "--last"};
    EXPECT_EQ(LensmereCLI::stringFlag("--threshold", args), QString("12"));
    EXPECT_EQ(LensmereCLI::stringFlag("-o", args), QString("--strip"));
    EXPECT_FALSE(LensmereCLI::stringFlag("--last", args));
    EXPECT_FALSE(LensmereCLI::stringFlag("--absent", args));
    EXPECT_TRUE(LensmereCLI::boolFlag("--strip", args));
    EXPECT_FALSE(LensmereCLI::boolFlag("--THRESHOLD", args));

    struct IntCase {
        QString text;
        std::optional<qint64> value;
    };
    // The whole text must be a decimal number that fits 64 bits. 9223372036854775807 is the
    // largest qint64, and one more gives no value instead of wrapping round. Spaces, a second
    // sign, a hex prefix and digits outside ASCII are refused, while leading zeros are allowed, so
    // "007" is 7.
    for (const IntCase& c : std::vector<IntCase>{{"6", 6},
                                                 {"+7", 7},
                                                 {"-3", -3},
                                                 {"007", 7},
                                                 {"9223372036854775807", 9223372036854775807LL},
                                                 {"9223372036854775808", std::nullopt},
                                                 {"1.5", std::nullopt},
                                                 {" 5", std::nullopt},
                                                 {"5 ", std::nullopt},
                                                 {"+-5", std::nullopt},
                                                 {"-", std::nullopt},
                                                 {"", std::nullopt},
                                                 {"0x10", std::nullopt},
                                                 {"١٢", std::nullopt}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(LensmereCLI::intFlag("--n", {"--n", c.text}), c.value);
    }
    // "--threshold=5" is one argument and not equal to "--threshold", so it supplies no value.
    EXPECT_FALSE(LensmereCLI::intFlag("--threshold", {"--threshold=5"}));

    struct DoubleCase {
        QString text;
        std::optional<double> value;
    };
    // Only finite numbers count: "1e999" lies beyond the range of a double and is refused like
    // "inf". The decimal sign is a point whatever the locale, so "0,5" gives no value.
    for (const DoubleCase& c : std::vector<DoubleCase>{{"0.88", 0.88},
                                                       {"+1", 1.0},
                                                       {"-0.5", -0.5},
                                                       {"1e-1", 0.1},
                                                       {"nan", std::nullopt},
                                                       {"inf", std::nullopt},
                                                       {"-infinity", std::nullopt},
                                                       {"1e999", std::nullopt},
                                                       {"0,5", std::nullopt},
                                                       {"", std::nullopt},
                                                       {"++1", std::nullopt}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(LensmereCLI::doubleFlag("--q", {"--q", c.text}), c.value);
    }
}

TEST(LensmereCLI, InfoOnRealFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shot one.png");
    // 40 × 30 is 1200 pixels, or 0.0012 megapixels, which is why the output shows "0.0 MP". The
    // half-transparent fill gives the file an alpha channel for "hasAlpha".
    QImage image(40, 30, QImage::Format_RGBA8888);
    image.fill(QColor(10, 20, 30, 128));
    ASSERT_TRUE(image.save(path));
    // The size is read back because the length of the PNG depends on the encoder.
    const qint64 size = QFileInfo(path).size();

    const RunResult text = runCLI({"info", path});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(
        text.out,
        QStringLiteral("shot one.png  40 × 30 (0.0 MP)  %1 bytes  profile=n/a  frames=1\n").arg(size).toStdString());

    const RunResult json = runCLI({"info", path, "--json"});
    EXPECT_EQ(json.code, 0);
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(object.value("width").toInt(), 40);
    EXPECT_EQ(object.value("height").toInt(), 30);
    EXPECT_EQ(object.value("hasAlpha").toBool(), true);
    EXPECT_EQ(object.value("frames").toInt(), 1);
    // 3780 × 0.0254 is 96.012 dots per inch, and the JSON must hold the whole number 96: toInt(-1)
    // gives -1 for a missing key and for a fraction.
    EXPECT_EQ(object.value("dpi").toInt(-1), 96);  // Qt writes a pHYs chunk of 3780 dots per metre
    // The default "x" tells an empty string that is present from a key that is missing.
    EXPECT_EQ(object.value("colorProfile").toString("x"), "");
    EXPECT_EQ(object.value("fileSizeBytes").toInteger(), size);
    EXPECT_EQ(object.value("megapixels").toString(), "0.0 MP");
    EXPECT_EQ(object.value("summary").toString(), QStringLiteral("shot one.png · 40 × 30 · %1 bytes").arg(size));
    EXPECT_EQ(object.value("ok").toBool(), true);
    EXPECT_EQ(object.keys().size(), 11);
    // Compact, sorted, one line.
    EXPECT_EQ(json.out.find('\n'), json.out.size() - 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(json.out.rfind("{\"colorProfile\":", 0), 0u);
}

TEST(LensmereCLI, InfoRefusesWhatIsNoImageAndChangesNothing) {
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.jpg");
    const QString text = dir.filePath("notes.jpg");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello, not a picture\n");
    }
    // A PNG whose text chunk claims 2 GB of a file of a few bytes: damaged, refused before decoding.
    const QString crafted = dir.filePath("crafted.png");
    {
        QFile f(crafted);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The lengths are passed because the bytes contain zeros, at which a plain C string would
        // end: 33 is the 8-byte signature plus a 25-byte IHDR chunk, and 20 is the start of a text
        // chunk whose length field says 0x7ffffff0.
        f.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x40\x08\x02\0\0\0\0\0\0\0", 33) +
                QByteArray("\x7f\xff\xff\xf0tEXtComment\0xxxx", 20));
    }
    // Each input has its own reason, so a user can tell an empty file from a wrong or a damaged
    // one. The ".jpg" ending of the text file does not make it an image.
    const std::pair<QString, QString> cases[] = {{empty, "The file is empty"},
                                                 {text, "Not an image file"},
                                                 {dir.path(), "Is a directory"},
                                                 {crafted, "The image data is damaged"}};
    for (const auto& [path, reason] : cases) {
        const RunResult result = runCLI({"info", path});
        EXPECT_EQ(result.code, 1) << path.toStdString();
        EXPECT_EQ(result.err, ("Error: Could not read image at " + path + ": " + reason + "\n").toStdString());
    }
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    // "hello, not a picture" and its newline are 21 bytes, so the refused file kept its length.
    EXPECT_EQ(QFileInfo(text).size(), 21);
}

TEST(LensmereCLI, ProgramPrintsAndExitsLikeTheLibrary) {
    QProcess process;
    process.start(LENSMERE_CLI_PATH, {"nope"});
    // The time limit turns a program that hangs into a failed test, and the exit code means
    // something only once the process has finished.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(process.readAllStandardError().toStdString(), "Unknown command: nope\n");
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), usage());
}
