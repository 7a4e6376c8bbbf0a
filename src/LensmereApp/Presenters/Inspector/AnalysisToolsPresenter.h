#pragma once
// The rules of the AI tab's lower blocks: the focus and face check, text recognition, barcode reading, the pixel
// eyedropper with the sampled colour, and the canvas backdrop. Each block only shows what the view model
// publishes (busy flags, progress and outcome texts, results); these functions decide what shows, what is
// enabled and which colour a line takes.
// Pure functions; safe from any thread.
#include "LensmereApp/Presenters/Inspector/OutcomeLine.h"
#include "LensmereCore/Models/DetectedBarcode.h"
#include "LensmereCore/Services/Render/ColorSamplerService.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace AnalysisToolsPresenter {

// Scoring a whole folder makes sense only with something to compare.
inline constexpr int kFolderScanMinimumImages = 2;

enum class FocusStatus { none, running, outcome };

struct FocusBlock {
    bool analyzeEnabled = false;
    bool folderScanShown = false;
    bool folderScanEnabled = false;
    FocusStatus status = FocusStatus::none;
    QString runningText;  // the spinner row's text: the progress text, or "…" without one
    std::optional<OutcomeLine::Line> outcome;
    bool faceToggleShown = false;
};
// The focus block follows its own flag, `isScanningFocus`, never the recognition jobs' flag.
FocusBlock focusBlock(bool hasImage, bool isScanningFocus, const std::optional<QString>& statusText,
                      qsizetype folderImageCount, qsizetype faceCount);

struct TextBlock {
    bool buttonEnabled = false;
    std::optional<OutcomeLine::Line> outcome;
    bool showsResult = false;
    QString header;  // "OCR (n)", the same in every language
    QString text;
};
// Text recognition and the barcode scan share `isProcessingAI` (with the background cut-out): while any of
// them runs, none can start.
TextBlock textBlock(bool hasImage, bool isProcessingAI, const std::optional<QString>& summary, const QString& text,
                    int lineCount);
inline constexpr double kTextAreaHeight = 96;

struct BarcodeCard {
    QString id;
    QString symbology;
    QString payload;
    // Only a link of the core's schemes (http, https, mailto, tel) can be opened; every other payload is copied.
    std::optional<QUrl> url;
    QString openHelp;  // the link's absolute text, the open button's tooltip
};
struct BarcodeBlock {
    bool buttonEnabled = false;
    std::optional<OutcomeLine::Line> outcome;
    QList<BarcodeCard> cards;
};
BarcodeBlock barcodeBlock(bool hasImage, bool isProcessingAI, const std::optional<QString>& summary,
                          const QList<DetectedBarcode>& codes);
inline constexpr int kPayloadMaximumLines = 3;
// The link a card may open: looked up by id among the codes in view, so nothing but a listed, allowed link
// ever reaches the desktop.
std::optional<QUrl> openableLink(const QList<DetectedBarcode>& codes, const QString& id);

// Green only while armed for sampling; the background studio's key-colour eyedropper leaves it in the accent.
inline bool eyedropperIsGreen(bool isEyedropperActive, bool purposeIsSampleColor) {
    return isEyedropperActive && purposeIsSampleColor;
}

struct ColourCard {
    QColor fill;  // the sampled red, green and blue, opaque
    QString hex;
    QString rgb;
    QString hsl;
};
std::optional<ColourCard> colourCard(const std::optional<SampledColor>& sample);

enum class Backdrop { dark, checkerboard, light };
struct BackdropChip {
    Backdrop backdrop;
    QString title;
    bool selected = false;
};
// "Dark", "Grid", "Light", exactly one selected.
QList<BackdropChip> backdropChips(Backdrop selected, AppLanguage language);

}  // namespace AnalysisToolsPresenter
