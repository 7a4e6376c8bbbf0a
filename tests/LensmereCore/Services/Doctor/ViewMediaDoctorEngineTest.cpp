/*
 * Checks the health report: how check severities turn into score and status, how file formats are
 * recognised from leading bytes, and what the checks of target file, graphics device, decoders and
 * display say. Most checks are fed prepared values, so their texts can be compared exactly, while
 * a few ask the machine that runs the tests. The texts are part of the expected result, and one
 * helper rejects words that name engines of another platform. The last tests cover the order of a
 * full run and the JSON form of a report, which must survive a round trip and refuse incomplete
 * input.
 */
#include "LensmereCore/Services/Doctor/ViewMediaDoctorEngine.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

ViewDoctorCheck check(ViewDoctorSeverity severity) {
    // Only the severity matters for the score; the short texts are there so that reports can be
    // compared field by field.
    return {"x", severity, "s", "m", "r", "t"};
}

QByteArray bytes(std::initializer_list<int> values, const char* tail = "") {
    QByteArray result;
    // Values come as int because a literal such as 0x89 doesn't fit a signed char inside braces.
    // The tail is read as a C string and ends at its first zero byte, so signatures that contain
    // zeros are built below with an explicit length.
    for (const int v : values)
        result.append(char(v));
    return result + QByteArray(tail);
}

// Texts a report shows must not claim a platform engine that does not run here.
void expectLinuxWords(const ViewDoctorCheck& c) {
    // The check's id isn't looked at, since ids such as metal_gpu and imageio_codecs keep their
    // names. The search is case-sensitive, and it forbids "lensmere convert" while "lensmere-cli
    // convert" passes.
    for (const QString& text : {c.summary, c.measured, c.remediation, c.technicalDetail}) {
        for (const char* word : {"Metal", "ImageIO", "Core Image", "CoreImage", "ColorSync", "macOS", "UTI", "MTL",
                                 "Neural", "lensmere convert"}) {
            EXPECT_FALSE(text.contains(QLatin1String(word))) << text.toStdString();
        }
    }
}

}  // namespace

// Each warning costs 10 points and each critical check 30: one of each gives 100 − 10 − 30 = 60.
// Two warnings and three criticals would give −10, which is raised to 0. The worst severity sets
// the status, and ok turns false only for critical, so a report with a warning is still ok. No
// checks at all count as healthy.
TEST(ViewMediaDoctorEngine, ScoresAndStatusFollowTheSeverities) {
    using S = ViewDoctorSeverity;
    struct Case {
        QList<ViewDoctorCheck> checks;
        qint64 score;
        const char* status;
        bool ok;
        const char* summary;
    };
    for (const Case& c : std::vector<Case>{
             {{check(S::pass), check(S::pass), check(S::pass)},
              100,
              "healthy",
              true,
              "Lensmere Doctor: HEALTHY (100/100, 3 checks)"},
             {{check(S::warning), check(S::pass), check(S::pass), check(S::critical)},
              60,
              "critical",
              false,
              "Lensmere Doctor: CRITICAL (60/100, 4 checks)"},
             {{check(S::warning), check(S::warning), check(S::critical), check(S::critical), check(S::critical)},
              0,
              "critical",
              false,
              "Lensmere Doctor: CRITICAL (0/100, 5 checks)"},
             {{check(S::warning)}, 90, "warning", true, "Lensmere Doctor: WARNING (90/100, 1 checks)"},
             {{}, 100, "healthy", true, "Lensmere Doctor: HEALTHY (100/100, 0 checks)"},
         }) {
        const ViewMediaDoctorReport report = ViewMediaDoctorEngine::buildReport(c.checks);
        EXPECT_EQ(report.score, c.score);
        EXPECT_EQ(report.status, QString::fromLatin1(c.status));
        EXPECT_EQ(report.ok, c.ok);
        EXPECT_EQ(report.app, QStringLiteral("Lensmere"));
        EXPECT_EQ(report.summary, QString::fromLatin1(c.summary));
        EXPECT_EQ(report.checks, c.checks);
    }
}

