/*
 * Describes the Markup tab's controls from the active tool, the step counter and the state of the
 * item list. The tool picks both the highlighted button and the group of option rows below the
 * grid. The item pills pair an action with its appearance, so a caller can act on the action
 * without reading the title.
 */
#include "LensmereApp/Presenters/Inspector/MarkupTabPresenter.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>

namespace MarkupTabPresenter {

using InspectorTabParts::PillAccent;

QList<ToolButton> toolButtons(AnnotationTool active, AppLanguage l) {
    QList<ToolButton> buttons;
    for (const AnnotationTool tool : allCases<AnnotationTool>())
        buttons.append({tool, rawValue(tool), symbolName(tool), S::toolName(tool, l), tool == active});
    return buttons;
}

OptionRows optionRows(AnnotationTool tool) {
    switch (tool) {
        case AnnotationTool::blurRedact:
        case AnnotationTool::pixelateRedact:
            return OptionRows::redactStrength;
        case AnnotationTool::spotHeal:
            return OptionRows::brushSize;
        case AnnotationTool::select:
        case AnnotationTool::spotlight:
            return OptionRows::none;
        // A tool not named above gets swatches and stroke, and so would one newly added to the
        // enum, without a compiler warning.
        default:
            return OptionRows::swatchesAndStroke;
    }
}

SliderSetup strokeSlider(AppLanguage l) {
    // The numbers are minimum, maximum and default, then an empty unit. Brush size repeats 2, 16
    // and 5 because both rows set the same width; keep the two in step.
    return {QStringLiteral("stroke"), S::strokeWidth(l), 2, 16, 5, {}};
}
SliderSetup brushSizeSlider(AppLanguage l) {
    return {QStringLiteral("brushSize"), S::brushSize(l), 2, 16, 5, {}};
}
SliderSetup redactStrengthSlider(AppLanguage l) {
    return {QStringLiteral("redactStrength"), S::redactStrength(l), 0.25, 1, 0.72, {}};
}

QString stepperLabel(int nextStep, AppLanguage l) {
    return S::stepNextLabel(l) + QStringLiteral(": ") + QString::number(nextStep);
}

int steppedCounter(int current, int delta) {
    // The sum is taken in 64 bits, so even the largest int plus 1 cannot overflow before the
    // clamp. From 99, a step of 1 stays at 99.
    const qint64 next = qint64(current) + delta;
    return int(std::clamp<qint64>(next, kMinimumStep, kMaximumStep));
}

QList<ItemActionPill> itemActions(bool hasItems, bool hasSelection, AppLanguage l) {
    if (!hasItems) return {};
    QList<ItemActionPill> pills;
    // One of the two removal pills comes first, never both. The closing flags are prominent and
    // enabled, so only deleting a selection is drawn prominent.
    if (hasSelection)
        pills.append({ItemAction::deleteSelected,
                      {S::removeSelectedMarkup(l), QStringLiteral("trash"), PillAccent::red, true, true}});
    else
        pills.append(
            {ItemAction::removeLast,
             {S::removeLastMarkup(l), QStringLiteral("arrow.uturn.backward"), PillAccent::secondary, false, true}});
    pills.append(
        {ItemAction::clearAll, {S::clearMarkups(l), QStringLiteral("xmark.bin"), PillAccent::red, false, true}});
    return pills;
}

}  // namespace MarkupTabPresenter
