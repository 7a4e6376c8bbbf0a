/*
 * Shows the background settings as chips, pills, captions and sliders, and writes each choice back
 * to the view model. The settings form one record held by the view model: getters read it through
 * settings(), and edits pass through write(), which replaces the whole record and refreshes the
 * preview only on request. Fill choices ask for that refresh at once, while engine, key and
 * feather choices are just stored, and compute() is the separate call that applies them. restore()
 * changes settings, sources and masks together, so its order of steps matters.
 */
#include "LensmereApp/Views/Inspector/BackgroundStudioController.h"

#include "LensmereApp/Views/Inspector/TabControllerSupport.h"

#include "LensmereApp/Presenters/Inspector/BackgroundStudioPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

namespace BP = BackgroundStudioPresenter;
using VM = EditorViewModel;

namespace {
// Lives as long as the program, so settings() can return a reference to it when no view model is
// attached; a temporary would dangle.
const BackgroundStudioSettings kDefaults{};
AppLanguage languageOf(const EditorViewModel* vm) {
    return vm ? vm->language() : AppLanguage();
}
}  // namespace

// These signals cover what computePill() reads apart from the language: the settings, the busy
// flag and the picture.
BackgroundStudioController::BackgroundStudioController(QObject* parent)
    : TabControllerBase({&VM::bgSettingsChanged, &VM::isProcessingAIChanged, &VM::renderedDisplayImageChanged},
                        parent) {}

// Meant for reading at once: do not hold the reference across a write(), which replaces the
// record.
const BackgroundStudioSettings& BackgroundStudioController::settings() const {
    return vm() ? vm()->bgSettings() : kDefaults;
}

QVariantList BackgroundStudioController::engineChips() const {
    return chipList(BP::engineChips(settings().engine, languageOf(vm())));
}
bool BackgroundStudioController::showsColorKeyPanel() const {
    return BP::showsColorKeyPanel(settings().engine);
}
QColor BackgroundStudioController::keyColor() const {
    return BP::keySwatchColor(settings().colorKeyTarget);
}
bool BackgroundStudioController::contiguous() const {
    return settings().colorKeyContiguous;
}

QVariantMap BackgroundStudioController::computePill() const {
    // Without a view model both tests give false, so the pill is computed as for no picture and no
    // running job.
    return pillMap(BP::computePill(settings().enabled, vm() && vm()->hasImage(), vm() && vm()->isProcessingAI(),
                                   languageOf(vm())));
}
QVariantMap BackgroundStudioController::pickKeyPill() const {
    return pillMap(BP::pickKeyColorPill(languageOf(vm())));
}
QVariantMap BackgroundStudioController::trimPill() const {
    return pillMap(BP::trimPill(languageOf(vm())));
}
bool BackgroundStudioController::showsRestore() const {
    return BP::showsRestore(settings().enabled);
}
bool BackgroundStudioController::showsNewBackground() const {
    return BP::showsNewBackground(settings().enabled);
}
QVariantList BackgroundStudioController::fillChips() const {
    return chipList(BP::fillChips(settings().fillStyle, languageOf(vm())));
}

QString BackgroundStudioController::fillControl() const {
    switch (BP::fillControl(settings().fillStyle)) {
        case BP::FillControl::bokehSlider:
            return QStringLiteral("bokehSlider");
        case BP::FillControl::customSwatches:
            return QStringLiteral("customSwatches");
        case BP::FillControl::trimButton:
            return QStringLiteral("trimButton");
        case BP::FillControl::none:
            break;
    }
    return QStringLiteral("none");
}

int BackgroundStudioController::fillSwatchIndex() const {
    return InspectorTabParts::selectedSwatchIndex(settings().customFillColor);
}

QVariantMap BackgroundStudioController::texts() const {
    const AppLanguage l = languageOf(vm());
    return {{QStringLiteral("title"), S::bgStudioTitle(l)},
            {QStringLiteral("engine"), S::bgEngineLabel(l)},
            {QStringLiteral("contiguous"), S::contiguousFill(l)},
            {QStringLiteral("restore"), S::restoreBackground(l)},
            {QStringLiteral("fill"), S::bgFillLabel(l)}};
}

