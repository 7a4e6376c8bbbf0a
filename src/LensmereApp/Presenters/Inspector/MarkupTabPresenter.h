#pragma once
// The Markup tab's rules: the fifteen tool buttons, which option rows a tool shows, the step stepper's label and
// range, and the item actions by list and selection state. What a control then does to the view model (which
// calls redraw the annotation layer, which record undo) is the Markup tab controller's.
// Pure functions; safe from any thread.
#include "LensmereApp/Presenters/Inspector/InspectorTabParts.h"
#include "LensmereCore/Models/AnnotationTool.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QList>
#include <QString>
#include <optional>

namespace MarkupTabPresenter {

using InspectorTabParts::Pill;
using InspectorTabParts::SliderSetup;

inline constexpr int kToolColumns = 3;

struct ToolButton {
    AnnotationTool tool;
    QString id;  // the raw value
    QString symbol;
    QString label;
    bool selected = false;
};
// Every tool in declaration order; exactly the active one selected.
QList<ToolButton> toolButtons(AnnotationTool active, AppLanguage language);

// What shows between the grid and the item actions while a tool is active.
enum class OptionRows { none, redactStrength, brushSize, swatchesAndStroke };
OptionRows optionRows(AnnotationTool tool);
// The label-text block (text tool) and the step stepper (step tool) come first, above the option rows.
inline bool showsLabelText(AnnotationTool tool) {
    return tool == AnnotationTool::text;
}
inline bool showsStepStepper(AnnotationTool tool) {
    return tool == AnnotationTool::stepNumber;
}

// The slider rows: stroke and brush size write the same width.
SliderSetup strokeSlider(AppLanguage language);
SliderSetup brushSizeSlider(AppLanguage language);
SliderSetup redactStrengthSlider(AppLanguage language);

inline constexpr int kMinimumStep = 1;
inline constexpr int kMaximumStep = 99;
// "Next Step: 3".
QString stepperLabel(int nextStep, AppLanguage language);
// The stepper's buttons keep the counter within 1…99.
int steppedCounter(int current, int delta);

// Which operation an item-action pill runs.
enum class ItemAction { deleteSelected, removeLast, clearAll };
struct ItemActionPill {
    ItemAction action;
    Pill pill;
};
// None without items; otherwise "Delete Selected" (with a selection) or "Remove Last", then "Clear All".
QList<ItemActionPill> itemActions(bool hasItems, bool hasSelection, AppLanguage language);

}  // namespace MarkupTabPresenter
