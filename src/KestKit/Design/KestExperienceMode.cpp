/*
 * Holds the names, symbols and order of the experience modes, and works out what the mode switcher
 * and the sidebar's tools header show. One table feeds the title and symbol functions, and the
 * switcher builds its segments from those. Both view models only describe a state and pass clicks
 * to a callback; neither changes its own selection or expansion, so the owner has to supply the
 * new state.
 */
#include "KestKit/Design/KestExperienceMode.h"

#include "KestKit/Design/KestTheme.h"
#include "KestKit/Localization/KestLocalization.h"

#include <array>

namespace {

struct ModeRow {
    const char* en;
    const char* tr;
    const char* symbol;
};
// Indexed by the enum's numeric value through row(), without a bounds check: rows must stand in
// the enum's order, and a new mode needs a row here.
constexpr std::array<ModeRow, 3> kModes{{
    {"Easy", "Kolay", "leaf.fill"},
    {"Pro", "Pro", "sparkles"},
    {"Ultra", "Ultra", "flame.fill"},
}};

const ModeRow& row(KestExperienceMode mode) {
    return kModes[std::size_t(mode)];
}

}  // namespace

QString rawValue(KestExperienceMode mode) {
    // The explicit template argument selects the shared template. Without it this overload would
    // be the better match and would call itself without end.
    return ::rawValue<KestExperienceMode>(mode);
}

std::optional<KestExperienceMode> KestExperienceModeFromRawValue(const QString& raw) {
    return fromRawValue<KestExperienceMode>(raw);
}

QJsonValue toJson(KestExperienceMode mode) {
    return rawValue(mode);
}

std::optional<KestExperienceMode> KestExperienceModeFromJson(const QJsonValue& value) {
    // Only strings are looked up; a number or null gives no mode, even where the number would
    // match an enum value.
    return value.isString() ? fromRawValue<KestExperienceMode>(value.toString()) : std::nullopt;
}

const QList<KestExperienceMode>& KestExperienceModeAllCases() {
    // The same list object as the three-tier one, so a change there changes this too.
    return KestExperienceModeThreeTier();
}

const QList<KestExperienceMode>& KestExperienceModeTwoTier() {
    static const QList<KestExperienceMode> modes{KestExperienceMode::easy, KestExperienceMode::pro};
    return modes;
}

const QList<KestExperienceMode>& KestExperienceModeThreeTier() {
    static const QList<KestExperienceMode> modes{KestExperienceMode::easy, KestExperienceMode::pro,
                                                 KestExperienceMode::ultra};
    return modes;
}

QString titleEN(KestExperienceMode mode) {
    return QString::fromUtf8(row(mode).en);
}
QString titleTR(KestExperienceMode mode) {
    return QString::fromUtf8(row(mode).tr);
}
QString symbolName(KestExperienceMode mode) {
    return QString::fromLatin1(row(mode).symbol);
}

QString title(KestExperienceMode mode, KestLanguage language) {
    return kestText(titleEN(mode), titleTR(mode), std::nullopt, language);
}

// Steps through the list and wraps: in {easy, pro}, pro is at 1 and (1 + 1) % 2 = 0 gives easy. A
// mode outside the list starts at its first entry, and an empty list counts as the two-tier one.
KestExperienceMode next(KestExperienceMode mode, const QList<KestExperienceMode>& modes) {
    const QList<KestExperienceMode>& list = modes.isEmpty() ? KestExperienceModeTwoTier() : modes;
    const qsizetype at = list.indexOf(mode);
    if (at < 0) return list.first();
    return list[(at + 1) % list.size()];
}

// Keeps a listed mode. Ultra falls back to pro where it can, so {easy, pro} gives pro and not the
// first entry. An empty list gives easy for each mode; unlike in next, the two-tier list does not
// stand in.
KestExperienceMode clamped(KestExperienceMode mode, const QList<KestExperienceMode>& modes) {
    if (modes.contains(mode)) return mode;
    if (mode == KestExperienceMode::ultra && modes.contains(KestExperienceMode::pro)) return KestExperienceMode::pro;
    return modes.isEmpty() ? KestExperienceMode::easy : modes.first();
}

