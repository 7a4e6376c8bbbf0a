/*
 * Runs the "ocr" and "qr" commands on images drawn for each test and compares text, JSON, error
 * message and exit code through expectRows. The OCR tests first store an interface language with
 * StoredLanguage, because the message for a page without text follows that setting while the
 * messages of the command line itself stay English. The two commands treat an empty result
 * differently: no text is an error with exit code 1, while no code is a normal answer with exit
 * code 0.
 */
#include "LensmereCLI/CLITestSupport.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"
#include "support/RecognitionImages.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

using CLITestSupport::expectRows;
using CLITestSupport::Row;
using CLITestSupport::runCLI;

namespace {

// Points the user settings at a temporary folder for one test, so the stored interface language
// can be set without touching the real one.
class StoredLanguage {
public:
    // The order matters: dir_ already exists when the body runs, and the path must be redirected
    // before the language is stored, or the user's real settings would be changed.
    explicit StoredLanguage(AppLanguage language) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
        AppLanguage::setCurrent(language);
    }
    // The body runs before dir_ is destroyed, so the settings path is put back before the
    // temporary folder disappears.
    ~StoredLanguage() {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

private:
    QTemporaryDir dir_;
};

}  // namespace

TEST(RecognitionCommands, UsageListsTheCommandsInOrder) {
    const QString usage = LensmereCLI::usageText();
    // One unbroken string pins the order of the lines as well as their wording.
    EXPECT_TRUE(
        usage.contains("  lensmere-cli ocr <image> [--json]\n  lensmere-cli qr <image> [--json]\n"
                       "  lensmere-cli doctor [<image>] [--json]\n  lensmere-cli --version [--json]"));
}

TEST(RecognitionCommands, OCRTable) {
    // The object needs a name: an unnamed temporary would be destroyed at the end of this line and
    // the language would no longer be in force. Fixing English keeps the expected message
    // independent of the settings of whoever runs the test.
    const StoredLanguage english(AppLanguage::en);
    QTemporaryDir dir;
    const QString page = dir.filePath("sign.png");
    const QString blank = dir.filePath("blank.png");
    const QString notes = dir.filePath("notes.png");
    ASSERT_TRUE(
        TestImages::writeImage(page, RecognitionImages::makeTextPage({"Kestrel Cafe", "Open daily 8 to 18"}, 48)));
    ASSERT_TRUE(TestImages::writeImage(blank, TestImages::makeSolid(600, 400, Qt::white)));
    ASSERT_TRUE(TestImages::writeBytes(notes, "not a picture"));
    const std::string noText = "No readable text detected in this image.";
    // Recognised lines are joined by newlines. The text output adds one at the end, but the "text"
    // value in JSON does not. Inside the raw string the \n is the JSON escape, two characters and
    // not a line break.
    expectRows({
        {{"ocr"}, "", "Error: Missing required argument: <image-path>\n", 1},
        {{"ocr", "--json"},
         R"({"error":"Missing required argument: <image-path>","ok":false})"
         "\n",
         "",
         1},
        {{"ocr", notes}, "", ("Error: Could not read image at " + notes + ": Not an image file\n").toStdString(), 1},
        {{"ocr", page}, "Kestrel Cafe\nOpen daily 8 to 18\n", "", 0},
        {{"ocr", page, "--json"},
         R"J({"lines":2,"ok":true,"summary":"Recognized 2 text line(s)","text":"Kestrel Cafe\nOpen daily 8 to 18"})J"
         "\n",
         "",
         0},
        {{"ocr", blank}, "", "Error: " + noText + "\n", 1},
        {{"--json", "ocr", blank},
         R"({"error":")" + noText +
             R"(","ok":false})"
             "\n",
         "",
         1},
    });
}

TEST(RecognitionCommands, OCRErrorFollowsTheStoredLanguage) {
    const StoredLanguage turkish(AppLanguage::tr);
    QTemporaryDir dir;
    const QString blank = dir.filePath("blank.png");
    ASSERT_TRUE(TestImages::writeImage(blank, TestImages::makeSolid(300, 200, Qt::white)));
    expectRows({
        {{"ocr", blank}, "", "Error: Görselde okunabilir metin bulunamadı.\n", 1},
        // The command line's own texts stay English.
        {{"ocr"}, "", "Error: Missing required argument: <image-path>\n", 1},
    });
}

TEST(RecognitionCommands, QRTable) {
    QTemporaryDir dir;
    const QString code = dir.filePath("code.png");
    const QString spaced = dir.filePath("spaced.png");
    const QString blankCode = dir.filePath("blank-code.png");
    const QString none = dir.filePath("none.jpg");
    const QString photo = dir.filePath("photo.jpg");
    const QString twins = dir.filePath("twins.png");
    ASSERT_TRUE(
        TestImages::writeImage(code, RecognitionImages::makeCode("QRCode", "https://kestrolyn.example/a", 300, 300)));
    // Payloads are trimmed at both ends, so "  padded text \n" is reported as "padded text". The
    // payload of three spaces in the next image trims to nothing, and that code is not reported at
    // all.
    ASSERT_TRUE(TestImages::writeImage(spaced, RecognitionImages::makeCode("QRCode", "  padded text \n", 300, 300)));
    ASSERT_TRUE(TestImages::writeImage(blankCode, RecognitionImages::makeCode("QRCode", "   ", 300, 300)));
    ASSERT_TRUE(TestImages::writeImage(none, TestImages::makeGradient(640, 480)));
    ASSERT_TRUE(TestImages::writeJpeg(photo, RecognitionImages::makeQRAndEANPhoto(), 92));
    ASSERT_TRUE(TestImages::writeImage(twins, RecognitionImages::makeTwinEANPhoto()));
    // Finding nothing exits with 0 and gives an empty list with count 0, whereas a missing file is
    // still an error. In the photo with both kinds the QR code is listed before the EAN13 code.
    // The "twins" image must give a single EAN13 line.
    expectRows({
        {{"qr"}, "", "Error: Missing required argument: <image-path>\n", 1},
        {{"qr", dir.filePath("gone.png")},
         "",
         ("Error: Could not read image at " + dir.filePath("gone.png") + ": No such file or directory\n").toStdString(),
         1},
        {{"qr", code}, "[QR] https://kestrolyn.example/a\n", "", 0},
        {{"qr", code, "--json"},
         R"J({"barcodes":[{"payload":"https:\/\/kestrolyn.example\/a","symbology":"QR"}],"count":1,"ok":true,"summary":"Detected 1 QR\/barcode(s)"})J"
         "\n",
         "",
         0},
        {{"qr", spaced}, "[QR] padded text\n", "", 0},
        {{"qr", blankCode}, "No QR/barcodes found.\n", "", 0},
        {{"qr", none}, "No QR/barcodes found.\n", "", 0},
        {{"qr", none, "--json"},
         R"J({"barcodes":[],"count":0,"ok":true,"summary":"Detected 0 QR\/barcode(s)"})J"
         "\n",
         "",
         0},
        // The photos that abort zxing-cpp 1.4.0: read, and the program goes on.
        {{"qr", photo},
         std::string("[QR] ") + RecognitionImages::kPhotoQRText + "\n[EAN13] " + RecognitionImages::kPhotoEANText +
             "\n",
         "",
         0},
        {{"qr", twins}, std::string("[EAN13] ") + RecognitionImages::kPhotoEANText + "\n", "", 0},
    });
}
