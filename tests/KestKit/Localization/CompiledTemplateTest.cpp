/*
 * Checks how texts are translated through patterns with numbered placeholders, and how a catalogue
 * finds the right one. A template is compiled from a source and a target; applying it cuts the
 * input at the source's literal parts and puts the values found into the target. The catalogue
 * tries the key first, then the whole text, and last the patterns, which it finds through the
 * first or last characters of their literals. Lengths count characters as a reader sees them, not
 * UTF-16 units.
 */
#include "KestKit/Localization/CompiledTemplate.h"
#include "KestKit/Localization/LoadedLanguageCatalog.h"

#include <gtest/gtest.h>

namespace {

// A source that does not compile gives a marker text. An empty result therefore means just one
// thing: the pattern was usable, but the text did not match it.
std::optional<QString> fill(const char* source, const char* target, const QString& text) {
    const auto compiled = CompiledTemplate::compile(QString::fromUtf8(source), QString::fromUtf8(target));
    if (!compiled) return QStringLiteral("<no pattern>");
    return compiled->apply(text);
}

}  // namespace

TEST(CompiledTemplate, FindsValuesByTheShortestMatchAndFillsThem) {
    struct Row {
        const char* source;
        const char* target;
        QString text;
        std::optional<QString> expected;
    };
    // In "Page 3 of 10 of 20" the first value ends at the first " of ", giving 3, and the last one
    // takes the rest, "10 of 20". Each value needs at least one character, so "Page  of 10" does
    // not match. The target may repeat, drop or reorder the values.
    const std::vector<Row> rows{
        {"Page {0} of {1}", "Seite {0} von {1}", QStringLiteral("Page 3 of 10"), QStringLiteral("Seite 3 von 10")},
        {"Page {0} of {1}", "Seite {0} von {1}", QStringLiteral("Page  of 10"), std::nullopt},
        {"Page {0} of {1}", "Seite {0} von {1}", QStringLiteral("Page 3 of 10 of 20"),
         QStringLiteral("Seite 3 von 10 of 20")},
        {"Page {0} of {1}", "Seite {0} von {1}", QStringLiteral("Page 3 of "), std::nullopt},
        {"Page {0} of {1}", "Seite {0} von {1}", QStringLiteral("Chapter 3 of 10"), std::nullopt},
        {"{0} files", "{0} Dateien", QStringLiteral("12 files"), QStringLiteral("12 Dateien")},
        {"{0} files", "{0} Dateien", QStringLiteral(" files"), std::nullopt},
        {"Item {0}", "{0} ({0})", QStringLiteral("Item 5"), QStringLiteral("5 (5)")},
        {"Item {0}", "Artikel", QStringLiteral("Item 5"), QStringLiteral("Artikel")},
        {"{0} of {1} done", "{1} / {0}", QStringLiteral("3 of 7 done"), QStringLiteral("7 / 3")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fill(row.source, row.target, row.text), row.expected)
            << row.source << " / " << row.text.toStdString();
    }
}

TEST(CompiledTemplate, FillsInOnePassSoValuesAreNeverScannedAgain) {
    // The first value holds the second placeholder's token: it must appear as typed.
    EXPECT_EQ(fill("Rename {0} to {1}", "{0} → {1}", QStringLiteral("Rename {1} to x")), QStringLiteral("{1} → x"));
    // The value equals the very token it replaces; a fill that scanned its own output would find
    // it again.
    EXPECT_EQ(fill("Tag {0}", "Etikett {0}", QStringLiteral("Tag {0}")), QStringLiteral("Etikett {0}"));
    // Tokens the pattern does not have, and non-canonical ones, stay literal.
    EXPECT_EQ(fill("Tag {0}", "{01} {2} {{0}} {", QStringLiteral("Tag a")), QStringLiteral("{01} {2} {a} {"));
}

TEST(CompiledTemplate, RejectsUnusablePatterns) {
    EXPECT_FALSE(CompiledTemplate::compile(QStringLiteral("{0}"), QStringLiteral("x")));
    EXPECT_FALSE(CompiledTemplate::compile(QStringLiteral("No placeholder"), QStringLiteral("x")));
    // One literal character is too little. Two are enough, as "Pa{0}" shows in the catalogue test.
    EXPECT_FALSE(CompiledTemplate::compile(QStringLiteral("{0}a"), QStringLiteral("x")));  // weight 1
    const auto later = CompiledTemplate::compile(QStringLiteral("{1} and {0}"), QStringLiteral("x"));
    ASSERT_TRUE(later);
    // Placeholders count up from {0}, so a {1} that comes first is ordinary text and only {0} is
    // left.
    EXPECT_EQ(later->placeholderCount(), 1);
    EXPECT_EQ(later->sourceLiterals(), (QList<QString>{QStringLiteral("{1} and "), QString()}));
    // "{1} and " is eight characters long: three for the token, three for the word and two spaces.
    EXPECT_EQ(later->literalWeight(), 8);
    // Adjacent placeholders can never match.
    EXPECT_EQ(fill("Go {0}{1} now", "x", QStringLiteral("Go ab now")), std::nullopt);
}

