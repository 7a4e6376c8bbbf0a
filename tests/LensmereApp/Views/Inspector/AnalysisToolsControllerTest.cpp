// The analysis and pixel tools over the view model: real recognition on generated images, fake rendering.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"
#include "LensmereApp/Views/Inspector/AnalysisToolsController.h"
#include "support/RecognitionImages.h"

namespace {

// Tests the tools through the maps the controller hands to its view, without loading that view.
// Folder lists, colours and barcodes are often written straight into the view model, so a check
// does not depend on a job finding them.
class AnalysisToolsControllerTest : public OutputFixture {
protected:
    AnalysisToolsController& tools() {
        // Made on first use and then kept. The opener is replaced before a test can reach the
        // controller: links are noted in a list and reported as opened, and no browser starts.
        if (!controller) {
            controller = std::make_unique<AnalysisToolsController>();
            controller->setViewModel(&vm());
            controller->setOpener([this](const QUrl& url) {
                opened << url;
                return true;
            });
        }
        return *controller;
    }
    // Asks for the map again on each call. A map kept in a variable would go on showing the state
    // from when it was read.
    QVariantMap focus() { return tools().focus(); }
    std::unique_ptr<AnalysisToolsController> controller;
    QList<QUrl> opened;
};

// Text and barcode recognition share one busy flag, while the focus check has its own. Each job is
// looked at between its start and settle(), the only time its flag is set, to see which buttons it
// blocks.
TEST_F(AnalysisToolsControllerTest, TheFocusButtonFollowsTheFocusFlagNotTheRecognitionFlag) {
    writePhoto("b.png", 60, 40);
    open(writePhoto("a.png", 60, 40));
    vm().setFolderImages({photo("a.png")});
    EXPECT_FALSE(focus().value("folderScanShown").toBool()) << "one image is no folder to score";
    vm().setFolderImages({photo("a.png"), photo("b.png")});
    EXPECT_TRUE(focus().value("folderScanShown").toBool());

    tools().recognizeText();
    ASSERT_TRUE(vm().isProcessingAI());
    EXPECT_FALSE(tools().text().value("buttonEnabled").toBool());
    EXPECT_FALSE(tools().barcodes().value("buttonEnabled").toBool()) << "the two jobs share one flag";
    EXPECT_TRUE(focus().value("analyzeEnabled").toBool());
    settle();

    tools().analyzeFocus();
    ASSERT_TRUE(vm().isScanningFocus());
    EXPECT_EQ(focus().value("status").toString(), "running");
    EXPECT_FALSE(focus().value("analyzeEnabled").toBool());
    // The folder scan uses the same flag as the single check, so it has to wait too.
    EXPECT_FALSE(focus().value("folderScanEnabled").toBool());
    EXPECT_TRUE(tools().text().value("buttonEnabled").toBool());
    settle();
    // Read after settle(), when the running state has given way to the outcome.
    const QVariantMap outcome = focus().value("outcome").toMap();
    EXPECT_EQ(focus().value("status").toString(), "outcome");
    EXPECT_TRUE(outcome.value("text").toString().startsWith("✓ Focus Score: "));
    EXPECT_FALSE(outcome.value("red").toBool());
}

// Starts each recognition job on one image and opens another before the result is delivered. The
// result must be dropped, but the busy flag must still be cleared, or the buttons would stay
// disabled.
TEST_F(AnalysisToolsControllerTest, LateRecognitionResultsNeverLandOnTheNextImage) {
    const QString page = photo("page.png");
    QImage picture = RecognitionImages::makeCode("QRCode", "https://example.com/", 240, 240);
    ASSERT_TRUE(TestImages::writeImage(page, picture));
    const QString other = writePhoto("other.png", 50, 50);
    open(page);
    // Both jobs go through the same steps by way of a pointer to the method, since each has a
    // result that could land late.
    for (auto start : {&AnalysisToolsController::scanBarcodes, &AnalysisToolsController::recognizeText}) {
        (tools().*start)();
        ASSERT_TRUE(vm().isProcessingAI());
        scheduler->runOneDetached();  // the job finishes while the user moves on
        vm().openURLs({other});
        settle();
        EXPECT_FALSE(vm().isProcessingAI()) << "a dropped result still clears the flag";
        EXPECT_TRUE(vm().detectedBarcodes().isEmpty());
        EXPECT_TRUE(vm().extractedOCRText().isEmpty());
        EXPECT_FALSE(tools().barcodes().value("outcome").toMap().value("shown").toBool());
        EXPECT_FALSE(tools().text().value("outcome").toMap().value("shown").toBool());
        // Back to the page with the code, so that the second job, and the scan after the loop,
        // start from an image that has something to find.
        open(page);
    }
    // The control case: the same scan without a change of image finds the code. Without it, the
    // empty results above could also mean that the picture was unreadable.
    tools().scanBarcodes();
    settle();
    ASSERT_EQ(vm().detectedBarcodes().size(), 1) << "on its own image it lands";
}

TEST_F(AnalysisToolsControllerTest, OnlyAllowedLinksOpenAndEveryPayloadCopies) {
    open(writePhoto("a.png"));
    // 20 characters of address and 10240 more, 10260 in all, so that any shortening on the way to
    // the opener would show in the size.
    const QString huge = QStringLiteral("https://example.com/") + QString(10 * 1024, QLatin1Char('z'));
    vm().setDetectedBarcodes({DetectedBarcode("QR", "javascript:alert(1)"), DetectedBarcode("QR", "file:///etc/passwd"),
                              DetectedBarcode("QR", "lensmere://x"), DetectedBarcode("QR", "HTTPS://EXAMPLE.COM/A"),
                              DetectedBarcode("Code128", huge)});
    const QVariantList cards = tools().barcodes().value("cards").toList();
    ASSERT_EQ(cards.size(), 5);
    for (const QVariant& card : cards)
        tools().openPayload(card.toMap().value("id").toString());
    // Of the five cards only the two https payloads get through. The script, file and app schemes
    // are refused, and the scheme check ignores case, since HTTPS passes and is read back in small
    // letters.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).scheme(), "https");
    EXPECT_EQ(opened.at(1).toString().size(), huge.size());
    // The scheme would be allowed, but the id belongs to no card on the list. Only a payload that
    // was detected can be opened.
    tools().openPayload("QR:https://not.in.the.list/");
    EXPECT_EQ(opened.size(), 2);

    // Copying is not held to the list of schemes, so a payload that may not be opened can still be
    // copied as plain text.
    tools().copyPayload(cards.at(0).toMap().value("id").toString());
    EXPECT_EQ(clipboard->text(), "javascript:alert(1)");
    EXPECT_EQ(vm().toastMessage().value_or(""), "javascript:alert(1) copied");
    EXPECT_EQ(opened.size(), 2) << "copying opens nothing";
}

TEST_F(AnalysisToolsControllerTest, EyedropperColourCardAndBackdropsWriteOnlyTheirState) {
    open(writePhoto("a.png"));
    // Reset once, after the photo is open, so the zeros at the end cover each step in between.
    vm().resetCallCounts();
    tools().pickColour();
    EXPECT_TRUE(tools().eyedropper().value("green").toBool());
    // One eyedropper serves two purposes. The button may turn green only for the plain colour
    // pick, so it has to look at the purpose as well as at the active flag.
    vm().startEyedropper(EditorViewModel::EyedropperPurpose::pickBackgroundKeyColor);
    EXPECT_FALSE(tools().eyedropper().value("green").toBool()) << "armed for the key colour";
    vm().setIsEyedropperActive(false);

    EXPECT_FALSE(tools().eyedropper().value("hasSample").toBool());
    // Pure red is easy to work out: the hue is 0, the largest and smallest channels are 1 and 0,
    // so lightness is (1 + 0) / 2 = 50% and saturation is full.
    vm().setSampledColor(SampledColor{255, 0, 0, 255});
    const QVariantMap card = tools().eyedropper();
    EXPECT_EQ(card.value("hex").toString(), "#FF0000");
    EXPECT_EQ(card.value("hsl").toString(), "hsl(0, 100%, 50%)");
    EXPECT_EQ(card.value("rgb").toString(), "rgb(255, 0, 0)");

    EXPECT_TRUE(tools().backdrops().at(0).toMap().value("selected").toBool()) << "Dark at start";
    tools().chooseBackdrop(1);
    EXPECT_EQ(vm().backdrop(), EditorViewModel::CanvasBackdrop::checkerboard);
    // There is no backdrop 7, so the call must leave the one chosen before in place.
    tools().chooseBackdrop(7);
    EXPECT_EQ(vm().backdrop(), EditorViewModel::CanvasBackdrop::checkerboard);
    EXPECT_EQ(vm().callCounts().previewRefreshes, 0);
    EXPECT_EQ(vm().callCounts().undoPushes, 0);
}

}  // namespace
