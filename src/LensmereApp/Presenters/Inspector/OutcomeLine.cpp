/*
 * Pairs a status text with the tone and fill strength it is drawn in, judging failure by the
 * text's first character alone.
 */
#include "LensmereApp/Presenters/Inspector/OutcomeLine.h"

namespace OutcomeLine {

std::optional<Line> jobLine(const std::optional<QString>& text) {
    // Only a missing text hides the line; an empty string still yields a green one.
    if (!text) return std::nullopt;
    const bool failed = text->startsWith(QStringLiteral("✕"));
    return Line{*text, failed ? Tone::red : Tone::green, 0.1};
}

Line focusLine(const QString& text) {
    return Line{text, Tone::green, 0.12};
}

}  // namespace OutcomeLine
