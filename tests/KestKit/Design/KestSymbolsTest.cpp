/*
 * Looks at the symbol lookup from three sides. Names the views produce must resolve to a code
 * point, each entry of the table must exist in the installed icon font, and names outside the
 * table must give neither a code point nor a glyph. The font test stops early when the font file
 * cannot be loaded.
 */
#include "KestKit/Design/KestExperienceMode.h"
#include "KestKit/Design/KestGlassComponents.h"
#include "KestKit/Design/KestSymbols.h"

#include <gtest/gtest.h>
#include <QFont>
#include <QRawFont>

// Every symbol name the design views ask for; a view that adds a name adds it here too.
TEST(KestSymbolsTest, EveryNameTheViewsUseHasAGlyph) {
    QStringList used{QStringLiteral("chevron.down"), QStringLiteral("chevron.right"),
                     KestToastBanner(QString(), true).iconSymbolName(),
                     KestToastBanner(QString(), false).iconSymbolName()};
    for (KestExperienceMode mode : KestExperienceModeAllCases())
        used.append(symbolName(mode));
    for (const QString& name : used)
        EXPECT_TRUE(kestSymbolCodePoint(name).has_value()) << name.toStdString();
}

TEST(KestSymbolsTest, EveryGlyphOfTheTableIsInTheIconFont) {
    const QRawFont font(kestSymbolFontPath(), 24);
    ASSERT_TRUE(font.isValid()) << "the icon font is not installed";
    // QRawFont reads this one font file and does no fallback, so another installed font cannot
    // hide a missing glyph.
    for (const auto& [name, codePoint] : kestSymbolTable())
        EXPECT_TRUE(font.supportsCharacter(uint(codePoint))) << name.toStdString();
    EXPECT_EQ(kestSymbolFontFamily(), QLatin1String("Material Icons"));
}

TEST(KestSymbolsTest, UnknownNamesGiveNoGlyph) {
    for (const QString& name :
         {QString(), QStringLiteral("checkmark.circle"), QStringLiteral("CHEVRON.DOWN"), QString(10000, QChar(u'x'))}) {
        // Matching is exact: the upper-case spelling fails although chevron.down resolves, and so
        // does checkmark.circle, the mere beginning of a known name.
        EXPECT_EQ(kestSymbolCodePoint(name), std::nullopt);
        EXPECT_TRUE(kestSymbolGlyph(name).isEmpty());
    }
    EXPECT_EQ(kestSymbolGlyph(u"checkmark.circle.fill"), QString(QChar(0xe86c)));
}
