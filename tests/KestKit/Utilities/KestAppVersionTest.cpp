/*
 * Pins down how version numbers are read, ordered, bumped, checked for a permitted step and stored
 * as JSON. Text enters through KestSemVer::parsing, which answers bad input with an empty
 * optional, or through parse, which throws. The resulting numbers go to bumped and
 * validateTransition, and a refused transition comes back as a KestSemVerError that the tests
 * compare by case and by exact message. KestAppVersion holds plain strings and gives a KestSemVer
 * when its short version can be read as one. The last test changes the locale of the whole process
 * and has to put it back.
 */
#include "KestKit/Utilities/KestAppVersion.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QLocale>
#include <clocale>
#include <limits>

namespace {

// Turns the thrown error into a return value, so a caller can compare its case, texts and message
// in one expression. If nothing is thrown, the test is marked as failed and an invalidFormat error
// is returned, which matches none of the transition errors the callers expect.
KestSemVerError captureTransition(const KestSemVer& from, const KestSemVer& to, KestVersionBumpKind kind) {
    try {
        KestSemVer::validateTransition(from, to, kind);
    } catch (const KestSemVerError& error) {
        return error;
    }
    // ADD_FAILURE and not FAIL, because FAIL returns without a value and so compiles only in a
    // void function.
    ADD_FAILURE() << "transition passed: " << from.description().toStdString() << " -> "
                  << to.description().toStdString();
    return KestSemVerError::invalidFormat(QStringLiteral("not thrown"));
}

}  // namespace

TEST(KestAppVersion, CurrentIsTheCompiledInVersion) {
    const KestAppVersion version = KestAppVersion::current();
    EXPECT_EQ(version.shortVersion, QStringLiteral(LENSMERE_VERSION));
    EXPECT_EQ(version.buildNumber, QStringLiteral(LENSMERE_BUILD));
    // The macro must expand to a string literal, since it is joined to the "v" at compile time.
    EXPECT_EQ(version.tag(), QStringLiteral("v" LENSMERE_VERSION));
    EXPECT_EQ(version.detailedDisplay(), QStringLiteral("v" LENSMERE_VERSION " (" LENSMERE_BUILD ")"));
    // The compiled-in version must itself be three plain numbers, or this optional is empty.
    ASSERT_TRUE(version.semVer().has_value());
}

TEST(KestAppVersion, MissingBlankOrNonTextValuesFallBack) {
    // An invalid QVariant stands for a missing value, so the version becomes 1.0.0, the default
    // when no fallback is passed. The build text is trimmed at both ends.
    const KestAppVersion trimmedBuild = KestAppVersion::fromValues(QVariant(), QVariant(QStringLiteral("  42 \n")));
    EXPECT_EQ(trimmedBuild, (KestAppVersion{QStringLiteral("1.0.0"), QStringLiteral("42")}));

    // A text of white space counts as missing. The number 42 is not text and is not converted to
    // "42", so both values come from the fallbacks given as third and fourth arguments.
    const KestAppVersion others = KestAppVersion::fromValues(QVariant(QStringLiteral(" \t")), QVariant(42),
                                                             QStringLiteral("9.9.9"), QStringLiteral("7"));
    EXPECT_EQ(others, (KestAppVersion{QStringLiteral("9.9.9"), QStringLiteral("7")}));

    // A version that is not three plain numbers can still be shown: the display joins the strings
    // as they are and needs no parsed numbers.
    const KestAppVersion notSemVer{QStringLiteral("1.4.2-beta"), QStringLiteral("87")};
    EXPECT_FALSE(notSemVer.semVer().has_value());
    EXPECT_EQ(notSemVer.detailedDisplay(), QStringLiteral("v1.4.2-beta (87)"));
}

TEST(KestSemVer, ParsesOnlyThreePlainNumbers) {
    // One leading v or V and the outer white space are dropped, and a component may carry a sign
    // as long as its value is not negative, so "-0" passes as 0. Leading zeros vanish because the
    // description is built from the parsed numbers: 01.002.3 becomes 1.2.3.
    const std::pair<const char*, const char*> accepted[] = {
        {"v1.2.3", "1.2.3"},   {"V1.2.3", "1.2.3"}, {"+1.2.3", "1.2.3"}, {" 1.2.3\n", "1.2.3"},
        {"01.002.3", "1.2.3"}, {"1.2.+3", "1.2.3"}, {"-0.2.3", "0.2.3"},
    };
    for (const auto& [text, expected] : accepted) {
        const auto version = KestSemVer::parsing(QString::fromUtf8(text));
        ASSERT_TRUE(version.has_value()) << text;
        EXPECT_EQ(version->description(), QString::fromUtf8(expected)) << text;
    }
    // White space is refused inside the text though it is trimmed outside. 9223372036854775808 is
    // one more than a qint64 can hold, so it is refused and not wrapped or cut to the maximum. The
    // Arabic-Indic digit counts as a digit in Unicode, so a check such as QChar::isDigit would let
    // it through.
    for (const char* text :
         {"1.2", "1.2.3.4", "1..3", "1.2.3-beta", "1.2.3+build.5", "vv1.2.3", "1.-2.3", "", "v", "1.2. 3", "1.2.3 .",
          "+.1.2", "a.b.c", "9223372036854775808.0.0", "\xd9\xa1.2.3" /* Arabic-Indic digit one */}) {
        EXPECT_FALSE(KestSemVer::parsing(QString::fromUtf8(text)).has_value()) << text;
    }
    const auto largest = KestSemVer::parsing(QStringLiteral("9223372036854775807.0.0"));
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->major, std::numeric_limits<qint64>::max());
}

