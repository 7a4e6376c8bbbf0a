/*
 * Feeds the compare view in QML, with its two-up, four-up, difference and blink layouts, from one
 * EditorViewModel. Getters combine the view model's indices, images, ratings and focus scores into
 * maps that QML can draw, and actions check their input before passing it back. Changes return on
 * two paths: changed for the content and viewportChanged for zoom and pan. The only state kept
 * here besides the view model is the pan offset at the start of a drag, which panMoved() sets and
 * panFinished() clears.
 */
#include "LensmereApp/App/CompareController.h"

#include "LensmereApp/Presenters/Compare/ComparePresenter.h"
#include "LensmereApp/Presenters/Stage/StageGeometry.h"
#include "LensmereApp/Presenters/Stage/StageHud.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <cmath>

namespace CP = ComparePresenter;
using Layout = EditorViewModel::CompareLayoutMode;

namespace {
// Keeps NaN and infinity out of the pan values, where a single one would spread through all the
// frame arithmetic in QML.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }
}  // namespace

CompareController::CompareController(QObject* parent) : QObject(parent) {}

QObject* CompareController::viewModel() const { return vm_.data(); }

// Anything that is not an EditorViewModel counts as null and detaches the view. The early return
// for the same object prevents double connections.
void CompareController::setViewModel(QObject* viewModel) {
    auto* vm = qobject_cast<EditorViewModel*>(viewModel);
    if (vm == vm_) return;
    if (vm_) disconnect(vm_, nullptr, this, nullptr);
    vm_ = vm;
    // A drag begun on the former view model must not lend its start offset to the next one.
    panStartOffset_.reset();
    if (vm_) {
        // Everything the view draws follows these; one signal is enough for QML to re-read its bindings.
        const auto relay = [this] { Q_EMIT changed(); };
        using VM = EditorViewModel;
        for (auto signal :
             {&VM::compareLayoutChanged, &VM::currentIndexChanged, &VM::renderedDisplayImageChanged,
              &VM::compareSecondaryIndexChanged, &VM::secondaryCompareImageChanged, &VM::comparePaneIndicesChanged,
              &VM::comparePaneImagesChanged, &VM::diffCompareImageChanged, &VM::diffGainChanged,
              &VM::isBlinkShowingSecondaryChanged, &VM::isBlinkAutoRunningChanged, &VM::folderImagesChanged, &VM::folderFocusScoresChanged,
              &VM::photoRatingsChanged, &VM::languageChanged})
            connect(vm_, signal, this, relay);
        // Kept apart from changed because pan and zoom move continuously during a drag; on the
        // other signal, each movement would have QML rebuild the pane maps as well.
        const auto relayViewport = [this] { Q_EMIT viewportChanged(); };
        connect(vm_, &VM::zoomScaleChanged, this, relayViewport);
        connect(vm_, &VM::panOffsetChanged, this, relayViewport);
    }
    Q_EMIT changed();
    Q_EMIT viewportChanged();
}

int CompareController::layout() const { return vm_ ? int(vm_->compareLayout()) : 0; }

QStringList CompareController::layoutTitles() const {
    return CP::layoutTitles(vm_ ? vm_->language() : AppLanguage());
}

// The stored gain is clamped on reading too, so the slider and its label stay in range even if the
// value was set elsewhere.
double CompareController::gain() const { return vm_ ? CP::clampedGain(vm_->diffGain()) : CP::kMinimumGain; }
QString CompareController::gainText() const { return CP::gainText(gain()); }
double CompareController::zoom() const { return vm_ ? vm_->zoomScale() : 1; }
double CompareController::panX() const { return vm_ ? finiteOrZero(vm_->panOffset().width()) : 0; }
double CompareController::panY() const { return vm_ ? finiteOrZero(vm_->panOffset().height()) : 0; }
bool CompareController::panAllowed() const { return CP::panAllowed(zoom()); }
QString CompareController::zoomReadout() const { return StageHud::zoomReadout(zoom(), false); }

QStringList CompareController::fileNames() const {
    QStringList names;
    if (!vm_) return names;
    const QStringList urls = vm_->folderImages();
    names.reserve(urls.size());
    // Keeps what follows the last slash: "a/b/c.jpg" gives "c.jpg". Without a slash lastIndexOf
    // returns -1, the cut starts at 0 and the whole text remains.
    for (const QString& url : urls) names << url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    return names;
}

