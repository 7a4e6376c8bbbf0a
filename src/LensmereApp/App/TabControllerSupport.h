#pragma once
// What the inspector tabs' controllers share: a slot that emits a group of their change signals (so each block
// re-reads only what it shows), and an outcome line as the map the views draw, {shown, text, red, fillOpacity}.
// Main thread only.
#include "LensmereApp/Presenters/Inspector/OutcomeLine.h"

#include <QVariantMap>
#include <optional>

template <typename Controller, typename... Signals>
auto emitting(Controller* controller, Signals... signalsToEmit) {
    return [controller, signalsToEmit...] { ((controller->*signalsToEmit)(), ...); };
}

inline QVariantMap outcomeLineMap(const std::optional<OutcomeLine::Line>& line) {
    return {{QStringLiteral("shown"), line.has_value()},
            {QStringLiteral("text"), line ? line->text : QString()},
            {QStringLiteral("red"), line && line->tone == OutcomeLine::Tone::red},
            {QStringLiteral("fillOpacity"), line ? line->fillOpacity : 0.1}};
}
