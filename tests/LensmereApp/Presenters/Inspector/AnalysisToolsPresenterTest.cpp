/*
 * Checks the blocks that the analysis tools show: focus scoring, text recognition, barcodes, the
 * eyedropper with its colour card, and the backdrop chips. Each function turns the current state,
 * such as image present, busy flag, status text and results, into a ready description of buttons,
 * texts and tones. A status text goes through a shared outcome line where a leading mark decides
 * the tone, except in the focus block, which has its own rule.
 */
#include "LensmereApp/Presenters/Inspector/AnalysisToolsPresenter.h"

#include <gtest/gtest.h>

using namespace AnalysisToolsPresenter;
using OutcomeLine::Tone;

namespace {

const AppLanguage kEnglish = AppLanguage::en;

// Analyzing needs an image and no running scan. The folder scan depends on the scan flag alone,
// and is shown from two photos up, since one photo is no folder to compare.
TEST(AnalysisTools, FocusBlockFollowsItsOwnFlagAndTheFolderSize) {
    struct Case {
        bool hasImage;
        bool scanning;
        std::optional<QString> status;
        qsizetype folder;
        bool analyzeEnabled;
        bool folderShown;
        FocusStatus shows;
        // The text beside the spinner; empty in the rows where no scan runs, even if a status is
        // set.
        const char* runningText;
    };
    const Case cases[] = {
        {true, false, std::nullopt, 1, true, false, FocusStatus::none, ""},
        {true, false, std::nullopt, 2, true, true, FocusStatus::none, ""},
        {false, false, std::nullopt, 5, false, true, FocusStatus::none, ""},
        {true, true, QStringLiteral("Scoring 3 / 9…"), 9, false, true, FocusStatus::running, "Scoring 3 / 9…"},
        // Busy without a progress text: the spinner row still says something.
        {true, true, std::nullopt, 0, false, false, FocusStatus::running, "…"},
        {true, true, QString(), 0, false, false, FocusStatus::running, "…"},
        {true, false, QStringLiteral("✕ odd"), 3, true, true, FocusStatus::outcome, ""},
    };
    for (const Case& c : cases) {
        const FocusBlock block = focusBlock(c.hasImage, c.scanning, c.status, c.folder, 0);
        SCOPED_TRACE(c.status.value_or("<none>").toStdString());
        EXPECT_EQ(block.analyzeEnabled, c.analyzeEnabled);
        EXPECT_EQ(block.folderScanShown, c.folderShown);
        EXPECT_EQ(block.folderScanEnabled, !c.scanning) << "the folder scan needs no image in view";
        EXPECT_EQ(block.status, c.shows);
        EXPECT_EQ(block.runningText, QString::fromUtf8(c.runningText));
        // Only now is the outcome read, because the other states need not have one.
        if (c.shows == FocusStatus::outcome) {
            // Green whatever it says, on the stronger fill.
            EXPECT_EQ(block.outcome->tone, Tone::green);
            EXPECT_DOUBLE_EQ(block.outcome->fillOpacity, 0.12);
        }
    }
    // The last argument is the number of faces; without one there is nothing for the toggle to
    // show.
    EXPECT_FALSE(focusBlock(true, false, std::nullopt, 1, 0).faceToggleShown);
    EXPECT_TRUE(focusBlock(true, false, std::nullopt, 1, 2).faceToggleShown);
}

// The failure mark counts only as the very first character, so a space before it keeps the line
// green. No text at all gives no line, but an empty text still gives a green one.
TEST(AnalysisTools, JobLinesTurnRedOnlyOnAFailureMark) {
    const std::pair<std::optional<QString>, std::optional<Tone>> cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("Recognizing text…"), Tone::green},
        {QStringLiteral("✓ Extracted 2 line(s) (0.4s)"), Tone::green},
        {QStringLiteral("✕ No readable text detected in this image."), Tone::red},
        {QStringLiteral(" ✕ not at the start"), Tone::green},
        {QString(), Tone::green},
    };
    for (const auto& [text, tone] : cases) {
        const std::optional<OutcomeLine::Line> line = OutcomeLine::jobLine(text);
        // Stops here on a mismatch, so the tone is not read from an empty optional below.
        ASSERT_EQ(line.has_value(), tone.has_value());
        if (!line) continue;
        EXPECT_EQ(line->tone, *tone) << text->toStdString();
        EXPECT_DOUBLE_EQ(line->fillOpacity, 0.1);
    }
}

TEST(AnalysisTools, RecognitionAndBarcodeButtonsShareTheBusyFlag) {
    for (bool busy : {false, true}) {
        // The same two conditions rule both buttons: an image must be there and no recognition may
        // be running.
        EXPECT_EQ(textBlock(true, busy, std::nullopt, {}, 0).buttonEnabled, !busy);
        EXPECT_EQ(barcodeBlock(true, busy, std::nullopt, {}).buttonEnabled, !busy);
    }
    EXPECT_FALSE(textBlock(false, false, std::nullopt, {}, 0).buttonEnabled);
    EXPECT_FALSE(barcodeBlock(false, false, std::nullopt, {}).buttonEnabled);

    EXPECT_FALSE(textBlock(true, false, std::nullopt, {}, 0).showsResult);
    // 10 KiB of text, to show that a long result is passed on whole. The header shows the 12
    // passed in, not the length of the text.
    const QString longText = QString(10 * 1024, QLatin1Char('x'));
    const TextBlock shown = textBlock(true, false, std::nullopt, longText, 12);
    EXPECT_TRUE(shown.showsResult);
    EXPECT_EQ(shown.header, "OCR (12)");
    EXPECT_EQ(shown.text, longText);
}