TEST(ViewMediaDoctorEngine, DetectsFormatsFromLeadingBytes) {
    struct Case {
        QByteArray bytes;
        std::optional<QString> format;
    };
    // PNG needs its full eight-byte signature, while three bytes are enough for JPEG. In the ftyp
    // entries the brand at bytes 8 to 11 decides: heic and mif1 give HEIC, avif gives AVIF, others
    // nothing. Their strings are split after \x18 because a hex escape would go on to swallow the
    // f of ftyp. Explicit lengths keep the zero bytes, which would otherwise end the string.
    for (const Case& c : std::vector<Case>{
             {bytes({0x89}, "PNG\r\n\x1a\n"), "PNG"},
             {bytes({0x89}, "PNG"), std::nullopt},  // shorter than 8 bytes
             {bytes({0xFF, 0xD8, 0xFF}), "JPEG"},
             {QByteArray("GIF89a"), "GIF"},
             {QByteArray("GIF8"), std::nullopt},
             {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), "WebP"},
             {QByteArray("II*\0", 4), "TIFF"},
             {QByteArray("MM\0*", 4), "TIFF"},
             {QByteArray("II+\0", 4), "TIFF"},
             {QByteArray("\0\0\0\x18"
                         "ftypheic",
                         12),
              "HEIC"},
             {QByteArray("\0\0\0\x18"
                         "ftypmif1",
                         12),
              "HEIC"},
             {QByteArray("\0\0\0\x18"
                         "ftypavif",
                         12),
              "AVIF"},
             {QByteArray("\0\0\0\x18"
                         "ftypcrx ",
                         12),
              std::nullopt},  // Canon CR3
             {QByteArray("\0\0\0\x18"
                         "ftyp\xe9ic1",
                         12),
              std::nullopt},
             {QByteArray("%PDF"), "PDF"},
             {QByteArray("%P"), std::nullopt},
             {QByteArray("hello, world"), std::nullopt},
             {QByteArray(), std::nullopt},
         }) {
        // Hex, because many of these byte strings can't be printed.
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(ViewMediaDoctorEngine::detectMagicFormat(c.bytes), c.format);
    }
    // A file without an extension can't contradict its content, so it matches. nef matches TIFF
    // because such raw files use a TIFF container. heic and AVIF don't match, although both
    // formats start with an ftyp box. The pair xyz and BMP is accepted, so an extension the check
    // doesn't know raises no warning.
    EXPECT_TRUE(ViewMediaDoctorEngine::extensionMatchesMagic("", "PNG"));
    EXPECT_TRUE(ViewMediaDoctorEngine::extensionMatchesMagic("apng", "PNG"));
    EXPECT_TRUE(ViewMediaDoctorEngine::extensionMatchesMagic("nef", "TIFF"));
    EXPECT_TRUE(ViewMediaDoctorEngine::extensionMatchesMagic("jpe", "JPEG"));
    EXPECT_FALSE(ViewMediaDoctorEngine::extensionMatchesMagic("jpg", "PNG"));
    EXPECT_FALSE(ViewMediaDoctorEngine::extensionMatchesMagic("heic", "AVIF"));
    EXPECT_TRUE(ViewMediaDoctorEngine::extensionMatchesMagic("xyz", "BMP"));
}