// Builds the map for one pane. It uses vm_ unchecked, so callers must test it first, as
// twoUpPanes() and fourUpSlots() do. An index outside the folder list is allowed and yields an
// empty url, a rating of 0 and no focus score.
QVariantMap CompareController::pane(int index, const QImage& image) const {
    const QStringList urls = vm_->folderImages();
    const bool inList = index >= 0 && index < urls.size();
    const QString url = inList ? urls.at(index) : QString();
    // Stays empty for a photo without a score, so QML can tell "not scored" from a score of 0
    // through hasFocus.
    std::optional<int> score;
    if (inList) {
        const auto scores = vm_->folderFocusScores();
        if (auto it = scores.constFind(url); it != scores.cend()) score = it.value();
    }
    const CP::PaneHeader header = CP::paneHeader(index, fileNames(), inList ? vm_->rating(url) : 0, score);
    QVariantList stars;
    for (bool filled : header.filledStars) stars << filled;
    return {{QStringLiteral("hasFile"), header.hasFile},
            {QStringLiteral("index"), index},
            {QStringLiteral("url"), url},
            {QStringLiteral("name"), header.name},
            {QStringLiteral("image"), image},
            {QStringLiteral("hasFocus"), header.focusScore.has_value()},
            {QStringLiteral("focusText"), header.focusScore ? CP::focusBadgeText(*header.focusScore) : QString()},
            {QStringLiteral("focusGreen"), header.focusScore && CP::focusBadgeIsGreen(*header.focusScore)},
            {QStringLiteral("stars"), stars}};
}

QVariantList CompareController::twoUpPanes() const {
    if (!vm_) return {};
    return {pane(vm_->currentIndex(), vm_->renderedDisplayImage()),
            pane(vm_->compareSecondaryIndex(), vm_->secondaryCompareImage())};
}

// With a view model the list has four entries, since an empty slot still adds a map with present
// set to false. That keeps an entry's position equal to its slot number, the one stepSlot() takes.
QVariantList CompareController::fourUpSlots() const {
    QVariantList slots;
    if (!vm_) return slots;
    const QList<int> indices = vm_->comparePaneIndices();
    for (int slot = 0; slot < 4; ++slot) {
        const std::optional<int> index = CP::fourUpSlotIndex(slot, indices);
        if (!index) {
            slots << QVariantMap{{QStringLiteral("present"), false}};
            continue;
        }
        // Slot 0 is image A as edited; the others are the decoded pictures, none while a decode is on its way.
        const QImage image = slot == 0 ? vm_->renderedDisplayImage() : vm_->comparePaneImages().value(*index);
        QVariantMap cell = pane(*index, image);
        cell.insert(QStringLiteral("present"), true);
        slots << cell;
    }
    return slots;
}

QImage CompareController::diffImage() const { return vm_ ? vm_->diffCompareImage() : QImage(); }

// The badge and name come from the same showingB value that picks the image, so the label cannot
// name A while B is drawn.
QVariantMap CompareController::blink() const {
    if (!vm_) return {};
    const bool showingB = vm_->isBlinkShowingSecondary();
    const CP::BlinkBar bar = CP::blinkBar(showingB, vm_->currentIndex(), vm_->compareSecondaryIndex(), fileNames());
    return {{QStringLiteral("showingB"), bar.showingB},
            {QStringLiteral("badge"), bar.badge},
            {QStringLiteral("name"), bar.name},
            {QStringLiteral("image"), showingB ? vm_->secondaryCompareImage() : vm_->renderedDisplayImage()}};
}

QString CompareController::autoBlinkTitle() const {
    return CP::autoBlinkTitle(autoBlinkRunning(), vm_ ? vm_->language() : AppLanguage());
}
bool CompareController::autoBlinkRunning() const { return vm_ && vm_->isBlinkAutoRunning(); }