// Links open for http, https, mailto and tel; other schemes and plain words get a card without a
// link or a help text. The card and openableLink must agree, since one offers the link and the
// other resolves it by card id.
TEST(AnalysisTools, OnlyLinksOfTheFourSchemesCanBeOpened) {
    const QString bigLink = QStringLiteral("https://example.com/") + QString(10 * 1024, QLatin1Char('a'));
    const std::pair<const char*, bool> payloads[] = {
        {"https://example.com/a?b=1", true},  {"HTTP://EXAMPLE.COM", true},  // the scheme is compared in lower case
        {"mailto:someone@example.com", true}, {"tel:+902121234567", true},    {"plain words", false},
        {"file:///etc/passwd", false},        {"javascript:alert(1)", false}, {"lensmere://open", false},
        {"ftp://example.com/", false},
    };
    QList<DetectedBarcode> codes;
    for (const auto& [payload, opens] : payloads)
        codes << DetectedBarcode(QStringLiteral("QR"), QString::fromUtf8(payload));
    codes << DetectedBarcode(QStringLiteral("Code128"), bigLink);
    const BarcodeBlock block = barcodeBlock(true, false, QStringLiteral("✓ Detected 10 code(s) (0.1s)"), codes);
    ASSERT_EQ(block.cards.size(), codes.size());
    // Cards keep the order of the codes, so index i pairs a card with its payload. The loop covers
    // the nine listed payloads; the long link added as the tenth is checked after it.
    for (qsizetype i = 0; i < qsizetype(std::size(payloads)); ++i) {
        const BarcodeCard& card = block.cards.at(i);
        EXPECT_EQ(card.url.has_value(), payloads[i].second) << payloads[i].first;
        EXPECT_EQ(card.openHelp.isEmpty(), !payloads[i].second);
        EXPECT_EQ(openableLink(codes, card.id).has_value(), payloads[i].second);
    }
    EXPECT_EQ(block.cards.last().payload, bigLink);
    EXPECT_TRUE(block.cards.last().url.has_value());
    EXPECT_EQ(block.outcome->tone, Tone::green);
    // The id is looked up among the codes passed in, so an id that belongs to none of them opens
    // nothing, although its text contains a web link.
    EXPECT_FALSE(openableLink(codes, QStringLiteral("QR:https://not.listed/")).has_value());
}

TEST(AnalysisTools, EyedropperAndColourCard) {
    // Green needs both flags: the eyedropper is active, and it is this one rather than the
    // key-colour one.
    EXPECT_TRUE(eyedropperIsGreen(true, true));
    EXPECT_FALSE(eyedropperIsGreen(true, false)) << "the key-colour eyedropper leaves it in the accent";
    EXPECT_FALSE(eyedropperIsGreen(false, true));

    EXPECT_FALSE(colourCard(std::nullopt));
    // Pure red has a highest channel of 255 and a lowest of 0, hence lightness 50% and saturation
    // 100%. The alpha of 128 appears in none of the texts.
    const std::optional<ColourCard> red = colourCard(SampledColor{255, 0, 0, 128});
    ASSERT_TRUE(red);
    EXPECT_EQ(red->hex, "#FF0000");
    EXPECT_EQ(red->rgb, "rgb(255, 0, 0)");
    EXPECT_EQ(red->hsl, "hsl(0, 100%, 50%)");
    EXPECT_EQ(red->fill, QColor(255, 0, 0)) << "drawn opaque whatever the alpha";
}

TEST(AnalysisTools, ExactlyOneBackdropChipIsSelected) {
    for (Backdrop selected : {Backdrop::dark, Backdrop::checkerboard, Backdrop::light}) {
        const QList<BackdropChip> chips = backdropChips(selected, kEnglish);
        ASSERT_EQ(chips.size(), 3);
        int count = 0;
        // Adds 1 for a chip that is selected and also carries the requested backdrop.
        for (const BackdropChip& chip : chips)
            count += chip.selected && chip.backdrop == selected;
        EXPECT_EQ(count, 1);
    }
    const QList<BackdropChip> chips = backdropChips(Backdrop::dark, kEnglish);
    EXPECT_EQ(chips.at(0).title, "Dark");
    // The checkerboard chip sits between dark and light, and its title is not the enum's name in
    // either language.
    EXPECT_EQ(chips.at(1).title, "Grid");
    EXPECT_EQ(chips.at(2).title, "Light");
    EXPECT_EQ(backdropChips(Backdrop::dark, AppLanguage::tr).at(1).title, "Şeffaf");
}

}  // namespace