TEST(ViewMediaDoctorEngine, ExaminesTheTargetFile) {
    QTemporaryDir dir;
    const QImage image = TestImages::makeGradient(40, 30);
    const QString png = dir.filePath("shot.png");
    const QString misnamed = dir.filePath("shot.jpg");
    const QString bare = dir.filePath("shot");
    const QString nef = dir.filePath("frame.nef");
    const QString text = dir.filePath("notes.png");
    const QString empty = dir.filePath("empty.jpg");
    ASSERT_TRUE(TestImages::writeImage(png, image));
    // Copying keeps the PNG bytes and changes only the name, so shot.jpg has a wrong extension and
    // shot has none. The TIFF copied to frame.nef below stands for a raw file whose container is
    // recognised as TIFF.
    ASSERT_TRUE(QFile::copy(png, misnamed));
    ASSERT_TRUE(QFile::copy(png, bare));
    ASSERT_TRUE(TestImages::writeImage(dir.filePath("frame.tif"), image));
    ASSERT_TRUE(QFile::copy(dir.filePath("frame.tif"), nef));
    ASSERT_TRUE(TestImages::writeBytes(text, "just some words\n"));
    ASSERT_TRUE(TestImages::writeBytes(empty, QByteArray()));
    const ViewMediaDoctorEngine engine;

    const ViewDoctorCheck clean = engine.checkTargetImage(png);
    EXPECT_EQ(clean.severity, ViewDoctorSeverity::pass);
    EXPECT_EQ(clean.summary, QStringLiteral("Target image decoded cleanly"));
    EXPECT_EQ(clean.measured, QStringLiteral("40x30 · 1 frame(s) · PNG · profile=Untagged"));
    EXPECT_EQ(clean.technicalDetail, QStringLiteral("path=%1 bytes=%2 frames=1").arg(png).arg(QFileInfo(png).size()));

    // The image decodes, so a wrong extension is only a warning and not critical. The message
    // names both sides, the extension from the path and the format from the bytes.
    const ViewDoctorCheck wrong = engine.checkTargetImage(misnamed);
    EXPECT_EQ(wrong.severity, ViewDoctorSeverity::warning);
    EXPECT_EQ(wrong.summary, QStringLiteral("File extension (.jpg) mismatches actual binary format (PNG)"));
    EXPECT_TRUE(wrong.technicalDetail.startsWith(QStringLiteral("ext=jpg magic=PNG ")));
    EXPECT_TRUE(wrong.remediation.endsWith(QStringLiteral("re-export with `lensmere-cli convert`.")));
    EXPECT_TRUE(wrong.measured.contains(QStringLiteral("actual=PNG")));

    // Without an extension there is nothing to mismatch, and the format shown comes from the
    // content alone.
    EXPECT_EQ(engine.checkTargetImage(bare).severity, ViewDoctorSeverity::pass);
    EXPECT_TRUE(engine.checkTargetImage(bare).measured.contains(QStringLiteral(" · PNG · ")));
    EXPECT_EQ(engine.checkTargetImage(nef).severity, ViewDoctorSeverity::pass);

    const ViewDoctorCheck notImage = engine.checkTargetImage(text);
    EXPECT_EQ(notImage.severity, ViewDoctorSeverity::critical);
    // The file is called .png but holds plain text, so the report says unknown instead of
    // repeating the extension.
    EXPECT_TRUE(notImage.measured.endsWith(QStringLiteral("bytes, magic=unknown)")));
    EXPECT_EQ(notImage.technicalDetail, QStringLiteral("path=%1 magic=unknown").arg(text));

    const ViewDoctorCheck zero = engine.checkTargetImage(empty);
    // An empty file gets a message of its own, apart from the one for content that can't be
    // recognised.
    EXPECT_EQ(zero.summary, QStringLiteral("Target image is 0 bytes (empty or truncated file)"));
    EXPECT_EQ(zero.measured, QStringLiteral("empty.jpg (0 bytes)"));

    const ViewDoctorCheck missing = engine.checkTargetImage(dir.filePath("gone.png"));
    EXPECT_EQ(missing.severity, ViewDoctorSeverity::critical);
    EXPECT_EQ(missing.summary, QStringLiteral("Target image file does not exist"));
    EXPECT_EQ(missing.technicalDetail, QStringLiteral("missingPath=") + dir.filePath("gone.png"));

    // The folder exists, so the test for a missing file doesn't catch it; it must still be
    // reported as critical.
    EXPECT_EQ(engine.checkTargetImage(dir.path()).severity, ViewDoctorSeverity::critical);
    for (const ViewDoctorCheck& c : {clean, wrong, notImage, zero, missing})
        expectLinuxWords(c);
    // Returns at most the number of bytes asked for, and an empty array when the file can't be
    // opened.
    EXPECT_EQ(ViewMediaDoctorEngine::readLeadingBytes(png, 4), QByteArray("\x89PNG"));
    EXPECT_TRUE(ViewMediaDoctorEngine::readLeadingBytes(dir.filePath("gone.png"), 16).isEmpty());
}