TEST(KestSemVer, ParseReportsTheTextExactlyAsPassed) {
    try {
        KestSemVer::parse(QStringLiteral(" abc "));
        // FAIL returns from the test and throws nothing, so the catch below cannot swallow it.
        FAIL() << "no error";
    } catch (const KestSemVerError& error) {
        EXPECT_EQ(error.errorCase(), KestSemVerError::Case::invalidFormat);
        // The spaces are still there: the error keeps the caller's text and not a trimmed copy.
        EXPECT_EQ(error.text(), QStringLiteral(" abc "));
        EXPECT_EQ(error, KestSemVerError::invalidFormat(QStringLiteral(" abc ")));
    }
    EXPECT_EQ(KestSemVerError::invalidFormat(QStringLiteral("abc")).description(),
              QStringLiteral("Invalid SemVer 2.0.0 string: 'abc' (expected MAJOR.MINOR.PATCH)."));
    // STREQ compares the characters, where EXPECT_EQ would compare two pointers.
    EXPECT_STREQ(KestSemVerError::invalidFormat(QStringLiteral("abc")).what(),
                 "Invalid SemVer 2.0.0 string: 'abc' (expected MAJOR.MINOR.PATCH).");
}

TEST(KestSemVer, ClampsNegativesAndOrdersByNumber) {
    // The constructor raises negative components to 0, so -1, 2, -3 becomes 0.2.0.
    EXPECT_EQ(KestSemVer(-1, 2, -3).description(), QStringLiteral("0.2.0"));
    // Compared as text, "1.10.0" would sort before "1.9.9"; as numbers, 10 is more than 9.
    EXPECT_GT(KestSemVer(1, 10, 0), KestSemVer(1, 9, 9));
    EXPECT_LT(KestSemVer(1, 2, 3), KestSemVer(2, 0, 0));
    // Equal versions must hash alike, or a QHash or QSet would not find them again.
    EXPECT_EQ(qHash(KestSemVer(1, 2, 3)), qHash(KestSemVer(1, 2, 3)));
}

TEST(KestSemVer, BumpsResetLowerComponentsAndHoldAtTheTop) {
    const KestSemVer base(1, 2, 3);
    // The build number is not part of the three components, so a build bump changes nothing here.
    EXPECT_EQ(base.bumped(KestVersionBumpKind::build), base);
    EXPECT_EQ(base.bumped(KestVersionBumpKind::patch), KestSemVer(1, 2, 4));
    EXPECT_EQ(base.bumped(KestVersionBumpKind::minor), KestSemVer(1, 3, 0));
    EXPECT_EQ(base.bumped(KestVersionBumpKind::major), KestSemVer(2, 0, 0));
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    // Adding 1 to the largest qint64 would be signed overflow, which is undefined, so the version
    // stays as it is. For a major bump this means that 2 and 3 are not reset to 0 either.
    EXPECT_EQ(KestSemVer(1, 2, top).bumped(KestVersionBumpKind::patch), KestSemVer(1, 2, top));
    EXPECT_EQ(KestSemVer(top, 2, 3).bumped(KestVersionBumpKind::major), KestSemVer(top, 2, 3));
}