QKeySequence kestExperienceModeShortcut() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
}

// An empty mode list becomes the two-tier one, so there are segments to show. The selection is
// taken as given: if it is not among the modes, no segment is marked selected.
KestExperienceModeSwitcher::KestExperienceModeSwitcher(KestExperienceMode selection, QList<KestExperienceMode> modes,
                                                       QColor accent, KestLanguage language,
                                                       std::function<void(KestExperienceMode)> onSelect)
    : selection_(selection),
      modes_(modes.isEmpty() ? KestExperienceModeTwoTier() : std::move(modes)),
      accent_(accent),
      language_(language),
      onSelect_(std::move(onSelect)) {}

QList<KestExperienceModeSegment> KestExperienceModeSwitcher::segments() const {
    QList<KestExperienceModeSegment> out;
    for (KestExperienceMode mode : modes_) {
        KestExperienceModeSegment s;
        s.mode = mode;
        s.title = title(mode, language_);
        s.symbolName = symbolName(mode);
        s.isSelected = mode == selection_;
        // Ultra keeps its own colour whatever accent the caller passes.
        s.segmentColor = mode == KestExperienceMode::ultra ? kestColor(ultraHex) : accent_;
        s.fill = s.segmentColor;
        // Multiplies the two opacities, so an accent that is half transparent gets half the usual
        // fill. An unselected segment has alpha 0 but keeps its colour.
        s.fill.setAlphaF(s.isSelected ? float(selectedFillOpacity * s.segmentColor.alphaF()) : 0.0f);
        s.foreground = s.isSelected ? QColor(Qt::white) : KestGlassTokens::textSecondary();
        s.titleBold = s.isSelected;
        out.append(s);
    }
    return out;
}

QString KestExperienceModeSwitcher::helpText() const {
    // The shortcut is written by Qt as the desktop's menus write it, not as a fixed symbol string.
    const QString keys = kestExperienceModeShortcut().toString(QKeySequence::NativeText);
    // Chosen by the number of modes alone, not by which ones they are.
    if (modes_.size() < 3)
        return kestText(QStringLiteral("Switch between Easy (clean) and Pro (full studio) modes · ") + keys,
                        QStringLiteral("Kolay (sade) ve Pro (tam stüdyo) modları arasında geç · ") + keys, std::nullopt,
                        language_);
    return kestText(QStringLiteral("Switch between Easy, Pro, and Ultra Studio modes · ") + keys,
                    QStringLiteral("Kolay, Pro ve Ultra Stüdyo modları arasında geç · ") + keys, std::nullopt,
                    language_);
}

void KestExperienceModeSwitcher::select(KestExperienceMode mode) const {
    // Calling an empty std::function throws, so a switcher without a callback ignores the click.
    // selection_ stays as it was.
    if (onSelect_) onSelect_(mode);
}

KestSidebarToolsDisclosureHeader::KestSidebarToolsDisclosureHeader(QString title, bool isExpanded,
                                                                   std::optional<QString> badge, QColor tint,
                                                                   std::function<void()> onToggle)
    : title_(std::move(title)),
      isExpanded_(isExpanded),
      badge_(std::move(badge)),
      tint_(tint),
      onToggle_(std::move(onToggle)) {}

QString KestSidebarToolsDisclosureHeader::chevronSymbolName() const {
    return isExpanded_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
}

bool KestSidebarToolsDisclosureHeader::showsBadge() const {
    // The badge shows only while the section is collapsed, and an empty text counts as none: "3"
    // shows when collapsed and disappears when expanded.
    return !isExpanded_ && badge_ && !badge_->isEmpty();
}

// Only reports the click; isExpanded_ and with it the chevron stay as they were.
void KestSidebarToolsDisclosureHeader::toggle() const {
    if (onToggle_) onToggle_();
}