TEST(CompiledTemplate, CountsAndCutsUserPerceivedCharacters) {
    const QString decomposedE = QStringLiteral("e\u0301");  // e + combining acute: one character
    EXPECT_EQ(CompiledTemplate::characterCount(decomposedE + QStringLiteral("te")), 3);
    // The hand and its skin tone are one character, though they take four UTF-16 units; with the
    // two letters that makes three.
    EXPECT_EQ(CompiledTemplate::characterCount(QStringLiteral("👍🏽ok")), 3);
    // A literal never splits a letter from its accent.
    EXPECT_EQ(fill("Cafe{0}", "[{0}]", QStringLiteral("Caf") + decomposedE + QStringLiteral("s")), std::nullopt);
    EXPECT_EQ(fill("Cafe{0}", "[{0}]", QStringLiteral("Cafes")), QStringLiteral("[s]"));
    // The first " e" is followed by an accent belonging to that letter, so the search goes on to
    // the next one. The values are then "a é" and "x".
    EXPECT_EQ(fill("{0} e{1}", "{0}|{1}", QStringLiteral("a e\u0301 ex")), QStringLiteral("a e\u0301|x"));
    // Weight counts characters: "😀😀" is two.
    EXPECT_EQ(fill("😀😀{0}", "<{0}>", QStringLiteral("😀😀z")), QStringLiteral("<z>"));
}

TEST(LoadedLanguageCatalog, LooksUpKeysThenTextsThenPatterns) {
    const LoadedLanguageCatalog catalog({{QStringLiteral("save.button"), QStringLiteral("Sichern")},
                                         {QStringLiteral("Save"), QStringLiteral("Speichern")},
                                         {QStringLiteral("Empty"), QString()},
                                         {QStringLiteral("OK"), QStringLiteral("Gut")}},
                                        {{QStringLiteral("Page {0} of {1}"), QStringLiteral("Seite {0} von {1}")},
                                         {QStringLiteral("{0} files"), QStringLiteral("{0} Dateien")},
                                         {QStringLiteral("{0}: {1}"), QStringLiteral("never used")},
                                         {QStringLiteral("Pa{0}"), QStringLiteral("short {0}")},
                                         {QStringLiteral("Dropped {0}"), QString()}});
    // Both the key and the text have an entry, and the key wins.
    EXPECT_EQ(catalog.lookup(QStringLiteral("save.button"), QStringLiteral("Save")), QStringLiteral("Sichern"));
    EXPECT_EQ(catalog.lookup(QStringLiteral("missing.key"), QStringLiteral("Save")), QStringLiteral("Speichern"));
    // An entry with an empty translation counts as missing, so the caller gets no blank text.
    EXPECT_EQ(catalog.lookup(std::nullopt, QStringLiteral("Empty")), std::nullopt);
    // The whole text is looked up whatever its length; only the patterns ask for more than two
    // characters.
    EXPECT_EQ(catalog.lookup(std::nullopt, QStringLiteral("OK")), QStringLiteral("Gut"));
    EXPECT_EQ(catalog.lookup(std::nullopt, QStringLiteral("Page 3 of 10")), QStringLiteral("Seite 3 von 10"));
    // The 2-character bucket serves when the 3-character one holds nothing for the text.
    EXPECT_EQ(catalog.lookup(std::nullopt, QStringLiteral("Pal")), QStringLiteral("short l"));
    // This pattern begins with a placeholder, so it is found by its ending.
    EXPECT_EQ(catalog.lookup(std::nullopt, QStringLiteral("12 files")), QStringLiteral("12 Dateien"));
    // "{0}: {1}" begins and ends with a placeholder, which leaves neither a prefix nor a suffix to
    // find it by.
    EXPECT_EQ(catalog.lookup(std::nullopt, QStringLiteral("a: b")), std::nullopt);
    EXPECT_EQ(catalog.lookup(std::nullopt, QStringLiteral("Dropped 1")), std::nullopt);
    // "Page {0} of {1}" is filed under its first three characters, "Pag". "Pa{0}" has only two and
    // goes under "Pa". Neither is filed twice, so each bucket holds one pattern.
    EXPECT_EQ(catalog.byPrefix().value(QStringLiteral("Pag")).size(), 1);
    EXPECT_EQ(catalog.byPrefix().value(QStringLiteral("Pa")).size(), 1);
    EXPECT_EQ(catalog.bySuffix().value(QStringLiteral("les")).size(), 1);
}

TEST(LoadedLanguageCatalog, TwoCharacterTextsNeverReachThePatterns) {
    const LoadedLanguageCatalog catalog(
        {}, {{QStringLiteral("G{0}"), QStringLiteral("never")}, {QStringLiteral("Go{0}"), QStringLiteral("x{0}")}});
    // The shortest usable literal has two characters and a value needs at least one, so no pattern
    // can match fewer than three. Skipping the patterns for shorter texts loses nothing.
    EXPECT_EQ(catalog.lookup(std::nullopt, QStringLiteral("Go")), std::nullopt);
    // Three characters are the least that can match: the value is x, and the target "x{0}" makes
    // it "xx".
    EXPECT_EQ(catalog.lookup(std::nullopt, QStringLiteral("Gox")), QStringLiteral("xx"));
    EXPECT_TRUE(LoadedLanguageCatalog::empty().isEmpty());
}
