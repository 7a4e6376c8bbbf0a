/*
 * Lets QML fields use the whole-number rules: locale names become QLocale objects, and a missing
 * result becomes an invalid QVariant.
 */
#include "LensmereApp/Views/Sheets/SheetFieldRules.h"

#include "LensmereApp/Presenters/Sheets/WholeNumberField.h"

#include <QLocale>
#include <cmath>

SheetFieldRules::SheetFieldRules(QObject* parent) : QObject(parent) {}

// The 9.0e18 limit lies below qint64's maximum of about 9.22e18, so llround() cannot overflow;
// NaN, infinities and larger values give an empty text.
QString SheetFieldRules::display(double value, const QString& localeName) const {
    // QML hands numbers over as doubles; a stored whole number is exact in one.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e18) return {};
    return WholeNumberField::display(qint64(std::llround(value)), QLocale(localeName));
}

QVariant SheetFieldRules::commit(const QString& text, const QString& localeName, int minimum, int maximum) const {
    const std::optional<int> value = WholeNumberField::commit(text, QLocale(localeName), minimum, maximum);
    return value ? QVariant(*value) : QVariant();
}
