#pragma once
// One batch-rename rule: the token pattern of the new name, the first number, an optional literal
// find-and-replace on the old base name and a change of letter case. Lives in the rename sheet and
// is passed to the planner; never stored. Value type; safe from any thread.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QString>
#include <algorithm>
#include <utility>

enum class RenameCaseTransform { keep, lowercase, uppercase };

template <>
struct KestRawValues<RenameCaseTransform> {
    static constexpr std::array<std::pair<RenameCaseTransform, std::string_view>, 3> table{{
        {RenameCaseTransform::keep, "keep"},
        {RenameCaseTransform::lowercase, "lowercase"},
        {RenameCaseTransform::uppercase, "uppercase"},
    }};
};
KEST_CHECK_RAW_VALUES(RenameCaseTransform);

struct BatchRenameRule {
    QString pattern;    // new name without extension, with tokens
    qint64 startIndex;  // number of the first file; at least 0
    QString findText;   // empty: no replacement
    QString replaceText;
    RenameCaseTransform caseTransform;

    // A negative start index is raised to 0.
    BatchRenameRule(QString patternValue, qint64 startIndexValue, QString findTextValue, QString replaceTextValue,
                    RenameCaseTransform caseTransformValue)
        : pattern(std::move(patternValue)),
          startIndex(std::max<qint64>(startIndexValue, 0)),
          findText(std::move(findTextValue)),
          replaceText(std::move(replaceTextValue)),
          caseTransform(caseTransformValue) {}

    friend bool operator==(const BatchRenameRule&, const BatchRenameRule&) = default;
};