TEST(ViewMediaDoctorEngine, DeviceDecoderAndDisplayChecksNameWhatRunsHere) {
    // The working set is given in bytes and reported in MB: 8 × 2^30 / 2^20 = 8192. The cast to
    // quint64 comes before the shift because the result doesn't fit a 32-bit int.
    const ViewDoctorCheck gpu = ViewMediaDoctorEngine::graphicsDeviceCheck(
        ViewMediaDoctorEngine::GraphicsDevice{"Kest GPU 9", true, quint64(8) << 30});
    EXPECT_EQ(gpu.severity, ViewDoctorSeverity::pass);
    EXPECT_EQ(gpu.measured, QStringLiteral("Kest GPU 9 (unified memory)"));
    EXPECT_EQ(gpu.technicalDetail, QStringLiteral("maxWorkingSetMB=8192"));
    const ViewDoctorCheck noGpu = ViewMediaDoctorEngine::graphicsDeviceCheck(std::nullopt);
    // A missing graphics device is a warning, so by itself it leaves the report ok at 90 points.
    EXPECT_EQ(noGpu.severity, ViewDoctorSeverity::warning);
    EXPECT_EQ(noGpu.measured, QStringLiteral("no graphics device"));
    EXPECT_EQ(noGpu.technicalDetail, QStringLiteral("gpu=unavailable"));

    // Five of the six expected formats are present, with WebP left out. The final true stands for
    // PDF support, which adds the "PDF (libvips)" entry to the full list below.
    ViewMediaDoctorEngine::DecoderInventory decoders{22, {"JPEG", "PNG", "HEIC", "TIFF", "DNG/RAW"}, true};
    const ViewDoctorCheck noWebP = ViewMediaDoctorEngine::decoderCheck(decoders);
    EXPECT_EQ(noWebP.severity, ViewDoctorSeverity::warning);
    EXPECT_EQ(noWebP.measured, QStringLiteral("22 decoders available · missing: WebP"));
    EXPECT_TRUE(noWebP.remediation.endsWith(QStringLiteral("WebP.")));
    EXPECT_EQ(noWebP.technicalDetail, QStringLiteral("missing=WebP totalDecoders=22"));
    // WebP is added last but listed fourth, so the text follows the check's own order of formats
    // and not that of the inventory.
    decoders.present.insert("WebP");
    const ViewDoctorCheck all = ViewMediaDoctorEngine::decoderCheck(decoders);
    EXPECT_EQ(all.severity, ViewDoctorSeverity::pass);
    EXPECT_EQ(all.measured,
              QStringLiteral("22 decoders available (JPEG, PNG, HEIC, WebP, TIFF, DNG/RAW, PDF (libvips))"));

    // The tests run on the offscreen platform: a headless session.
    const ViewDoctorCheck display = ViewMediaDoctorEngine().checkDisplayColorSpace();
    EXPECT_EQ(display.severity, ViewDoctorSeverity::pass);
    EXPECT_EQ(display.measured, QStringLiteral("0 interactive screens attached"));
    EXPECT_EQ(display.technicalDetail, QStringLiteral("headless=true"));
    // Passing prepared values makes the branch with screens testable in a session that has none.
    const ViewDoctorCheck screens = ViewMediaDoctorEngine::displayCheck(ViewMediaDoctorEngine::Display{2, "DP-1"});
    EXPECT_EQ(screens.technicalDetail, QStringLiteral("screens=2 colorSpace=sRGB"));

    // This machine's own decoders: the six a photo workflow needs are all built in.
    const ViewMediaDoctorEngine::DecoderInventory here = ViewMediaDoctorEngine::probeDecoders();
    EXPECT_GT(here.total, 6);
    EXPECT_EQ(here.present.size(), 6);
    for (const ViewDoctorCheck& c : {gpu, noGpu, noWebP, all, display, screens})
        expectLinuxWords(c);
}

