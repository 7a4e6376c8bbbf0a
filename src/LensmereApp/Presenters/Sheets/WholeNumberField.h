#pragma once
// How the sheets' whole-number fields read what a person types: in the interface language's locale, with its digit
// grouping ("1,920" in English, "1.920" in German), surrounding blanks ignored. Text that does not parse, or does
// not fit, is not a value: the field then shows the stored value again. Clamping to a range is the setter's.
// Pure functions; safe from any thread.
#include <QLocale>
#include <QString>
#include <optional>

namespace WholeNumberField {

// The typed text as a whole number, or none ("", "abc", "1.5", 20 digits, line breaks inside the number).
std::optional<qint64> parse(const QString& text, const QLocale& locale);
// The stored value as the field shows it, grouped like the locale writes it.
QString display(qint64 value, const QLocale& locale);
// What a field commits: the parsed value clamped to [minimum, maximum], or none to restore the stored one.
std::optional<int> commit(const QString& text, const QLocale& locale, int minimum, int maximum);

}  // namespace WholeNumberField
