/*
 * Checks the arithmetic on lists of modes, the decoding of stored mode names, and the values that
 * the mode switcher and the disclosure header compute for display. It needs no window: each object
 * is built from plain values and a callback, asked for its texts, colours and symbols, then
 * triggered directly. The expected wording and colours are written out as literals, so a change to
 * either has to be made here as well.
 */
#include "KestKit/Design/KestExperienceMode.h"
#include "KestKit/Design/KestTheme.h"

#include <gtest/gtest.h>

using M = KestExperienceMode;

TEST(KestExperienceModeTest, NextWrapsAndClampedFallsBack) {
    const QList<M> two{M::easy, M::pro};
    const QList<M> three{M::easy, M::pro, M::ultra};
    struct Case {
        M mode;
        QList<M> modes;
        M next;
        M clamped;
    };
    // Each row gives the mode, the list, then the expected next and clamped values. Ultra is
    // missing from easy and pro, so next starts again at easy while clamped gives pro. In the last
    // row pro is found at position 0, so next is easy; counting from its last position would wrap
    // round to pro.
    const Case cases[] = {
        {M::easy, two, M::pro, M::easy},
        {M::pro, two, M::easy, M::pro},
        {M::ultra, two, M::easy, M::pro},
        {M::easy, {}, M::pro, M::easy},
        {M::pro, {}, M::easy, M::easy},  // clamping an empty list is easy; next uses two tiers
        {M::ultra, three, M::easy, M::ultra},
        {M::ultra, {M::easy}, M::easy, M::easy},
        {M::easy, {M::pro, M::ultra}, M::pro, M::pro},
        {M::pro, {M::pro, M::easy, M::pro}, M::easy, M::pro},  // the first position counts
    };
    for (const Case& c : cases) {
        // Names the failing row, for example "ultra in 2", since the rows share the same two
        // checks.
        SCOPED_TRACE(rawValue(c.mode).toStdString() + " in " + std::to_string(c.modes.size()));
        EXPECT_EQ(next(c.mode, c.modes), c.next);
        EXPECT_EQ(clamped(c.mode, c.modes), c.clamped);
    }
}

TEST(KestExperienceModeTest, DecodingIsStrict) {
    EXPECT_EQ(KestExperienceModeFromRawValue(QStringLiteral("ultra")), M::ultra);
    // Case, surrounding spaces and a trailing line break all count, so nothing is trimmed or
    // folded before the comparison.
    for (const char* bad : {"Ultra", "PRO", " easy", "", "easy\n"})
        EXPECT_EQ(KestExperienceModeFromRawValue(QString::fromLatin1(bad)), std::nullopt) << bad;
    // A JSON number is refused even though it could be read as a position in the list.
    EXPECT_EQ(KestExperienceModeFromJson(QJsonValue(1)), std::nullopt);
    EXPECT_EQ(KestExperienceModeFromJson(toJson(M::pro)), M::pro);
    EXPECT_EQ(title(M::easy, KestLanguage::tr), QStringLiteral("Kolay"));
    EXPECT_TRUE(isAtLeastPro(M::ultra) && !isAtLeastPro(M::easy) && isUltra(M::ultra) && isEasy(M::easy));
}

TEST(KestExperienceModeTest, SwitcherWithNoModesOffersEasyAndPro) {
    const QColor accent = accentColor(KestProductPalette::deepIndigo);
    // The empty list is replaced by the two-tier one. The callback is empty too, which is fine
    // here because nothing is selected.
    const KestExperienceModeSwitcher switcher(M::pro, {}, accent, KestLanguage::en, {});
    EXPECT_EQ(switcher.modes(), KestExperienceModeTwoTier());
    EXPECT_FALSE(switcher.isCompact());
    // Exact comparison works because 11.5 has an exact binary form; the same goes for 3.5 below.
    EXPECT_EQ(switcher.titlePixelSize(), 11.5);
    EXPECT_EQ(switcher.helpText(),
              QStringLiteral("Switch between Easy (clean) and Pro (full studio) modes · Ctrl+Shift+E"));
    const KestExperienceModeSwitcher turkish(M::pro, {}, accent, KestLanguage::tr, {});
    EXPECT_EQ(turkish.helpText(),
              QStringLiteral("Kolay (sade) ve Pro (tam stüdyo) modları arasında geç · Ctrl+Shift+E"));
}

TEST(KestExperienceModeTest, ThreeModeSwitcherIsCompactWithAnOrangeUltra) {
    const QColor accent = accentColor(KestProductPalette::deepCyan);
    // Declared before the switcher, whose callback holds a reference to it.
    QList<M> picked;
    const KestExperienceModeSwitcher switcher(M::ultra, KestExperienceModeThreeTier(), accent, KestLanguage::en,
                                              [&](M mode) { picked.append(mode); });
    EXPECT_TRUE(switcher.isCompact());
    EXPECT_EQ(switcher.labelSpacing(), 3.5);
    EXPECT_EQ(switcher.helpText(), QStringLiteral("Switch between Easy, Pro, and Ultra Studio modes · Ctrl+Shift+E"));

    const QList<KestExperienceModeSegment> segments = switcher.segments();
    // Stops on a wrong count, since the segments are then taken by index. They follow the order of
    // the list, so ultra is at 2 and easy at 0.
    ASSERT_EQ(segments.size(), 3);
    const KestExperienceModeSegment& ultra = segments[2];
    EXPECT_TRUE(ultra.isSelected && ultra.titleBold);
    // Ultra keeps its own orange whatever accent is passed in; the easy segment below takes the
    // accent.
    EXPECT_EQ(ultra.segmentColor.rgb(), QColor(0xFF, 0x7A, 0x45).rgb());
    EXPECT_NEAR(ultra.fill.alphaF(), 0.38, 1e-3);
    EXPECT_EQ(ultra.foreground, QColor(Qt::white));
    EXPECT_EQ(ultra.symbolName, QLatin1String("flame.fill"));

    const KestExperienceModeSegment& easy = segments[0];
    EXPECT_FALSE(easy.isSelected || easy.titleBold);
    EXPECT_EQ(easy.segmentColor, accent);
    EXPECT_EQ(easy.fill.alpha(), 0);
    EXPECT_EQ(easy.foreground, KestGlassTokens::textSecondary());

    switcher.select(M::easy);
    EXPECT_EQ(picked, QList<M>{M::easy});
}

TEST(KestExperienceModeTest, DisclosureHeaderShowsTheBadgeOnlyWhileCollapsed) {
    struct Case {
        bool expanded;
        std::optional<QString> badge;
        bool shows;
        const char* chevron;
    };
    const Case cases[] = {
        {false, QStringLiteral("3"), true, "chevron.right"},
        {true, QStringLiteral("3"), false, "chevron.down"},
        {false, QString(), false, "chevron.right"},
        {false, std::nullopt, false, "chevron.right"},
    };
    for (const Case& c : cases) {
        int toggles = 0;
        const KestSidebarToolsDisclosureHeader header(QStringLiteral("TOOLS"), c.expanded, c.badge, Qt::cyan,
                                                      [&] { ++toggles; });
        // The badge needs three things at once: a collapsed header, a badge that is present, and
        // text in it. An empty string counts as no badge.
        EXPECT_EQ(header.showsBadge(), c.shows);
        // The condition also guards the dereference: rows that expect a badge hold a value, and
        // the row with nullopt never reaches it.
        EXPECT_EQ(header.badgeText(), c.shows ? *c.badge : QString());
        EXPECT_EQ(header.chevronSymbolName(), QLatin1String(c.chevron));
        header.toggle();
        EXPECT_EQ(toggles, 1);
    }
}