TEST(KestSemVer, TransitionsAllowOnlySingleSteps) {
    const KestSemVer from(1, 2, 3);
    using K = KestVersionBumpKind;
    EXPECT_NO_THROW(KestSemVer::validateTransition(from, KestSemVer(1, 2, 4), K::patch));
    EXPECT_NO_THROW(KestSemVer::validateTransition(from, KestSemVer(1, 3, 0), K::minor));
    EXPECT_NO_THROW(KestSemVer::validateTransition(from, KestSemVer(2, 0, 0), K::major));
    // A build bump is accepted when both versions are the same.
    EXPECT_NO_THROW(KestSemVer::validateTransition(KestSemVer(2, 0, 0), KestSemVer(2, 0, 0), K::build));

    struct Row {
        KestSemVer to;
        K kind;
        KestSemVerError::Case expected;
    };
    // The first row shows the order of the checks: going from 1.2.3 to 1.2.2 is reported as a
    // downgrade, though the kind does not fit either. 1.2.5 is two patch steps away, so it is a
    // jump. 2.0.1 is one major step, but its patch was not reset to 0, so it counts as the wrong
    // kind, as does an unchanged version with a patch bump.
    const Row rows[] = {
        {KestSemVer(1, 2, 2), K::major, KestSemVerError::Case::downgradeNotAllowed},
        {KestSemVer(1, 2, 5), K::patch, KestSemVerError::Case::multiStepJumpBlocked},
        {KestSemVer(1, 4, 0), K::minor, KestSemVerError::Case::multiStepJumpBlocked},
        {KestSemVer(3, 0, 0), K::major, KestSemVerError::Case::multiStepJumpBlocked},
        {KestSemVer(2, 0, 1), K::major, KestSemVerError::Case::unexpectedBumpKind},
        {KestSemVer(1, 3, 0), K::patch, KestSemVerError::Case::unexpectedBumpKind},
        {KestSemVer(1, 2, 3), K::patch, KestSemVerError::Case::unexpectedBumpKind},
    };
    for (const Row& row : rows) {
        const KestSemVerError error = captureTransition(from, row.to, row.kind);
        EXPECT_EQ(error.errorCase(), row.expected) << row.to.description().toStdString();
        EXPECT_EQ(error.from(), QStringLiteral("1.2.3"));
        EXPECT_EQ(error.to(), row.to.description());
    }
    EXPECT_EQ(captureTransition(KestSemVer(2, 0, 0), KestSemVer(2, 0, 1), K::build),
              KestSemVerError::unexpectedBumpKind(K::build, QStringLiteral("2.0.0"), QStringLiteral("2.0.1")));

    EXPECT_EQ(captureTransition(from, KestSemVer(1, 2, 2), K::patch).description(),
              QStringLiteral("Version downgrade blocked: 1.2.3 -> 1.2.2."));
    EXPECT_EQ(captureTransition(from, KestSemVer(1, 2, 5), K::patch).description(),
              QStringLiteral("Multi-step version jump blocked by Kestrolyn policy: 1.2.3 -> 1.2.5. "
                             "Only +1 increments are permitted."));
    EXPECT_EQ(captureTransition(from, KestSemVer(1, 3, 0), K::patch).description(),
              QStringLiteral("Transition 1.2.3 -> 1.3.0 does not match requested 'patch' bump."));
}

TEST(KestSemVer, TransitionsBetweenExtremeDecodedVersionsDoNotOverflow) {
    KestSemVer low;
    // Set directly, because the constructor would raise the negative value to 0. The gap between
    // the two majors is 2^64 - 1, which does not fit in a qint64, so a plain subtraction would
    // overflow.
    low.major = std::numeric_limits<qint64>::min();
    const KestSemVer high(std::numeric_limits<qint64>::max(), 0, 0);
    EXPECT_EQ(captureTransition(low, high, KestVersionBumpKind::major).errorCase(),
              KestSemVerError::Case::multiStepJumpBlocked);
}

TEST(KestSemVer, CodesAsThreeIntegersWithoutClamping) {
    EXPECT_EQ(KestJSONWriter::compact(KestSemVer(1, 2, 3).toJson()), QByteArray(R"({"major":1,"minor":2,"patch":3})"));
    const auto decode = [](const char* json) {
        return KestSemVer::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
    };
    // Decoding keeps -4 where the constructor would make it 0. The patch is 2^53 + 1, the first
    // whole number a double cannot hold; read through a double it would come out as
    // 9007199254740992.
    const auto negative = decode(R"({"major":-4,"minor":0,"patch":9007199254740993})");
    ASSERT_TRUE(negative.has_value());
    EXPECT_EQ(negative->major, -4);
    EXPECT_EQ(negative->patch, 9007199254740993LL);
    EXPECT_FALSE(decode(R"({"major":1,"minor":2})").has_value());
    EXPECT_FALSE(decode(R"({"major":1,"minor":2,"patch":1.5})").has_value());
    EXPECT_FALSE(decode(R"({"major":1,"minor":"2","patch":3})").has_value());
    EXPECT_FALSE(KestSemVer::fromJson(QJsonValue(QStringLiteral("1.2.3"))).has_value());
}

TEST(KestVersionBumpKind, RawValuesAreTheCaseNames) {
    QStringList raws;
    // The order in which the cases are listed is checked too, through the collected list below.
    for (KestVersionBumpKind kind : allCases<KestVersionBumpKind>()) {
        raws.append(rawValue(kind));
        EXPECT_EQ(fromRawValue<KestVersionBumpKind>(rawValue(kind)), kind);
    }
    EXPECT_EQ(raws, (QStringList{"build", "patch", "minor", "major"}));
    EXPECT_FALSE(fromRawValue<KestVersionBumpKind>(QStringLiteral("Patch")).has_value());
}

TEST(KestSemVer, ParsingIgnoresTheUserLocale) {
    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const QLocale savedDefault;
    // A failed setlocale leaves the locale as it was, so returning here has nothing to restore.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is needed";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto version = KestSemVer::parsing(QStringLiteral("1.2.3"));
    // German groups thousands with a point, so a description that followed the locale could read
    // 1.000.2.3.
    const QString description = KestSemVer(1000, 2, 3).description();
    // Both locales are put back before the checks, so a failing check cannot leave German set for
    // later tests.
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(savedDefault);
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(*version, KestSemVer(1, 2, 3));
    EXPECT_EQ(description, QStringLiteral("1000.2.3"));
}
