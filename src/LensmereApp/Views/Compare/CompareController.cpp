/*
 * Answers QML's reads for the compare view straight from the view model and turns its buttons and
 * drags into view-model calls. State comes back by two routes: the signals named in the
 * constructor go through the base's relay to `changed`, while zoom and pan raise
 * `viewportChanged`, so a drag does not make QML re-read the pane maps and their images. Writes
 * are not echoed here; the view model's own signals bring the new state back. Public methods cope
 * with having no view model, but the private `pane` relies on its caller to have checked.
 */
#include "LensmereApp/Views/Compare/CompareController.h"

#include "LensmereApp/Presenters/Compare/ComparePresenter.h"
#include "LensmereApp/Presenters/Stage/StageGeometry.h"
#include "LensmereApp/Presenters/Stage/StageHud.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <cmath>

namespace CP = ComparePresenter;
using Layout = EditorViewModel::CompareLayoutMode;
using VM = EditorViewModel;

namespace {
// A NaN or infinite pan component reads as 0, each axis on its own: an offset of (NaN, 12) reaches
// QML as (0, 12), and the frame arithmetic stays finite.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}
}  // namespace

// Everything the view draws follows these; one signal is enough for QML to re-read its bindings.
CompareController::CompareController(QObject* parent)
    : ViewModelRelay({&VM::compareLayoutChanged, &VM::currentIndexChanged, &VM::renderedDisplayImageChanged,
                      &VM::compareSecondaryIndexChanged, &VM::secondaryCompareImageChanged,
                      &VM::comparePaneIndicesChanged, &VM::comparePaneImagesChanged, &VM::diffCompareImageChanged,
                      &VM::diffGainChanged, &VM::isBlinkShowingSecondaryChanged, &VM::isBlinkAutoRunningChanged,
                      &VM::folderImagesChanged, &VM::folderFocusScoresChanged, &VM::photoRatingsChanged},
                     parent) {}

// Runs after the base has connected the relayed signals. On a swap the base disconnects everything
// between the old view model and this object, these two connections included, so nothing needs
// undoing here.
void CompareController::attached(EditorViewModel& vm) {
    connect(&vm, &VM::zoomScaleChanged, this, &CompareController::viewportChanged);
    connect(&vm, &VM::panOffsetChanged, this, &CompareController::viewportChanged);
}

// A drag's start offset belongs to the view model it was read from, so it must not outlive a swap.
// The new view model has not signalled its zoom and pan, so `viewportChanged` is raised by hand;
// the base raises only `changed`.
void CompareController::viewModelSwapped() {
    panStartOffset_.reset();
    Q_EMIT viewportChanged();
}

double CompareController::panMinimumDistance() const {
    return StageGeometry::kPanMinimumDistance;
}

// QML gets the enumerator's number, so the order of the enumerators is part of the contract with
// the view.
int CompareController::layout() const {
    return vm() ? int(vm()->compareLayout()) : 0;
}

QStringList CompareController::layoutTitles() const {
    return CP::layoutTitles(vm() ? vm()->language() : AppLanguage());
}

// Clamped on reading as well as in `setGain`, so the gain and its text stay in range whatever the
// view model holds.
double CompareController::gain() const {
    return vm() ? CP::clampedGain(vm()->diffGain()) : CP::kMinimumGain;
}
QString CompareController::gainText() const {
    return CP::gainText(gain());
}
double CompareController::zoom() const {
    return vm() ? vm()->zoomScale() : 1;
}
double CompareController::panX() const {
    return vm() ? finiteOrZero(vm()->panOffset().width()) : 0;
}
double CompareController::panY() const {
    return vm() ? finiteOrZero(vm()->panOffset().height()) : 0;
}
bool CompareController::panAllowed() const {
    return CP::panAllowed(zoom());
}
QString CompareController::zoomReadout() const {
    return StageHud::zoomReadout(zoom(), false);
}

// Same order and length as the folder list, so one index serves both. "/a/b.jpg" gives "b.jpg";
// without a slash `lastIndexOf` returns -1 and `mid(0)` keeps the whole string.
QStringList CompareController::fileNames() const {
    QStringList names;
    if (!vm()) return names;
    const QStringList urls = vm()->folderImages();
    names.reserve(urls.size());
    for (const QString& url : urls)
        names << url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    return names;
}

// Needs a view model: it is read without a check. An index outside the folder list is allowed and
// gives an empty url, rating 0 and no focus score.
QVariantMap CompareController::pane(int index, const QImage& image) const {
    const QStringList urls = vm()->folderImages();
    const bool inList = index >= 0 && index < urls.size();
    const QString url = inList ? urls.at(index) : QString();
    std::optional<int> score;
    if (inList) {
        // The local keeps the map alive while the iterator points into it. A file without an entry
        // leaves `score` empty, which differs from a score of 0.
        const auto scores = vm()->folderFocusScores();
        if (auto it = scores.constFind(url); it != scores.cend()) score = it.value();
    }
    const CP::PaneHeader header = CP::paneHeader(index, fileNames(), inList ? vm()->rating(url) : 0, score);
    QVariantList stars;
    for (bool filled : header.filledStars)
        stars << filled;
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
    if (!vm()) return {};
    return {pane(vm()->currentIndex(), vm()->renderedDisplayImage()),
            pane(vm()->compareSecondaryIndex(), vm()->secondaryCompareImage())};
}

