/*
 * Presents focus, text recognition, barcodes, eyedropper and canvas backdrop to QML, one map or
 * list per block, and passes the user's actions to the EditorViewModel. Each getter gathers the
 * current state, lets AnalysisToolsPresenter decide what is shown or enabled, and flattens the
 * result into QVariant values. Nothing is cached: a view model signal is relayed to the signals of
 * the blocks it affects, and QML then calls those getters again. Several actions repeat the
 * conditions behind their buttons, so a late click cannot start work the current state no longer
 * permits.
 */
#include "LensmereApp/App/AnalysisToolsController.h"

#include "LensmereApp/App/TabControllerSupport.h"
#include "LensmereApp/Presenters/Inspector/AnalysisToolsPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QDesktopServices>

namespace AP = AnalysisToolsPresenter;
using VM = EditorViewModel;

namespace {

// These strings are the values QML compares the "status" entry with, so renaming one means
// changing the views too. There is no default label, which lets a compiler that checks enum
// switches report a newly added status.
const char* statusName(AP::FocusStatus status) {
    switch (status) {
    case AP::FocusStatus::running: return "running";
    case AP::FocusStatus::outcome: return "outcome";
    case AP::FocusStatus::none: break;
    }
    return "none";
}

}  // namespace

// Links are opened through the opener_ member and not by a direct call in openPayload(), so the
// way a link leaves the program is held in one replaceable function. By default it is the
// desktop's URL handler.
AnalysisToolsController::AnalysisToolsController(QObject* parent)
    : QObject(parent), opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

QObject* AnalysisToolsController::viewModel() const { return vm_.data(); }

// Null, or an object that is not an EditorViewModel, unbinds the controller. All block signals are
// emitted at the end in either case, so QML also clears what the former view model had filled.
void AnalysisToolsController::setViewModel(QObject* viewModel) {
    auto* vm = qobject_cast<EditorViewModel*>(viewModel);
    if (vm == vm_) return;
    // Without this, the former view model would still trigger re-reads of the blocks after it has
    // been replaced.
    if (vm_) disconnect(vm_, nullptr, this, nullptr);
    vm_ = vm;
    if (vm_) {
        // Each block re-reads only what it shows: a long recognised text is not rebuilt by a progress tick.
        const auto relay = [this](auto... emitters) { return emitting(this, emitters...); };
        const auto focus = relay(&AnalysisToolsController::focusChanged);
        const auto text = relay(&AnalysisToolsController::textChanged);
        const auto codes = relay(&AnalysisToolsController::barcodesChanged);
        const auto busyOrImage =
            relay(&AnalysisToolsController::focusChanged, &AnalysisToolsController::textChanged,
                  &AnalysisToolsController::barcodesChanged);
        // The folder list belongs to the focus block because its size decides about the folder
        // scan.
        for (auto signal : {&VM::isScanningFocusChanged, &VM::focusStatusTextChanged, &VM::folderImagesChanged,
                            &VM::currentFocusResultChanged, &VM::showFaceFocusOverlayChanged})
            connect(vm_, signal, this, focus);
        for (auto signal : {&VM::ocrActionSummaryChanged, &VM::extractedOCRTextChanged, &VM::extractedOCRLineCountChanged})
            connect(vm_, signal, this, text);
        for (auto signal : {&VM::qrActionSummaryChanged, &VM::detectedBarcodesChanged}) connect(vm_, signal, this, codes);
        // Whether there is an image affects the buttons of all three blocks, and the busy flag
        // those of text and barcodes, so one handler emits all three signals.
        for (auto signal : {&VM::renderedDisplayImageChanged, &VM::isProcessingAIChanged})
            connect(vm_, signal, this, busyOrImage);
        for (auto signal : {&VM::isEyedropperActiveChanged, &VM::eyedropperPurposeChanged, &VM::sampledColorChanged})
            connect(vm_, signal, this, relay(&AnalysisToolsController::eyedropperChanged));
        connect(vm_, &VM::backdropChanged, this, relay(&AnalysisToolsController::backdropsChanged));
        // Backdrop chips carry translated titles, so they have to be rebuilt along with the fixed
        // labels.
        connect(vm_, &VM::languageChanged, this,
                relay(&AnalysisToolsController::textsChanged, &AnalysisToolsController::backdropsChanged));
    }
    Q_EMIT viewModelChanged();
    Q_EMIT focusChanged();
    Q_EMIT textChanged();
    Q_EMIT barcodesChanged();
    Q_EMIT eyedropperChanged();
    Q_EMIT backdropsChanged();
    Q_EMIT textsChanged();
}

// Without a view model the map is empty, so a view has to cope with missing keys. With one, all
// keys are present whatever the state.
QVariantMap AnalysisToolsController::focus() const {
    if (!vm_) return {};
    const auto& result = vm_->currentFocusResult();
    // An image without a focus result counts as having zero face boxes; the presenter gets a
    // number and needs no case for a missing result.
    const AP::FocusBlock block = AP::focusBlock(vm_->hasImage(), vm_->isScanningFocus(), vm_->focusStatusText(),
                                                vm_->folderImages().size(), result ? result->faceBoxes.size() : 0);
    return {{QStringLiteral("analyzeEnabled"), block.analyzeEnabled},
            {QStringLiteral("folderScanShown"), block.folderScanShown},
            {QStringLiteral("folderScanEnabled"), block.folderScanEnabled},
            {QStringLiteral("status"), QString::fromLatin1(statusName(block.status))},
            {QStringLiteral("runningText"), block.runningText},
            {QStringLiteral("outcome"), outcomeLineMap(block.outcome)},
            {QStringLiteral("faceToggleShown"), block.faceToggleShown},
            {QStringLiteral("faceOverlayOn"), vm_->showFaceFocusOverlay()}};
}

