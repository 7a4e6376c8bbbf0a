// The AI tab's analysis and pixel tools offscreen: what each block shows for the view model's state, and what a
// click calls (read back from the view model's counters).
#include "KestKit/Design/KestTheme.h"
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"
#include "LensmereApp/Views/Inspector/AnalysisToolsController.h"
#include "LensmereApp/Views/Inspector/TabHarness.h"

#include <QQuickItem>

namespace {

// Loads the real section in a window and works it by mouse. A test opens its image first and calls
// load() afterwards; the item helpers need the harness and would fail without it.
class AnalysisToolsView : public OutputFixture {
protected:
    void load() {
        harness = std::make_unique<TabHarness>(vm(), QStringLiteral("AnalysisToolsSection"), QSize(292, 1400));
        // The controller belongs to the loaded view and is found by its object name, so the
        // pointer is good only as long as the harness lives. The opener is replaced so that a
        // click on a link is noted and opens nothing.
        controller = qobject_cast<AnalysisToolsController*>(harness->object("analysisToolsController"));
        ASSERT_TRUE(controller);
        controller->setOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    QQuickItem* item(const char* name) { return harness->item(name); }
    bool shown(const char* name) { return ViewHarness::shown(item(name)); }
    // Refuses to click an item that is not shown, and prints its name, because a click at its
    // place would hit something else or nothing.
    void click(const char* name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(ViewHarness::shown(target)) << name;
        harness->click(target);
    }
    std::unique_ptr<TabHarness> harness;
    AnalysisToolsController* controller = nullptr;
    QList<QUrl> opened;
};

// Changes the view model while the section is on screen, so the blocks have to follow its signals
// and not only their state at loading.
TEST_F(AnalysisToolsView, BlocksShowWhatTheViewModelPublishesAndButtonsCallOnlyTheirJob) {
    writePhoto("b.png", 40, 30);
    open(writePhoto("a.png", 40, 30));
    vm().setFolderImages({photo("a.png")});
    load();
    EXPECT_FALSE(shown("scanFolderButton"));
    // The button must appear without a new load once the folder has a second image.
    vm().setFolderImages({photo("a.png"), photo("b.png")});
    EXPECT_TRUE(shown("scanFolderButton"));
    EXPECT_FALSE(shown("textResult"));
    EXPECT_FALSE(shown("sampledColourCard"));
    EXPECT_FALSE(shown("barcodeCard0"));

    // From here to the counter checks, the backdrop and the focus check may neither refresh the
    // preview nor record an undo step.
    vm().resetCallCounts();
    click("backdropChip2");
    EXPECT_EQ(vm().backdrop(), EditorViewModel::CanvasBackdrop::light);
    click("analyzeFocusButton");
    // No settle() after the click: the job is still running, which is the state the next lines
    // look at.
    EXPECT_TRUE(vm().isScanningFocus());
    EXPECT_TRUE(shown("focusRunningRow"));
    EXPECT_FALSE(item("analyzeFocusButton")->isEnabled());
    EXPECT_TRUE(item("extractTextButton")->isEnabled()) << "recognition does not wait for the focus check";
    settle();
    EXPECT_TRUE(shown("focusOutcome"));
    EXPECT_EQ(vm().callCounts().previewRefreshes, 0);
    EXPECT_EQ(vm().callCounts().undoPushes, 0);

    click("pickColourButton");
    EXPECT_TRUE(vm().isEyedropperActive());
    // Written directly in place of a click on the picture. The card has to appear as soon as a
    // sample exists.
    vm().setSampledColor(SampledColor{255, 0, 0, 255});
    EXPECT_TRUE(shown("sampledColourCard"));
    // The row itself is the copy button, and it puts the text it shows on the clipboard.
    click("hslRow");
    EXPECT_EQ(clipboard->text(), "hsl(0, 100%, 50%)");
    harness->grab(QStringLiteral("inspector-analysis-tools.png"));
}

// Feeds in far more text than the blocks have room for. Sizes are checked on the items, while the
// opened link is checked for its full length, so shortening may happen on screen only.
TEST_F(AnalysisToolsView, LongResultsStayInTheirBoxesAndOnlyAllowedLinksGetAnOpenButton) {
    open(writePhoto("a.png", 40, 30));
    load();
    QString text;
    for (int line = 0; line < 400; ++line)
        text += QStringLiteral("line %1 of recognised text\n").arg(line);
    vm().setExtractedOCRText(text);
    // The count in the header comes from this value, not from counting the lines of the text, so
    // it is set together with the text.
    vm().setExtractedOCRLineCount(400);
    // No failure flag is set along with the summary, so the danger tone has to follow from the
    // summary itself.
    vm().setOcrActionSummary(QStringLiteral("✕ No readable text detected in this image."));
    ASSERT_TRUE(shown("textResult"));
    EXPECT_EQ(item("textScroll")->height(), 96);
    EXPECT_EQ(item("textHeader")->property("text").toString(), "OCR (400)");
    EXPECT_EQ(item("textOutcome")->property("tone").value<QColor>(), KestGlassTokens::danger());

    const QString huge = QStringLiteral("https://example.com/") + QString(10 * 1024, QLatin1Char('q'));
    vm().setDetectedBarcodes({DetectedBarcode("QR", "javascript:alert(1)"), DetectedBarcode("QR", huge)});
    // Cards are numbered in the order of the list: the script payload is card 0 and the long link
    // card 1.
    QQuickItem* first = item("barcodeCard0");
    QQuickItem* second = item("barcodeCard1");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(ViewHarness::shown(ViewHarness::find(first, "openPayloadButton")));
    QQuickItem* open = ViewHarness::find(second, "openPayloadButton");
    ASSERT_TRUE(ViewHarness::shown(open));
    EXPECT_LT(second->height(), 100) << "a long payload shows three lines at most";
    // Both cards use the same button names, so the button is looked up inside its card and clicked
    // directly. The click helper searches by name alone and could not tell the two apart.
    QTest::mouseClick(harness->view.get(), Qt::LeftButton, {}, harness->centreOf(open));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString().size(), huge.size());
    QTest::mouseClick(harness->view.get(), Qt::LeftButton, {},
                      harness->centreOf(ViewHarness::find(first, "copyPayloadButton")));
    // The card without an open button still offers its payload for copying, and the list of opened
    // links must not grow from it.
    EXPECT_EQ(clipboard->text(), "javascript:alert(1)");
    EXPECT_EQ(opened.size(), 1);
}

}  // namespace