QVariantList CompareController::fourUpSlots() const {
    QVariantList slots;
    if (!vm()) return slots;
    const QList<int> indices = vm()->comparePaneIndices();
    // An unused slot still gets an entry, with `present` false, so a position in the list is also
    // the slot number `stepSlot` expects.
    for (int slot = 0; slot < 4; ++slot) {
        const std::optional<int> index = CP::fourUpSlotIndex(slot, indices);
        if (!index) {
            slots << QVariantMap{{QStringLiteral("present"), false}};
            continue;
        }
        // Slot 0 is image A as edited; the others are the decoded pictures, none while a decode is on its way.
        const QImage image = slot == 0 ? vm()->renderedDisplayImage() : vm()->comparePaneImages().value(*index);
        QVariantMap cell = pane(*index, image);
        cell.insert(QStringLiteral("present"), true);
        slots << cell;
    }
    return slots;
}

QImage CompareController::diffImage() const {
    return vm() ? vm()->diffCompareImage() : QImage();
}

QVariantMap CompareController::blink() const {
    if (!vm()) return {};
    // Read once, so the bar and the picture chosen below agree on which side is showing.
    const bool showingB = vm()->isBlinkShowingSecondary();
    const CP::BlinkBar bar = CP::blinkBar(showingB, vm()->currentIndex(), vm()->compareSecondaryIndex(), fileNames());
    return {{QStringLiteral("showingB"), bar.showingB},
            {QStringLiteral("badge"), bar.badge},
            {QStringLiteral("name"), bar.name},
            {QStringLiteral("image"), showingB ? vm()->secondaryCompareImage() : vm()->renderedDisplayImage()}};
}

QString CompareController::autoBlinkTitle() const {
    return CP::autoBlinkTitle(autoBlinkRunning(), vm() ? vm()->language() : AppLanguage());
}
bool CompareController::autoBlinkRunning() const {
    return vm() && vm()->isBlinkAutoRunning();
}

QVariantMap CompareController::texts() const {
    const AppLanguage l = vm() ? vm()->language() : AppLanguage();
    return {{QStringLiteral("gain"), S::gainLabel(l)}, {QStringLiteral("swap"), S::swapAB(l)},
            {QStringLiteral("prevB"), S::prevB(l)},    {QStringLiteral("nextB"), S::nextB(l)},
            {QStringLiteral("fit"), S::fitWindow(l)},  {QStringLiteral("diffCaption"), S::diffCaption(l)}};
}

QVariantMap CompareController::symbols() const {
    QVariantMap out;
    for (const auto& [role, name] : CP::symbolNames(autoBlinkRunning()))
        out.insert(role, name);
    return out;
}

// QML does not track what an invokable reads, so a binding that calls this must also read `zoom`,
// `panX` and `panY` to follow them. A size with a side of 0 or less gives an empty frame.
QRectF CompareController::imageFrame(double viewportWidth, double viewportHeight, QSize imageSize) const {
    if (imageSize.isEmpty()) return {};
    return CP::viewportImageFrame(QSizeF(viewportWidth, viewportHeight), QSizeF(imageSize), zoom(),
                                  QSizeF(panX(), panY()));
}

void CompareController::chooseLayout(int layout) {
    // The range is checked before the cast, so -1 or 4 never becomes an enumerator. A layout added
    // after `blink` needs this bound moved.
    if (!vm() || layout < int(Layout::twoUp) || layout > int(Layout::blink)) return;
    vm()->chooseCompareLayout(Layout(layout));
}

void CompareController::setGain(double gain) {
    if (!vm()) return;
    // The gain is stored first, so that the refresh works with the new one.
    vm()->setDiffGain(CP::clampedGain(gain));
    vm()->refreshDiffCompareIfNeeded();
}

void CompareController::swapBlink() {
    if (vm()) vm()->setIsBlinkShowingSecondary(!vm()->isBlinkShowingSecondary());
}
void CompareController::toggleAutoBlink() {
    if (vm()) vm()->toggleBlinkAuto();
}
void CompareController::zoomIn() {
    if (vm()) vm()->zoomIn(StageHud::kZoomButtonFactor);
}
void CompareController::zoomOut() {
    if (vm()) vm()->zoomOut(StageHud::kZoomButtonFactor);
}
void CompareController::zoomFit() {
    if (vm()) vm()->zoomFit();
}

// Translations count from the start of the drag, not from the last call: the first accepted move
// stores the offset and later ones apply to that same start. Moves of 5 and then 8 therefore mean
// 8 in all, not 13.
void CompareController::panMoved(double translationX, double translationY) {
    if (!vm() || !panAllowed() || !std::isfinite(translationX) || !std::isfinite(translationY)) return;
    if (!panStartOffset_) panStartOffset_ = vm()->panOffset();
    vm()->setPanOffset(StageGeometry::pannedOffset(*panStartOffset_, QSizeF(translationX, translationY)));
}

// Must follow each drag; otherwise the next one would pan from the old start and the picture would
// jump.
void CompareController::panFinished() {
    panStartOffset_.reset();
}

void CompareController::rate(const QString& url, int stars) {
    if (!vm() || url.isEmpty() || !vm()->folderImages().contains(url) || stars < 1 || stars > 5) return;
    vm()->setRating(stars, url);
}

// Only the sign counts: -3 goes back one picture, just as -1 does. `stepB` and `stepSlot` hand
// their delta on whole.
void CompareController::stepA(int delta) {
    if (!vm() || delta == 0) return;
    if (delta < 0)
        vm()->navigatePrevious();
    else
        vm()->navigateNext();
}
void CompareController::stepB(int delta) {
    if (vm()) vm()->stepSecondaryCompare(delta);
}
void CompareController::stepSlot(int slot, int delta) {
    if (vm()) vm()->stepComparePane(slot, delta);
}
