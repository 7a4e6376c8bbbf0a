/*
 * Turns the view model's analysis state into maps that QML can bind to, and button presses back
 * into view-model calls. A view-model signal is joined in attached() to the signal of the block it
 * affects; QML then re-reads that block, and its getter computes the map afresh through the
 * presenter. No block is cached, so getters and wiring must agree: a getter that starts to read
 * another view-model field needs that field's signal joined to its block. Without a view model the
 * blocks come back empty, and the actions do nothing.
 */
#include "LensmereApp/Views/Inspector/AnalysisToolsController.h"

#include "LensmereApp/Presenters/Inspector/AnalysisToolsPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Inspector/TabControllerSupport.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QDesktopServices>

namespace AP = AnalysisToolsPresenter;
using VM = EditorViewModel;

namespace {

// The words QML compares the status with. Having no default case lets a compiler warn about a new
// enumerator; until it gets its own word, it would read as "none".
const char* statusName(AP::FocusStatus status) {
    switch (status) {
        case AP::FocusStatus::running:
            return "running";
        case AP::FocusStatus::outcome:
            return "outcome";
        case AP::FocusStatus::none:
            break;
    }
    return "none";
}

}  // namespace

// The relay base gets an empty signal list because attached() connects each block separately.
AnalysisToolsController::AnalysisToolsController(QObject* parent)
    : ViewModelRelay({}, parent), opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

// Every connection has this controller as its context object, so Qt drops it when either side is
// destroyed.
void AnalysisToolsController::attached(EditorViewModel& vm) {
    // Each block re-reads only what it shows: a long recognised text is not rebuilt by a progress tick.
    const auto relay = [this](auto... emitters) { return emitting(this, emitters...); };
    const auto focus = relay(&AnalysisToolsController::focusChanged);
    const auto text = relay(&AnalysisToolsController::textChanged);
    const auto codes = relay(&AnalysisToolsController::barcodesChanged);
    // The picture and the busy flag feed several blocks, so one slot emits three signals. When
    // isProcessingAI turns true, for example, the text and barcode blocks are both re-read and
    // their buttons' enabled state is worked out again.
    const auto busyOrImage = relay(&AnalysisToolsController::focusChanged, &AnalysisToolsController::textChanged,
                                   &AnalysisToolsController::barcodesChanged);
    // These are the inputs of focus() besides the picture itself: the folder's image count and the
    // result's face boxes are passed to the presenter as numbers. Looping over a braced list works
    // only while the signals share one member-pointer type; a signal with other arguments needs
    // its own connect.
    for (auto signal : {&VM::isScanningFocusChanged, &VM::focusStatusTextChanged, &VM::folderImagesChanged,
                        &VM::currentFocusResultChanged, &VM::showFaceFocusOverlayChanged})
        connect(&vm, signal, this, focus);
    for (auto signal : {&VM::ocrActionSummaryChanged, &VM::extractedOCRTextChanged, &VM::extractedOCRLineCountChanged})
        connect(&vm, signal, this, text);
    for (auto signal : {&VM::qrActionSummaryChanged, &VM::detectedBarcodesChanged})
        connect(&vm, signal, this, codes);
    for (auto signal : {&VM::renderedDisplayImageChanged, &VM::isProcessingAIChanged})
        connect(&vm, signal, this, busyOrImage);
    // The purpose counts as well as the active flag, because the background studio starts the same
    // eyedropper to pick its key colour, and eyedropper() tells the two uses apart.
    for (auto signal : {&VM::isEyedropperActiveChanged, &VM::eyedropperPurposeChanged, &VM::sampledColorChanged})
        connect(&vm, signal, this, relay(&AnalysisToolsController::eyedropperChanged));
    connect(&vm, &VM::backdropChanged, this, relay(&AnalysisToolsController::backdropsChanged));
    // Backdrop titles are translated inside backdrops(), so a language change has to re-read the
    // chips along with the captions.
    connect(&vm, &VM::languageChanged, this,
            relay(&AnalysisToolsController::textsChanged, &AnalysisToolsController::backdropsChanged));
}

