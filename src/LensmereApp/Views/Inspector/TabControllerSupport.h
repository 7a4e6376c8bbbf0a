#pragma once
// What the inspector tabs' controllers share: a slot that emits a group of their change signals (so each block
// re-reads only what it shows), and the maps the views draw of an outcome line {shown, text, red, fillOpacity},
// a pill {title, symbol, accent (the row kit's accent name), prominent, enabled} and a chip {title, selected}.
// Main thread only.
#include "LensmereApp/Presenters/Inspector/InspectorTabParts.h"
#include "LensmereApp/Presenters/Inspector/OutcomeLine.h"

#include <QVariantList>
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

inline QVariantMap pillMap(const InspectorTabParts::Pill& pill) {
    return {{QStringLiteral("title"), pill.title},
            {QStringLiteral("symbol"), pill.symbol},
            {QStringLiteral("accent"), InspectorTabParts::accentName(pill.accent)},
            {QStringLiteral("prominent"), pill.prominent},
            {QStringLiteral("enabled"), pill.enabled}};
}

inline QVariantList chipList(const QList<InspectorTabParts::Chip>& chips) {
    QVariantList list;
    for (const InspectorTabParts::Chip& chip : chips)
        list << QVariantMap{{QStringLiteral("title"), chip.title}, {QStringLiteral("selected"), chip.selected}};
    return list;
}
