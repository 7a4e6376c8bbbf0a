/*
 * Turns the view model's markup state into the lists, strings and maps that QML draws, and passes
 * clicks, text and slider values back to the view model's setters. The getters keep no copy: they
 * ask the presenter afresh from the current tool, language and items, and the signals handed to
 * the base class tell QML when to read again. Without a view model the getters fall back to
 * defaults and the public writers do nothing. Slider traffic comes through the base class, which
 * checks key and value before it reaches `writeSlider`.
 */
#include "LensmereApp/Views/Inspector/MarkupTabController.h"

#include "LensmereApp/Views/Inspector/TabControllerSupport.h"

#include "LensmereApp/Presenters/Inspector/MarkupTabPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

namespace MP = MarkupTabPresenter;
using VM = EditorViewModel;

MarkupTabController::MarkupTabController(QObject* parent)
    : TabControllerBase({&VM::activeToolChanged, &VM::markupColorChanged, &VM::markupStrokeWidthChanged,
                         &VM::markupRedactStrengthChanged, &VM::markupTextInputChanged, &VM::nextStepNumberChanged,
                         &VM::annotationsChanged, &VM::selectedAnnotationIDChanged},
                        parent) {}

namespace {
AppLanguage languageOf(const EditorViewModel* vm) {
    return vm ? vm->language() : AppLanguage();
}
// Without a view model the arrow counts as the active tool, so the grid and the option rows can
// still be computed.
AnnotationTool toolOf(const EditorViewModel* vm) {
    return vm ? vm->activeTool() : AnnotationTool::arrow;
}
}  // namespace

QVariantList MarkupTabController::tools() const {
    QVariantList list;
    for (const MP::ToolButton& b : MP::toolButtons(toolOf(vm()), languageOf(vm())))
        list << QVariantMap{{QStringLiteral("id"), b.id},
                            {QStringLiteral("symbol"), b.symbol},
                            {QStringLiteral("label"), b.label},
                            {QStringLiteral("selected"), b.selected}};
    return list;
}

QString MarkupTabController::optionRows() const {
    // With no default label, a compiler that warns about switches can point out a new enumerator
    // left out here; at run time it would end as "none".
    switch (MP::optionRows(toolOf(vm()))) {
        case MP::OptionRows::redactStrength:
            return QStringLiteral("redactStrength");
        case MP::OptionRows::brushSize:
            return QStringLiteral("brushSize");
        case MP::OptionRows::swatchesAndStroke:
            return QStringLiteral("swatchesAndStroke");
        case MP::OptionRows::none:
            break;
    }
    return QStringLiteral("none");
}

bool MarkupTabController::showsLabelText() const {
    return MP::showsLabelText(toolOf(vm()));
}
bool MarkupTabController::showsStepper() const {
    return MP::showsStepStepper(toolOf(vm()));
}
QString MarkupTabController::stepperLabel() const {
    return MP::stepperLabel(vm() ? vm()->nextStepNumber() : MP::kMinimumStep, languageOf(vm()));
}
QString MarkupTabController::textInput() const {
    return vm() ? vm()->markupTextInput() : QString();
}

int MarkupTabController::swatchIndex() const {
    // -1 matches no palette index, so no swatch is marked while there is no view model.
    return vm() ? InspectorTabParts::selectedSwatchIndex(vm()->markupColor()) : -1;
}

QVariantList MarkupTabController::itemActions() const {
    QVariantList list;
    if (!vm()) return list;
    for (const MP::ItemActionPill& p :
         MP::itemActions(!vm()->annotations().isEmpty(), vm()->selectedAnnotationID().has_value(), languageOf(vm()))) {
        QVariantMap map = pillMap(p.pill);
        // The enum travels to QML as a number and comes back through `runItemAction`, which casts
        // it to the same enum.
        map.insert(QStringLiteral("action"), int(p.action));
        list << map;
    }
    return list;
}

QVariantMap MarkupTabController::texts() const {
    const AppLanguage l = languageOf(vm());
    return {{QStringLiteral("title"), S::markupToolsTitle(l)},
            {QStringLiteral("hint"), S::markupHint(l)},
            {QStringLiteral("textInputLabel"), S::textInputLabel(l)},
            {QStringLiteral("textPlaceholder"), S::textPlaceholder(l)}};
}

void MarkupTabController::chooseTool(int index) {
    // The index is looked up in `allCases` order, so `MP::toolButtons` must list the tools in that
    // order too, or a click would choose a different tool from the one shown.
    const auto tools = allCases<AnnotationTool>();
    // A negative index has to be refused before the cast to `size_t`, which would turn -1 into a
    // huge position.
    if (!vm() || index < 0 || index >= int(tools.size())) return;
    vm()->setActiveTool(tools[size_t(index)]);
    vm()->setIsCropMode(false);
    vm()->setIsEyedropperActive(false);
    vm()->setIsCompareMode(false);
    // Only the layer over the cached preview changes (the selection outline follows the tool).
    vm()->refreshAnnotationsOnly();
}

void MarkupTabController::pickColor(int index) {
    if (!vm() || index < 0 || index >= int(RGBAColor::palette.size())) return;
    vm()->setMarkupColor(RGBAColor::palette[size_t(index)]);
}

void MarkupTabController::setTextInput(const QString& text) {
    if (vm()) vm()->setMarkupTextInput(text);
}

void MarkupTabController::stepCounter(int delta) {
    if (vm()) vm()->setNextStepNumber(MP::steppedCounter(vm()->nextStepNumber(), delta));
}

void MarkupTabController::runItemAction(int action) {
    if (!vm()) return;
    // A number that matches no case changes nothing.
    switch (MP::ItemAction(action)) {
        case MP::ItemAction::deleteSelected:
            vm()->deleteSelectedAnnotation();
            break;
        case MP::ItemAction::removeLast:
            vm()->removeLastAnnotation();
            break;
        case MP::ItemAction::clearAll:
            vm()->clearAllAnnotations();
            break;
    }
}

QList<InspectorTabParts::SliderSetup> MarkupTabController::sliderSetups() const {
    const AppLanguage l = languageOf(vm());
    // All three rows are offered whatever the tool is; `optionRows` tells the view which of them
    // belong to it.
    return {MP::strokeSlider(l), MP::brushSizeSlider(l), MP::redactStrengthSlider(l)};
}

double MarkupTabController::sliderValue(const QString& key) const {
    // Stroke and brush size share one field, so moving either slider moves the other. The view
    // model is used unchecked here because `sliders()` returns early without one.
    return key == QLatin1String("redactStrength") ? vm()->markupRedactStrength() : vm()->markupStrokeWidth();
}

void MarkupTabController::writeSlider(const QString& key, double value) {
    // Settings for the next item drawn: nothing to redraw.
    if (key == QLatin1String("redactStrength"))
        vm()->setMarkupRedactStrength(value);
    else
        vm()->setMarkupStrokeWidth(value);
}