// After a swap each getter reads from another view model or from none, and no field signal need
// have fired, so all six blocks are announced here. A new block signal has to be added to this
// list too.
void AnalysisToolsController::viewModelSwapped() {
    Q_EMIT focusChanged();
    Q_EMIT textChanged();
    Q_EMIT barcodesChanged();
    Q_EMIT eyedropperChanged();
    Q_EMIT backdropsChanged();
    Q_EMIT textsChanged();
}

QVariantMap AnalysisToolsController::focus() const {
    if (!vm()) return {};
    const auto& result = vm()->currentFocusResult();
    // A missing focus result counts as 0 faces, so the presenter needs no separate case for a
    // picture that has not been analysed.
    const AP::FocusBlock block = AP::focusBlock(vm()->hasImage(), vm()->isScanningFocus(), vm()->focusStatusText(),
                                                vm()->folderImages().size(), result ? result->faceBoxes.size() : 0);
    return {{QStringLiteral("analyzeEnabled"), block.analyzeEnabled},
            {QStringLiteral("folderScanShown"), block.folderScanShown},
            {QStringLiteral("folderScanEnabled"), block.folderScanEnabled},
            {QStringLiteral("status"), QString::fromLatin1(statusName(block.status))},
            {QStringLiteral("runningText"), block.runningText},
            {QStringLiteral("outcome"), outcomeLineMap(block.outcome)},
            {QStringLiteral("faceToggleShown"), block.faceToggleShown},
            {QStringLiteral("faceOverlayOn"), vm()->showFaceFocusOverlay()}};
}

QVariantMap AnalysisToolsController::text() const {
    if (!vm()) return {};
    const AP::TextBlock block = AP::textBlock(vm()->hasImage(), vm()->isProcessingAI(), vm()->ocrActionSummary(),
                                              vm()->extractedOCRText(), vm()->extractedOCRLineCount());
    return {{QStringLiteral("buttonEnabled"), block.buttonEnabled},
            {QStringLiteral("outcome"), outcomeLineMap(block.outcome)},
            {QStringLiteral("showsResult"), block.showsResult},
            {QStringLiteral("header"), block.header},
            {QStringLiteral("text"), block.text}};
}

QVariantMap AnalysisToolsController::barcodes() const {
    if (!vm()) return {};
    const AP::BarcodeBlock block =
        AP::barcodeBlock(vm()->hasImage(), vm()->isProcessingAI(), vm()->qrActionSummary(), vm()->detectedBarcodes());
    // QML learns only whether a card has a link, not the link itself; openPayload() finds it again
    // from the card's id.
    QVariantList cards;
    for (const AP::BarcodeCard& card : block.cards)
        cards << QVariantMap{{QStringLiteral("id"), card.id},
                             {QStringLiteral("symbology"), card.symbology},
                             {QStringLiteral("payload"), card.payload},
                             {QStringLiteral("canOpen"), card.url.has_value()},
                             {QStringLiteral("openHelp"), card.openHelp}};
    return {{QStringLiteral("buttonEnabled"), block.buttonEnabled},
            {QStringLiteral("outcome"), outcomeLineMap(block.outcome)},
            {QStringLiteral("cards"), cards}};
}

QVariantMap AnalysisToolsController::eyedropper() const {
    if (!vm()) return {};
    const bool green = AP::eyedropperIsGreen(vm()->isEyedropperActive(),
                                             vm()->eyedropperPurpose() == VM::EyedropperPurpose::sampleColor);
    const std::optional<AP::ColourCard> card = AP::colourCard(vm()->sampledColor());
    QVariantMap map{{QStringLiteral("green"), green}, {QStringLiteral("hasSample"), card.has_value()}};
    // The colour keys are filled in even without a sample, with transparent and empty strings, so
    // bindings do not meet undefined values while hasSample is false.
    map.insert(QStringLiteral("fill"), card ? card->fill : QColor(Qt::transparent));
    map.insert(QStringLiteral("hex"), card ? card->hex : QString());
    map.insert(QStringLiteral("rgb"), card ? card->rgb : QString());
    map.insert(QStringLiteral("hsl"), card ? card->hsl : QString());
    return map;
}

