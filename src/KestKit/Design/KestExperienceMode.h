#pragma once
// Levels of detail a suite application can offer (Easy, Pro, Ultra), with the rules of the
// segmented switcher that picks one and of the clickable header of a collapsible sidebar group.
// The views only bind to what these rules compute; the host owns the selection and the expansion
// and is told of clicks through the callbacks.
//
// Contract: plain values; everything is safe from any thread except the callbacks, which run
// where the caller invokes `select`/`toggle` (the main thread in views). Texts go through
// `kestText`.
#include "KestKit/Localization/KestLanguage.h"

#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QColor>
#include <QJsonValue>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

enum class KestExperienceMode : quint8 { easy, pro, ultra };

template <>
struct KestRawValues<KestExperienceMode> {
    static constexpr std::array<std::pair<KestExperienceMode, std::string_view>, 3> table{{
        {KestExperienceMode::easy, "easy"},
        {KestExperienceMode::pro, "pro"},
        {KestExperienceMode::ultra, "ultra"},
    }};
};
KEST_CHECK_RAW_VALUES(KestExperienceMode);

QString rawValue(KestExperienceMode mode);
// Exactly "easy", "pro" or "ultra"; none for anything else ("Ultra" included).
std::optional<KestExperienceMode> KestExperienceModeFromRawValue(const QString& raw);
QJsonValue toJson(KestExperienceMode mode);
std::optional<KestExperienceMode> KestExperienceModeFromJson(const QJsonValue& value);
const QList<KestExperienceMode>& KestExperienceModeAllCases();
const QList<KestExperienceMode>& KestExperienceModeTwoTier();    // easy, pro
const QList<KestExperienceMode>& KestExperienceModeThreeTier();  // easy, pro, ultra

QString titleEN(KestExperienceMode mode);
QString titleTR(KestExperienceMode mode);
QString symbolName(KestExperienceMode mode);
QString title(KestExperienceMode mode, KestLanguage language);
inline bool isEasy(KestExperienceMode mode) {
    return mode == KestExperienceMode::easy;
}
inline bool isAtLeastPro(KestExperienceMode mode) {
    return mode != KestExperienceMode::easy;
}
inline bool isUltra(KestExperienceMode mode) {
    return mode == KestExperienceMode::ultra;
}

// The mode after `mode` in `modes`, wrapping; the first mode when `mode` is not listed. An empty
// list counts as easy, pro.
KestExperienceMode next(KestExperienceMode mode, const QList<KestExperienceMode>& modes);
// `mode` when listed; ultra falls back to pro when pro is listed; otherwise the first mode, or easy.
KestExperienceMode clamped(KestExperienceMode mode, const QList<KestExperienceMode>& modes);

// The key combination the switcher's help text names. The switcher binds no key itself.
QKeySequence kestExperienceModeShortcut();

// One segment of the switcher as the view draws it.
struct KestExperienceModeSegment {
    KestExperienceMode mode = KestExperienceMode::easy;
    QString title;
    QString symbolName;
    bool isSelected = false;
    QColor segmentColor;     // Ultra's own orange, otherwise the accent
    QColor fill;             // the segment colour at 0.38 when selected, transparent otherwise
    QColor foreground;       // white when selected, the secondary text token otherwise
    bool titleBold = false;  // bold when selected, medium otherwise
};

class KestExperienceModeSwitcher {
public:
    static constexpr double rowSpacing = 3;
    static constexpr double rowPadding = 3;
    static constexpr double cornerRadius = 9;
    static constexpr double backgroundOpacity = 0.07;
    static constexpr double segmentCornerRadius = 7;
    static constexpr double segmentVerticalPadding = 6;
    static constexpr double selectedFillOpacity = 0.38;
    static constexpr double titleMinimumScale = 0.85;
    static constexpr double animationSeconds = 0.18;
    static constexpr quint32 ultraHex = 0xFF7A45;

    // An empty `modes` list is replaced by easy, pro.
    KestExperienceModeSwitcher(KestExperienceMode selection, QList<KestExperienceMode> modes, QColor accent,
                               KestLanguage language, std::function<void(KestExperienceMode)> onSelect);

    const QList<KestExperienceMode>& modes() const { return modes_; }
    KestExperienceMode selection() const { return selection_; }
    bool isCompact() const { return modes_.size() > 2; }
    double labelSpacing() const { return isCompact() ? 3.5 : 5; }
    double symbolPixelSize() const { return isCompact() ? 9.5 : 10; }  // semibold
    double titlePixelSize() const { return isCompact() ? 10.5 : 11.5; }
    QList<KestExperienceModeSegment> segments() const;
    // The tooltip, with the shortcut written as the desktop writes it ("Ctrl+Shift+E").
    QString helpText() const;
    // A click on a segment: tells the host, which passes the new selection back in.
    void select(KestExperienceMode mode) const;

private:
    KestExperienceMode selection_;
    QList<KestExperienceMode> modes_;
    QColor accent_;
    KestLanguage language_;
    std::function<void(KestExperienceMode)> onSelect_;
};

class KestSidebarToolsDisclosureHeader {
public:
    static constexpr double spacing = 6;
    static constexpr double horizontalPadding = 10;
    static constexpr double verticalPadding = 4;
    static constexpr double chevronPixelSize = 9;  // bold
    static constexpr double chevronFrameWidth = 12;
    static constexpr double titlePixelSize = 9.5;  // monospaced, bold
    static constexpr double badgeHorizontalPadding = 5.5;
    static constexpr double badgeVerticalPadding = 1.5;
    static constexpr double badgeFillOpacity = 0.07;
    static constexpr double animationSeconds = 0.16;

    KestSidebarToolsDisclosureHeader(QString title, bool isExpanded, std::optional<QString> badge, QColor tint,
                                     std::function<void()> onToggle);

    const QString& title() const { return title_; }
    bool isExpanded() const { return isExpanded_; }
    const QColor& tint() const { return tint_; }
    QString chevronSymbolName() const;  // "chevron.down" expanded, "chevron.right" collapsed
    // Only while collapsed, and only for a badge with text.
    bool showsBadge() const;
    QString badgeText() const { return showsBadge() ? *badge_ : QString(); }
    void toggle() const;

private:
    QString title_;
    bool isExpanded_;
    std::optional<QString> badge_;
    QColor tint_;
    std::function<void()> onToggle_;
};