TEST(ViewMediaDoctorEngine, PreflightRunsItsChecksInOrder) {
    const ViewMediaDoctorReport report = ViewMediaDoctorEngine().runPreflight();
    // Only ids and order are compared, because the severities of these three depend on the
    // machine.
    ASSERT_EQ(report.checks.size(), 3);
    EXPECT_EQ(report.checks[0].id, QStringLiteral("metal_gpu"));
    EXPECT_EQ(report.checks[1].id, QStringLiteral("imageio_codecs"));
    EXPECT_EQ(report.checks[2].id, QStringLiteral("display_colorspace"));
    const ViewMediaDoctorReport withTarget = ViewMediaDoctorEngine().runPreflight(QStringLiteral("/no/such/image.png"));
    // The target check is added at the end and only when a path is given. A file that doesn't
    // exist makes the whole report critical, whatever the other three found.
    ASSERT_EQ(withTarget.checks.size(), 4);
    EXPECT_EQ(withTarget.checks[3].id, QStringLiteral("target_image"));
    EXPECT_EQ(withTarget.status, QStringLiteral("critical"));
    EXPECT_FALSE(withTarget.ok);
}

TEST(ViewMediaDoctorEngine, ReportsCodeEveryFieldAndRequireEveryKey) {
    const ViewMediaDoctorReport report = ViewMediaDoctorEngine::buildReport(
        {{"metal_gpu", ViewDoctorSeverity::warning, "a", "b", "c", "d"}, check(ViewDoctorSeverity::pass)});
    const QJsonObject json = report.toJson();
    // QJsonObject returns its keys sorted, so these lists are alphabetical and don't show the
    // order of the fields in the types.
    EXPECT_EQ(json.keys(), (QStringList{"app", "checks", "ok", "score", "status", "summary"}));
    EXPECT_EQ(json["checks"].toArray()[0].toObject().keys(),
              (QStringList{"id", "measured", "remediation", "severity", "summary", "technicalDetail"}));
    EXPECT_EQ(json["checks"].toArray()[0].toObject()["severity"].toString(), QStringLiteral("warning"));
    EXPECT_EQ(ViewMediaDoctorReport::fromJson(json), report);

    QJsonObject missing = json;
    // A missing key rejects the whole report; no default is filled in.
    missing.remove("status");
    EXPECT_FALSE(ViewMediaDoctorReport::fromJson(missing));
    QJsonObject wrongType = json;
    // The text "90" isn't converted to a number, so a value of the wrong type is refused as well.
    wrongType["score"] = "90";
    EXPECT_FALSE(ViewMediaDoctorReport::fromJson(wrongType));
    QJsonObject badCheck = json;
    // toArray() and toObject() return copies, so the change has to be written back at each level:
    // the check into the array, then the array into the report. Without that, badCheck would still
    // be valid.
    QJsonArray checks = json["checks"].toArray();
    QJsonObject first = checks[0].toObject();
    first["severity"] = "fatal";
    checks[0] = first;
    badCheck["checks"] = checks;
    // One check with an unknown severity makes the whole report unreadable; it isn't skipped to
    // save the rest.
    EXPECT_FALSE(ViewMediaDoctorReport::fromJson(badCheck));
    EXPECT_FALSE(ViewDoctorCheck::fromJson(QJsonValue(3)));
}
