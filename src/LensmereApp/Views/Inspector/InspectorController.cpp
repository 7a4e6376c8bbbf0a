/*
 * Gives QML the tab strip and the row kit's shared rules. InspectorController turns tab numbers
 * into the view model's and the row kit's enums and back, and sends a click through the row kit
 * before anything is written. InspectorKit needs no view model: it forwards to the row kit and
 * hands the results over as numbers, strings and colours.
 */
#include "LensmereApp/Views/Inspector/InspectorController.h"

#include "LensmereApp/Presenters/Inspector/InspectorRowKit.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

namespace RK = InspectorRowKit;
using VMTab = EditorViewModel::InspectorTab;

InspectorController::InspectorController(QObject* parent)
    : ViewModelRelay({&EditorViewModel::selectedTabChanged}, parent) {}

QVariantList InspectorController::tabs() const {
    const AppLanguage language = vm() ? vm()->language() : AppLanguage();
    QVariantList out;
    for (const RK::TabButton& button : RK::tabButtons(RK::InspectorTab(selectedTab()), language))
        out << QVariantMap{{QStringLiteral("tab"), int(button.tab)},
                           {QStringLiteral("symbol"), button.symbol},
                           {QStringLiteral("caption"), button.caption},
                           {QStringLiteral("selected"), button.selected}};
    return out;
}

int InspectorController::selectedTab() const {
    return vm() ? int(vm()->selectedTab()) : int(VMTab::adjust);
}

void InspectorController::selectTab(int tab) {
    if (!vm() || tab < int(VMTab::adjust) || tab > int(VMTab::info)) return;
    // The two tab enums are converted through int, so they must keep the same numbers in the same
    // order; a tab added to one has to be added to the other.
    const auto next = VMTab(int(RK::clickedTab(RK::InspectorTab(selectedTab()), RK::InspectorTab(tab))));
    // Every write notifies, and the panel would rebuild its content for nothing.
    if (next != vm()->selectedTab()) vm()->setSelectedTab(next);
}

InspectorKit::InspectorKit(QObject* parent) : QObject(parent) {}

double InspectorKit::pillDisabledOpacity() const {
    return RK::kPillDisabledOpacity;
}
double InspectorKit::captionMinimumScale() const {
    return RK::kCaptionMinimumScale;
}

QVariantList InspectorKit::swatchColours() const {
    QVariantList out;
    for (const RGBAColor& c : RGBAColor::palette)
        out << QVariant::fromValue(QColor::fromRgbF(float(c.r), float(c.g), float(c.b)));
    return out;
}

QString InspectorKit::valueText(double value, const QString& unit, double defaultValue) const {
    return RK::sliderValueText(value, unit, defaultValue);
}

bool InspectorKit::valueIsAccent(double value, double defaultValue) const {
    return RK::sliderValueIsAccent(value, defaultValue);
}

QString InspectorKit::pillForeground(bool prominent, const QString& accentName) const {
    // There is no default case, so a compiler can warn when a new foreground is not handled. The
    // return after the switch serves primary and keeps every path returning a string.
    switch (RK::pillForeground(prominent, accentName)) {
        case RK::PillForeground::white:
            return QStringLiteral("white");
        case RK::PillForeground::red:
            return QStringLiteral("red");
        case RK::PillForeground::primary:
            break;
    }
    return QStringLiteral("primary");
}

QString InspectorKit::upperCased(const QString& text, const QString& languageCode) const {
    const std::optional<AppLanguage> named = AppLanguage::fromRawValue(languageCode);
    // Upper-casing goes through the locale because QString::toUpper ignores the language: with
    // "tr", "bilgi" becomes "BİLGİ", not "BILGI".
    return (named ? *named : AppLanguage::current()).locale().toUpper(text);
}
