#pragma once
// The fifteen markup tools, in the order the inspector lists them. Display names come from the
// interface string table; `symbolName` is the symbol the inspector shows for the tool (mapped to the
// icon font by the interface). Raw values equal the case names; coded as the raw value.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QString>

enum class AnnotationTool {
    select,  // picks and moves items; an item carrying it draws nothing
    arrow,
    line,
    rectangle,
    filledRectangle,
    ellipse,
    highlighter,
    spotlight,
    magnifier,
    spotHeal,
    freehand,
    text,
    stepNumber,
    blurRedact,
    pixelateRedact,
};

template <>
struct KestRawValues<AnnotationTool> {
    static constexpr std::array<std::pair<AnnotationTool, std::string_view>, 15> table{{
        {AnnotationTool::select, "select"},
        {AnnotationTool::arrow, "arrow"},
        {AnnotationTool::line, "line"},
        {AnnotationTool::rectangle, "rectangle"},
        {AnnotationTool::filledRectangle, "filledRectangle"},
        {AnnotationTool::ellipse, "ellipse"},
        {AnnotationTool::highlighter, "highlighter"},
        {AnnotationTool::spotlight, "spotlight"},
        {AnnotationTool::magnifier, "magnifier"},
        {AnnotationTool::spotHeal, "spotHeal"},
        {AnnotationTool::freehand, "freehand"},
        {AnnotationTool::text, "text"},
        {AnnotationTool::stepNumber, "stepNumber"},
        {AnnotationTool::blurRedact, "blurRedact"},
        {AnnotationTool::pixelateRedact, "pixelateRedact"},
    }};
};
KEST_CHECK_RAW_VALUES(AnnotationTool);

QString symbolName(AnnotationTool tool);