// Edits a copy and stores it whole, so the view model gets one set call however many fields the
// change touches. The refresh comes after the store so that the preview uses the new settings. No
// undo step is pushed here; a caller that wants one pushes it first, as restore() does.
void BackgroundStudioController::write(const std::function<void(BackgroundStudioSettings&)>& change, bool render) {
    if (!vm()) return;
    BackgroundStudioSettings edited = vm()->bgSettings();
    change(edited);
    vm()->setBgSettings(edited);
    if (render) vm()->refreshPreview();
}

void BackgroundStudioController::chooseEngine(int index) {
    const auto all = allCases<BackgroundCutoutEngine>();
    // The index counts through allCases, so the engine chips must be listed in that same order. An
    // index equal to the size is already out of range.
    if (index < 0 || index >= int(all.size())) return;
    write([e = all[size_t(index)]](BackgroundStudioSettings& s) { s.engine = e; }, false);
}

void BackgroundStudioController::setContiguous(bool on) {
    write([on](BackgroundStudioSettings& s) { s.colorKeyContiguous = on; }, false);
}

void BackgroundStudioController::pickKeyColor() {
    if (vm()) vm()->startEyedropper(VM::EyedropperPurpose::pickBackgroundKeyColor);
}

void BackgroundStudioController::compute() {
    // Asks the same presenter rule that enables the pill, so button and action cannot disagree.
    // Only the enabled flag is used, so a default language will do.
    if (!vm() || !BP::computePill(settings().enabled, vm()->hasImage(), vm()->isProcessingAI(), {}).enabled) return;
    vm()->applyOrRecomputeBackgroundStudio();
}

void BackgroundStudioController::restore() {
    if (!vm()) return;
    // Must come before any change, so that the undo step holds the state before the restore.
    vm()->pushUndoSnapshot();
    // Read before the trimmed sources are replaced with null images below; afterwards it would
    // always be false.
    const bool wasTrimmed = !vm()->trimmedSourceCG().isNull();
    // Passes false because the trimmed sources are still in place; a refresh here would draw a
    // half-restored state.
    write([](BackgroundStudioSettings& s) { s.enabled = false; }, false);
    vm()->setTrimmedSources(QImage(), QImage());
    // Masks made on a trimmed picture do not fit the untrimmed one; the next compute makes them again.
    if (wasTrimmed) vm()->setSubjectMasks(QImage(), QImage());
    // The single refresh, made once settings, sources and masks agree.
    vm()->refreshPreview();
}

void BackgroundStudioController::chooseFill(int index) {
    const auto all = allCases<BackgroundFillStyle>();
    if (index < 0 || index >= int(all.size())) return;
    write([f = all[size_t(index)]](BackgroundStudioSettings& s) { s.fillStyle = f; }, true);
}

void BackgroundStudioController::pickFillColor(int index) {
    // The swatch index is a position in the shared palette; -1 or the palette's size leaves the
    // colour as it was.
    if (index < 0 || index >= int(RGBAColor::palette.size())) return;
    write([c = RGBAColor::palette[size_t(index)]](BackgroundStudioSettings& s) { s.customFillColor = c; }, true);
}

void BackgroundStudioController::trim() {
    if (vm()) vm()->autoTrimTransparentBorders();
}

QList<InspectorTabParts::SliderSetup> BackgroundStudioController::sliderSetups() const {
    const AppLanguage l = languageOf(vm());
    return {BP::toleranceSlider(l), BP::edgeFeatherSlider(l), BP::bokehSlider(l)};
}

double BackgroundStudioController::sliderValue(const QString& key) const {
    const BackgroundStudioSettings& s = settings();
    if (key == QLatin1String("colorKeyTolerance")) return s.colorKeyTolerance;
    if (key == QLatin1String("edgeFeather")) return s.edgeFeather;
    // Any key but the two above reads the blur radius, and writeSlider() falls through the same
    // way. A new slider needs its own branch in both, or it would move the bokeh instead.
    return s.blurRadius;
}

void BackgroundStudioController::writeSlider(const QString& key, double value) {
    // Tolerance and feather are stored without a refresh, so dragging them does not ask for a
    // redraw at each tick.
    if (key == QLatin1String("colorKeyTolerance"))
        write([value](BackgroundStudioSettings& s) { s.colorKeyTolerance = value; }, false);
    else if (key == QLatin1String("edgeFeather"))
        write([value](BackgroundStudioSettings& s) { s.edgeFeather = value; }, false);
    else
        // The bokeh radius is a fill parameter: the blur follows the drag live.
        write([value](BackgroundStudioSettings& s) { s.blurRadius = value; }, true);
}
