/*
 * Runs the "doctor" command through runCLI and checks its text report, its JSON report and how it
 * resolves a "~" path. The tests create or leave out a target image in a temporary folder, then
 * look for the verdict that should follow from it. A bad target shows in the report, as CRITICAL
 * or as "ok" false, while the exit code stays 0.
 */
#include "LensmereCLI/CLITestSupport.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using CLITestSupport::runCLI;

namespace {

// Blank lines are dropped, so out[i - 1] below is the previous line with text; leading spaces stay
// and count in the comparisons.
QStringList lines(const std::string& text) {
    return QString::fromStdString(text).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(DoctorCommand, TextReportListsEveryCheckWithFixesForTheFailures) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone.png");
    const CLITestSupport::RunResult result = runCLI({"doctor", missing});
    EXPECT_EQ(result.code, 0);  // the doctor never fails
    EXPECT_EQ(result.err, "");
    const QStringList out = lines(result.out);
    // Stops the test before out[0] could be out of range; 5 is the heading plus one line for each
    // of the 4 checks.
    ASSERT_GE(out.size(), 5);
    EXPECT_TRUE(out[0].startsWith("Lensmere Doctor: CRITICAL ("));
    EXPECT_TRUE(out[0].endsWith("/100, 4 checks)"));
    EXPECT_TRUE(out.contains("  [CRITICAL] target_image: Target image file does not exist (" + missing + ")"));
    EXPECT_TRUE(out.contains("         Fix: Verify the file path or mount the volume containing this image."));
    EXPECT_TRUE(
        out.contains("  [PASS] display_colorspace: Headless session — defaulting to sRGB/Display P3 software "
                     "profile (0 interactive screens attached)"));
    // A passing check has no Fix line: every Fix follows a WARNING or CRITICAL line.
    for (qsizetype i = 1; i < out.size(); ++i) {
        if (out[i].startsWith("         Fix: ")) {
            EXPECT_FALSE(out[i - 1].startsWith("  [PASS]")) << out[i - 1].toStdString();
        }
    }
    // The search is case-sensitive, so it would not catch an id such as the "metal_gpu" of the
    // JSON report.
    EXPECT_FALSE(QString::fromStdString(result.out).contains("Metal"));
    EXPECT_FALSE(QString::fromStdString(result.out).contains("ImageIO"));
}

TEST(DoctorCommand, JsonIsThePrettyReportWithItsOwnVerdict) {
    QTemporaryDir dir;
    const QString image = dir.filePath("shot.png");
    ASSERT_TRUE(TestImages::writeImage(image, TestImages::makeGradient(40, 30)));
    for (const bool healthyTarget : {true, false}) {
        const QString target = healthyTarget ? image : dir.filePath("gone.png");
        const CLITestSupport::RunResult result = runCLI({"--json", "doctor", target});
        EXPECT_EQ(result.code, 0);
        // rfind() with position 0 can match only at the very start, so a result of 0 means the
        // output begins with this text, spacing and key order included.
        EXPECT_EQ(result.out.rfind(
                      "{\n  \"app\" : \"Lensmere\",\n  \"checks\" : [\n    {\n      \"id\" : \"metal_gpu\",\n", 0),
                  0u)
            << result.out;
        // Slashes are escaped, as in every JSON the program writes.
        EXPECT_NE(result.out.find(QString(target).replace("/", "\\/").toStdString()), std::string::npos);
        const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
        EXPECT_EQ(report["ok"].toBool(), healthyTarget);
        EXPECT_EQ(report["checks"].toArray().size(), 4);
        // The target is the fourth check, present only when a path is given; the bare run below
        // has 3.
        EXPECT_EQ(report["checks"].toArray()[3].toObject()["severity"].toString(), healthyTarget ? "pass" : "critical");
    }
    const CLITestSupport::RunResult bare = runCLI({"doctor", "--json"});
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(bare.out)).object()["checks"].toArray().size(), 3);
}

TEST(DoctorCommand, TildeMeansTheHomeFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(TestImages::writeImage(home.filePath("pic.png"), TestImages::makeGradient(20, 10)));
    const QByteArray savedHome = qgetenv("HOME");
    // The command is expected to resolve "~" from HOME, so it points at the temporary folder for
    // this one call and is put back before the checks.
    qputenv("HOME", home.path().toUtf8());
    const CLITestSupport::RunResult result = runCLI({"doctor", "~/pic.png"});
    qputenv("HOME", savedHome);
    EXPECT_EQ(result.code, 0);
    EXPECT_NE(result.out.find("  [PASS] target_image: Target image decoded cleanly (20x10 · 1 frame(s) · PNG"),
              std::string::npos)
        << result.out;
}