QVariantList AnalysisToolsController::backdrops() const {
    QVariantList chips;
    if (!vm()) return chips;
    // The cast goes by number, so the view model's backdrop enum and the presenter's must keep the
    // same numbering; reordering one alone would mark the wrong chip as selected.
    for (const AP::BackdropChip& chip : AP::backdropChips(AP::Backdrop(int(vm()->backdrop())), vm()->language()))
        chips << QVariantMap{{QStringLiteral("title"), chip.title}, {QStringLiteral("selected"), chip.selected}};
    return chips;
}

QVariantMap AnalysisToolsController::texts() const {
    // Before a view model is attached the captions use the default language value, so this map has
    // its keys from the start.
    const AppLanguage l = vm() ? vm()->language() : AppLanguage();
    return {{QStringLiteral("focusTitle"), S::focusScoreTitle(l)},
            {QStringLiteral("analyzeFocus"), S::analyzeFocusNow(l)},
            {QStringLiteral("scanFolder"), S::scanFolderFocus(l)},
            {QStringLiteral("faceBoxes"), S::showFaceBoxes(l)},
            {QStringLiteral("extractText"), S::extractTextOCR(l)},
            {QStringLiteral("copyText"), S::copyExtractedText(l)},
            {QStringLiteral("scanBarcodes"), S::scanBarcodes(l)},
            {QStringLiteral("copy"), S::copyImage(l)},
            {QStringLiteral("eyedropperTitle"), S::colorPickerTitle(l)},
            {QStringLiteral("pickColour"), S::activateEyedropper(l)},
            {QStringLiteral("backdropTitle"), S::canvasBackdrop(l)}};
}

void AnalysisToolsController::analyzeFocus() {
    // The state is tested again at the moment of the press, since QML may not yet have redrawn the
    // button. One scanning flag holds back both this and the folder scan.
    if (vm() && vm()->hasImage() && !vm()->isScanningFocus()) vm()->analyzeCurrentImageFocus();
}

void AnalysisToolsController::scanFolderFocus() {
    // Uses the image count alone: one image fewer than the minimum does nothing, exactly the
    // minimum starts the scan. An open picture is not required.
    if (vm() && !vm()->isScanningFocus() && vm()->folderImages().size() >= AP::kFolderScanMinimumImages)
        vm()->scanFolderFocusScores();
}

void AnalysisToolsController::setFaceOverlay(bool on) {
    // Writes only a real change, so a switch that reports back the value it was just given causes
    // no further write.
    if (vm() && vm()->showFaceFocusOverlay() != on) vm()->setShowFaceFocusOverlay(on);
}

void AnalysisToolsController::recognizeText() {
    // Text recognition and the barcode scan test the same busy flag, so neither is started from
    // here while that flag is set.
    if (vm() && vm()->hasImage() && !vm()->isProcessingAI()) vm()->runOCRTextRecognition();
}

void AnalysisToolsController::copyRecognizedText() {
    if (vm()) vm()->copyOCRText();
}

void AnalysisToolsController::scanBarcodes() {
    if (vm() && vm()->hasImage() && !vm()->isProcessingAI()) vm()->scanBarcodesInImage();
}

void AnalysisToolsController::copyPayload(const QString& id) {
    if (!vm()) return;
    // The id is looked up in the current list, so a card whose code has since gone copies nothing.
    // The first match ends the search.
    for (const DetectedBarcode& code : vm()->detectedBarcodes())
        if (code.id == id) {
            vm()->copyStringToClipboard(code.payload);
            return;
        }
}

void AnalysisToolsController::openPayload(const QString& id) {
    if (!vm()) return;
    // Looked up again here, so only a listed code whose link passes the scheme list reaches the desktop.
    if (const std::optional<QUrl> url = AP::openableLink(vm()->detectedBarcodes(), id)) opener_(*url);
}

void AnalysisToolsController::pickColour() {
    if (vm()) vm()->startEyedropper(VM::EyedropperPurpose::sampleColor);
}

void AnalysisToolsController::chooseBackdrop(int index) {
    // Positions 0 to 2 are cast straight to the enum, so they must follow the chip order of
    // backdrops(). A fourth backdrop would need this bound raised, or index 3 would be ignored.
    if (!vm() || index < 0 || index > 2) return;
    vm()->setBackdrop(VM::CanvasBackdrop(index));
}