QVariantMap AnalysisToolsController::text() const {
    if (!vm_) return {};
    const AP::TextBlock block = AP::textBlock(vm_->hasImage(), vm_->isProcessingAI(), vm_->ocrActionSummary(),
                                              vm_->extractedOCRText(), vm_->extractedOCRLineCount());
    return {{QStringLiteral("buttonEnabled"), block.buttonEnabled},
            {QStringLiteral("outcome"), outcomeLineMap(block.outcome)},
            {QStringLiteral("showsResult"), block.showsResult},
            {QStringLiteral("header"), block.header},
            {QStringLiteral("text"), block.text}};
}

// A card tells QML whether its link can be opened but does not hand over the URL. The views send
// back the id, and openPayload() finds the link again from the view model's list.
QVariantMap AnalysisToolsController::barcodes() const {
    if (!vm_) return {};
    const AP::BarcodeBlock block =
        AP::barcodeBlock(vm_->hasImage(), vm_->isProcessingAI(), vm_->qrActionSummary(), vm_->detectedBarcodes());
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
    if (!vm_) return {};
    // The eyedropper can be active for a purpose other than sampling a colour, so the presenter
    // gets both facts and not just the active flag.
    const bool green = AP::eyedropperIsGreen(vm_->isEyedropperActive(),
                                             vm_->eyedropperPurpose() == VM::EyedropperPurpose::sampleColor);
    const std::optional<AP::ColourCard> card = AP::colourCard(vm_->sampledColor());
    // All keys are filled even when no colour was sampled: "fill" is then transparent and the
    // three texts are empty. Bindings get values of a fixed type, and "hasSample" tells the two
    // cases apart.
    QVariantMap map{{QStringLiteral("green"), green}, {QStringLiteral("hasSample"), card.has_value()}};
    map.insert(QStringLiteral("fill"), card ? card->fill : QColor(Qt::transparent));
    map.insert(QStringLiteral("hex"), card ? card->hex : QString());
    map.insert(QStringLiteral("rgb"), card ? card->rgb : QString());
    map.insert(QStringLiteral("hsl"), card ? card->hsl : QString());
    return map;
}

QVariantList AnalysisToolsController::backdrops() const {
    QVariantList chips;
    if (!vm_) return chips;
    // The view model's backdrop is converted to the presenter's enum by number, so both enums must
    // keep the same order. A backdrop stored as 1 selects the presenter's value 1, whatever the
    // names are.
    for (const AP::BackdropChip& chip : AP::backdropChips(AP::Backdrop(int(vm_->backdrop())), vm_->language()))
        chips << QVariantMap{{QStringLiteral("title"), chip.title}, {QStringLiteral("selected"), chip.selected}};
    return chips;
}

QVariantMap AnalysisToolsController::texts() const {
    const AppLanguage l = vm_ ? vm_->language() : AppLanguage();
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
    // Analysis needs an image and must not start while another focus scan runs.
    if (vm_ && vm_->hasImage() && !vm_->isScanningFocus()) vm_->analyzeCurrentImageFocus();
}

// Works on the folder list and therefore asks for a minimum number of images, not for a current
// image. A folder with exactly kFolderScanMinimumImages images qualifies.
void AnalysisToolsController::scanFolderFocus() {
    if (vm_ && !vm_->isScanningFocus() && vm_->folderImages().size() >= AP::kFolderScanMinimumImages)
        vm_->scanFolderFocusScores();
}

void AnalysisToolsController::setFaceOverlay(bool on) {
    // Writing the value already held is skipped, so a switch that reports the state it was just
    // given does not set it again.
    if (vm_ && vm_->showFaceFocusOverlay() != on) vm_->setShowFaceFocusOverlay(on);
}

void AnalysisToolsController::recognizeText() {
    // Text recognition and barcode scanning both check isProcessingAI(), so neither starts while
    // that flag is set.
    if (vm_ && vm_->hasImage() && !vm_->isProcessingAI()) vm_->runOCRTextRecognition();
}

void AnalysisToolsController::copyRecognizedText() {
    if (vm_) vm_->copyOCRText();
}

void AnalysisToolsController::scanBarcodes() {
    if (vm_ && vm_->hasImage() && !vm_->isProcessingAI()) vm_->scanBarcodesInImage();
}

// The payload is taken from the view model by id, so what is copied comes from the current result.
// An id from an earlier scan matches nothing and leaves the clipboard alone; with equal ids the
// first code wins.
void AnalysisToolsController::copyPayload(const QString& id) {
    if (!vm_) return;
    for (const DetectedBarcode& code : vm_->detectedBarcodes())
        if (code.id == id) {
            vm_->copyStringToClipboard(code.payload);
            return;
        }
}

void AnalysisToolsController::openPayload(const QString& id) {
    if (!vm_) return;
    // Looked up again here, so only a listed code whose link passes the scheme list reaches the desktop.
    if (const std::optional<QUrl> url = AP::openableLink(vm_->detectedBarcodes(), id)) opener_(*url);
}

void AnalysisToolsController::pickColour() {
    if (vm_) vm_->startEyedropper(VM::EyedropperPurpose::sampleColor);
}

void AnalysisToolsController::chooseBackdrop(int index) {
    // The int is checked before it becomes an enum value: 0, 1 and 2 pass, while -1 and 3 are
    // ignored. A further backdrop needs this upper bound raised as well.
    if (!vm_ || index < 0 || index > 2) return;
    vm_->setBackdrop(VM::CanvasBackdrop(index));
}
