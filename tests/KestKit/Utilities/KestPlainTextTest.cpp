// The plain text rules must give the bytes Qt's own functions gave: these are the cases where a
// straightforward C++ version would not.
#include "KestKit/Utilities/KestPlainPaths.h"
#include "KestKit/Utilities/KestPlainText.h"

#include <gtest/gtest.h>
#include <clocale>
#include <string>
#include <vector>

using namespace KestPlainText;

// C's formatting writes the decimal mark of the current locale and typically rounds exact halves
// to the even digit, giving 2 for 2.5. The expected texts need a point and 3.
TEST(KestPlainText, FixedRoundsExactHalvesAwayFromZeroInAnyLocale) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Only values that binary holds exactly are true halves: 0.25 rounds up to 0.3, but 0.15 is
    // stored slightly below and gives 0.1. A small negative keeps its sign as -0.0, while negative
    // zero itself is written without one.
    const std::vector<Case> cases = {
        {0.5, 0, "1"},
        {2.5, 0, "3"},
        {0.25, 1, "0.3"},
        {-0.25, 1, "-0.3"},
        {0.15, 1, "0.1"},
        {9.96, 1, "10.0"},
        {-9.96, 1, "-10.0"},
        {-0.04, 1, "-0.0"},
        {-0.0, 1, "0.0"},
        {41.016666, 5, "41.01667"},
        {1e22, 0, "10000000000000000000000"},
    };
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const Case& c : cases)
        EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
    // The locale belongs to the whole process, so it is set back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

TEST(KestPlainText, TextRules) {
    // Valid UTF-8 as Qt's decoder takes it; a leading byte order mark is no faithful name.
    for (const char* valid : {"", "abc", "\xC3\xA7", "\xEF\xBF\xBE", "\xF4\x8F\xBF\xBF", "a\xEF\xBB\xBF"})
        EXPECT_TRUE(isFaithfulFileName(valid)) << valid;
    // In turn: a byte UTF-8 never uses, an overlong form, a surrogate, a value past U+10FFFF, a
    // sequence cut short, and a leading byte order mark.
    for (const char* invalid : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xEF\xBB\xBFx"})
        EXPECT_FALSE(isFaithfulFileName(invalid)) << invalid;
    // The byte order mark is valid UTF-8 but invisible, so it is written out like the invalid
    // byte, while ç stays.
    EXPECT_EQ(shownBytes("a\xFF\xC3\xA7\xEF\xBB\xBF"), "a\\xFF\xC3\xA7\\xEF\\xBB\\xBF");

    // A byte that is not valid UTF-8 here is read as Latin-1, where E9 is é. The literal is split
    // because a hex escape would also swallow the c that follows.
    EXPECT_EQ(decodeStoredText("Obj\xE9"
                               "ctif"),
              "Obj\xC3\xA9"
              "ctif");
    // One byte order mark is dropped and a second stays as text. The explicit length carries the
    // string past its zero byte, where decoding must stop.
    EXPECT_EQ(decodeStoredText(std::string("\xEF\xBB\xBF\xEF\xBB\xBFx\0tail", 11)), "\xEF\xBB\xBFx");

    // QString::trimmed's white space: Unicode spaces, but not U+FEFF.
    EXPECT_EQ(trimmed("\xE3\x80\x80\xC2\x85 K\xC2\xA0\t"), "K");
    EXPECT_EQ(trimmed("\xEF\xBB\xBF"
                      "K"),
              "\xEF\xBB\xBF"
              "K");

    // U+017F, the long s, has S as its upper case. Two letters never match a single one.
    EXPECT_TRUE(upperCasesTo("\xC5\xBF", 'S'));
    EXPECT_TRUE(upperCasesTo("w", 'W'));
    EXPECT_FALSE(upperCasesTo("SS", 'S'));
    // The Kelvin sign U+212A folds to k like the plain letter, but É keeps its case.
    EXPECT_EQ(asciiLower("K\xE2\x84\xAA"
                         "DC\xC3\x89"),
              "kkdc\xC3\x89");
}

TEST(KestPlainPaths, CleanPathAsQtCleansIt) {
    // Repeated and trailing slashes go, and ".." removes the part before it. At the root there is
    // nothing to remove, so it stays: "/a/../../b" becomes "/../b".
    for (const auto& [path, cleaned] : std::vector<std::pair<const char*, const char*>>{
             {"//a//b/", "/a/b"}, {"/a/./b/..", "/a"}, {"/..", "/.."}, {"/a/../../b", "/../b"}, {"///", "/"}}) {
        EXPECT_EQ(KestPlainPaths::cleanPath(path), cleaned) << path;
    }
    // An empty path stays empty and does not turn into the current directory.
    EXPECT_EQ(KestPlainPaths::absolutePath(""), "");
    EXPECT_EQ(KestPlainPaths::suffix("/a.b/x.DNG"), "DNG");
    // Only the file name counts, so the dot in the directory a.b gives no suffix.
    EXPECT_EQ(KestPlainPaths::suffix("/a.b/x"), "");
}