QVariantMap CompareController::texts() const {
    const AppLanguage l = vm_ ? vm_->language() : AppLanguage();
    return {{QStringLiteral("gain"), S::t(QStringLiteral("Gain"), QStringLiteral("Kazanç"), l)},
            {QStringLiteral("swap"), S::t(QStringLiteral("Swap A ↔ B"), QStringLiteral("A ↔ B Değiştir"), l)},
            {QStringLiteral("prevB"), S::t(QStringLiteral("Prev B"), QStringLiteral("Önceki B"), l)},
            {QStringLiteral("nextB"), S::t(QStringLiteral("Next B"), QStringLiteral("Sonraki B"), l)},
            {QStringLiteral("fit"), S::fitWindow(l)},
            {QStringLiteral("diffCaption"),
             S::t(QStringLiteral("Amplified Pixel Difference (Black = Identical)"),
                  QStringLiteral("Güçlendirilmiş Piksel Farkı (Siyah = Birebir Aynı)"), l)}};
}

QVariantMap CompareController::symbols() const {
    QVariantMap out;
    for (const auto& [role, name] : CP::symbolNames(autoBlinkRunning())) out.insert(role, name);
    return out;
}

// An empty size, as of an image not yet loaded, gives an empty rectangle. Otherwise the frame
// follows the current zoom and the finite pan values, so QML must ask again after viewportChanged.
QRectF CompareController::imageFrame(double viewportWidth, double viewportHeight, QSize imageSize) const {
    if (imageSize.isEmpty()) return {};
    return CP::viewportImageFrame(QSizeF(viewportWidth, viewportHeight), QSizeF(imageSize), zoom(),
                                  QSizeF(panX(), panY()));
}

void CompareController::chooseLayout(int layout) {
    // Relies on twoUp being the first and blink the last enumerator, without gaps; numbers outside
    // are ignored rather than cast to an invalid layout.
    if (!vm_ || layout < int(Layout::twoUp) || layout > int(Layout::blink)) return;
    vm_->chooseCompareLayout(Layout(layout));
}

// The gain is stored before the refresh, which takes no argument and so has to find the new value
// in the view model.
void CompareController::setGain(double gain) {
    if (!vm_) return;
    vm_->setDiffGain(CP::clampedGain(gain));
    vm_->refreshDiffCompareIfNeeded();
}

void CompareController::swapBlink() {
    if (vm_) vm_->setIsBlinkShowingSecondary(!vm_->isBlinkShowingSecondary());
}
void CompareController::toggleAutoBlink() {
    if (vm_) vm_->toggleBlinkAuto();
}
void CompareController::zoomIn() {
    if (vm_) vm_->zoomIn(StageHud::kZoomButtonFactor);
}
void CompareController::zoomOut() {
    if (vm_) vm_->zoomOut(StageHud::kZoomButtonFactor);
}
void CompareController::zoomFit() {
    if (vm_) vm_->zoomFit();
}

// The translation is the total since the drag began, not the distance since the last call. Each
// offset is therefore computed from the same start: calls with 5 and then 8 mean 8 in all, not 13.
// Calls are ignored while the zoom does not allow panning or a value is not finite.
void CompareController::panMoved(double translationX, double translationY) {
    if (!vm_ || !panAllowed() || !std::isfinite(translationX) || !std::isfinite(translationY)) return;
    if (!panStartOffset_) panStartOffset_ = vm_->panOffset();
    vm_->setPanOffset(StageGeometry::pannedOffset(*panStartOffset_, QSizeF(translationX, translationY)));
}

// Must run when a drag ends; otherwise the next drag would take up the old start offset and the
// picture would jump.
void CompareController::panFinished() { panStartOffset_.reset(); }

// Accepts 1 to 5 stars and only for a photo still in the folder list, so a click on a pane whose
// file has since gone changes nothing. A rating of 0 is refused here.
void CompareController::rate(const QString& url, int stars) {
    if (!vm_ || url.isEmpty() || !vm_->folderImages().contains(url) || stars < 1 || stars > 5) return;
    vm_->setRating(stars, url);
}

// Moves image A by one photo in the direction of the sign, however large delta is; stepB() and
// stepSlot() pass delta on whole.
void CompareController::stepA(int delta) {
    if (!vm_ || delta == 0) return;
    if (delta < 0)
        vm_->navigatePrevious();
    else
        vm_->navigateNext();
}
void CompareController::stepB(int delta) {
    if (vm_) vm_->stepSecondaryCompare(delta);
}
void CompareController::stepSlot(int slot, int delta) {
    if (vm_) vm_->stepComparePane(slot, delta);
}
