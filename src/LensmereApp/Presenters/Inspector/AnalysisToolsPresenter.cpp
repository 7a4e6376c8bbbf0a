/*
 * Maps the view model's flags, texts and results to what each analysis block shows and enables.
 * The focus block depends on the scanning flag, while the text and barcode blocks share the
 * processing flag and the same outcome-line rule. Barcode links take two steps: barcodeBlock puts
 * the link on the card, and openableLink looks it up again by id when it is to be opened.
 */
#include "LensmereApp/Presenters/Inspector/AnalysisToolsPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>

namespace AnalysisToolsPresenter {

FocusBlock focusBlock(bool hasImage, bool isScanningFocus, const std::optional<QString>& statusText,
                      qsizetype folderImageCount, qsizetype faceCount) {
    FocusBlock block;
    block.analyzeEnabled = hasImage && !isScanningFocus;
    block.folderScanShown = folderImageCount >= kFolderScanMinimumImages;
    // Unlike analyzing one photo, the folder scan does not need a current image.
    block.folderScanEnabled = !isScanningFocus;
    // The same status text has two roles: progress while the scan runs, outcome once it has
    // stopped. The flag must be tested first, or progress would be shown as a result.
    if (isScanningFocus) {
        block.status = FocusStatus::running;
        block.runningText = statusText && !statusText->isEmpty() ? *statusText : QStringLiteral("…");
    } else if (statusText) {
        block.status = FocusStatus::outcome;
        block.outcome = OutcomeLine::focusLine(*statusText);
    }
    block.faceToggleShown = faceCount > 0;
    return block;
}

TextBlock textBlock(bool hasImage, bool isProcessingAI, const std::optional<QString>& summary, const QString& text,
                    int lineCount) {
    TextBlock block;
    block.buttonEnabled = hasImage && !isProcessingAI;
    block.outcome = OutcomeLine::jobLine(summary);
    // The text alone decides this; lineCount only feeds the header.
    block.showsResult = !text.isEmpty();
    block.header = QStringLiteral("OCR (") + QString::number(lineCount) + u')';
    block.text = text;
    return block;
}

BarcodeBlock barcodeBlock(bool hasImage, bool isProcessingAI, const std::optional<QString>& summary,
                          const QList<DetectedBarcode>& codes) {
    BarcodeBlock block;
    block.buttonEnabled = hasImage && !isProcessingAI;
    block.outcome = OutcomeLine::jobLine(summary);
    block.cards.reserve(codes.size());
    for (const DetectedBarcode& code : codes) {
        BarcodeCard card{code.id, code.symbology, code.payload, code.url(), {}};
        // The tooltip uses the encoded form, so a space in the path reads as %20.
        if (card.url) card.openHelp = card.url->toString(QUrl::FullyEncoded);
        block.cards << card;
    }
    return block;
}

std::optional<QUrl> openableLink(const QList<DetectedBarcode>& codes, const QString& id) {
    const auto found = std::find_if(codes.cbegin(), codes.cend(), [&](const DetectedBarcode& c) { return c.id == id; });
    // None is returned for an unknown id as well as for a listed code whose payload is no link.
    // With duplicate ids the first one counts.
    if (found == codes.cend()) return std::nullopt;
    return found->url();
}

std::optional<ColourCard> colourCard(const std::optional<SampledColor>& sample) {
    if (!sample) return std::nullopt;
    // QColor becomes invalid when a channel leaves 0 to 255, so 300 is drawn as 255 and -5 as 0.
    // The three texts come from the sample itself, not from these clamped values.
    const auto channel = [](int v) { return std::clamp(v, 0, 255); };
    return ColourCard{QColor(channel(sample->r), channel(sample->g), channel(sample->b)), sample->hexString(),
                      sample->rgbString(), sample->hslString()};
}

QList<BackdropChip> backdropChips(Backdrop selected, AppLanguage l) {
    QList<BackdropChip> chips{
        {Backdrop::dark, S::darkBackdrop(l)},
        {Backdrop::checkerboard, S::checkerboardBackdrop(l)},
        {Backdrop::light, S::lightBackdrop(l)},
    };
    // The chips start unselected and are marked here by comparison, so adding a backdrop needs
    // only a new entry above.
    for (BackdropChip& chip : chips)
        chip.selected = chip.backdrop == selected;
    return chips;
}

}  // namespace AnalysisToolsPresenter
