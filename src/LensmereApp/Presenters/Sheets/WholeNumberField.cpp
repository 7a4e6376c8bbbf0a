/*
 * Reads typed text as a 64-bit whole number, by the given locale first and as plain digits second,
 * and narrows it to an int range on commit.
 */
#include "LensmereApp/Presenters/Sheets/WholeNumberField.h"

#include <algorithm>

namespace WholeNumberField {

std::optional<qint64> parse(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 value = locale.toLongLong(trimmed, &ok);
    if (ok) return value;
    // People type plain digits whatever the locale's grouping.
    const qint64 plain = QLocale::c().toLongLong(trimmed, &ok);
    if (ok) return plain;
    return std::nullopt;
}

QString display(qint64 value, const QLocale& locale) {
    return locale.toString(value);
}

std::optional<int> commit(const QString& text, const QLocale& locale, int minimum, int maximum) {
    const std::optional<qint64> value = parse(text, locale);
    if (!value) return std::nullopt;
    // The clamp comes before the cast, so 5000000000 ends at the maximum instead of wrapping.
    return int(std::clamp<qint64>(*value, minimum, maximum));
}

}  // namespace WholeNumberField
