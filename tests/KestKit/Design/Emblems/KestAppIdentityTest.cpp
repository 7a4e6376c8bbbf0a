/*
 * Pins how a program's name becomes an app identity. Three ways in differ in strictness:
 * fromRawValue takes only the exact raw value and returns an empty optional otherwise, fromJson is
 * as exact but throws, and resolve folds spelling and knows aliases. A lookup for the running
 * program feeds its names to the lenient way one after another and keeps the first that matches.
 * The order of the members is part of the contract too, because drawing code depends on their
 * indexes.
 */
#include "KestKit/Design/Emblems/KestAppIdentity.h"

#include "KestKit/Utilities/KestError.h"

#include <gtest/gtest.h>
#include <QSet>

namespace {

using A = KestAppIdentity;

std::optional<A> resolved(const QString& name) {
    return A::resolve(name);
}

// Inserting or moving a member shifts the indexes after it, so these rows fail before a wrong
// emblem is drawn. They cover selected positions; the loop over all members checks the raw values.
TEST(KestAppIdentityTest, OrderAndRawValuesDriveDispatch) {
    // The renderer's index ranges hang on these boundaries.
    const struct {
        int index;
        A::Case member;
        const char* raw;
    } rows[] = {
        {0, A::kestWorkbench, "kestworkbench"},  {34, A::kestTray, "kesttray"},
        {35, A::lensmere, "lensmere"},           {38, A::kestAtelier, "kestatelier"},
        {51, A::kestBroadcast, "kestbroadcast"}, {52, A::kestPurge, "kestpurge"},
        {59, A::pilotSurfer, "pilotsurfer"},     {87, A::kestTunerTV, "kesttunertv"},
        {90, A::kestInspector, "kestinspector"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(A::allCases()[row.index], row.member);
        EXPECT_EQ(A(row.member).rawValue(), QString::fromLatin1(row.raw));
        EXPECT_EQ(A(row.member).id(), A(row.member).rawValue());
    }
    // The set drops duplicates, so its size equals caseCount only if no two members share a raw
    // value.
    QSet<QString> raws;
    for (const A member : A::allCases()) {
        raws.insert(member.rawValue());
        EXPECT_EQ(member.rawValue(), member.rawValue().toLower());
        EXPECT_EQ(A::fromRawValue(member.rawValue()), member);
    }
    EXPECT_EQ(raws.size(), A::caseCount);
    // The two names stand for one value. The older spelling therefore has no raw value of its own
    // and is reachable by text only through resolve.
    EXPECT_EQ(A::kestVoyager, A::pilotSurfer);
}

TEST(KestAppIdentityTest, FromRawValueIsExact) {
    EXPECT_EQ(A::fromRawValue(u"lensmere"), A(A::lensmere));
    // Case, surrounding spaces and the alias kestvoyager are all refused here, although resolve
    // accepts such variations.
    for (const char16_t* text : {u"Lensmere", u"LENSMERE", u" lensmere", u"lensmere ", u"kestvoyager", u""})
        EXPECT_FALSE(A::fromRawValue(text).has_value()) << QString::fromUtf16(text).toStdString();
}

// Only the last non-empty part between dots counts: "com.kestrolyn.lensmere" gives lensmere, while
// "lensmere.app" gives app, which matches nothing. Spaces, hyphens and underscores are then
// dropped and case is folded, so "Kest Work_bench" becomes kestworkbench before the lookup.
TEST(KestAppIdentityTest, ResolveFoldsNamesAndAliases) {
    const struct {
        QString name;
        std::optional<A::Case> expected;
    } rows[] = {
        {"com.kestrolyn.lensmere", A::lensmere},
        {"Lensmere", A::lensmere},
        {"LENSMERE", A::lensmere},
        {"Lens-mere", A::lensmere},
        {"lensmere.", A::lensmere},
        {"lensmere.app", std::nullopt},
        {"Kest Work_bench", A::kestWorkbench},
        {"kest_tuner_tv", A::kestTunerTV},
        {"KestVoyager", A::pilotSurfer},
        {"com.kestrolyn.kestvoyager", A::pilotSurfer},
        {"ClipShuttle", A::clipRelay},
        {"TagGlanceAndScrub", A::tagScrubber},
        {"TagGlanceScrub", A::tagScrubber},
        {"KestMemo", A::kestMemoPro},
        {"KestMemoPro", A::kestMemoPro},
        {"", std::nullopt},
        {".", std::nullopt},
        {"...", std::nullopt},
        // Symbols drop out by code point, astral ones included; other scripts stay and match nothing.
        {QString::fromUtf8("lens\xF0\x9F\x98\x80mere"), A::lensmere},
        {QString::fromUtf8("lensm\xC3\xA8re"), std::nullopt},
        {QString::fromUtf8("\xE3\x83\xac\xE3\x83\xb3\xE3\x82\xba lensmere \xD0\x9B"), std::nullopt},
    };
    for (const auto& row : rows) {
        const auto member = resolved(row.name);
        // Presence is asserted first because the comparison below dereferences both optionals.
        ASSERT_EQ(member.has_value(), row.expected.has_value()) << row.name.toStdString();
        if (member) {
            EXPECT_EQ(*member, *row.expected) << row.name.toStdString();
        }
    }
}

TEST(KestAppIdentityTest, ResolveSurvivesLongAndOddInput) {
    // Length alone must not cause a failure: a long unknown name, or one made only of dots, simply
    // gives no match.
    EXPECT_FALSE(resolved(QString(10 * 1024, u'x')).has_value());
    EXPECT_FALSE(resolved(QString(10 * 1024, u'.')).has_value());
    // A lone surrogate and a name made only of marks must not trip the code-point walk.
    EXPECT_FALSE(resolved(QString(QChar(0xD800)) + QStringLiteral("lens")).has_value());
    EXPECT_FALSE(resolved(QString(64, QChar(0x0301))).has_value());
    // Thousands of empty parts ahead of the name must be skipped without hiding the last one.
    EXPECT_EQ(resolved(QString(5000, u'.') + QStringLiteral("Lensmere")), A(A::lensmere));
}

TEST(KestAppIdentityTest, CurrentFollowsTheFallbackChain) {
    // Each source that should lose names a different app or none at all, so the result shows which
    // one was used. The identifier here resolves to nothing, which hands the choice to the display
    // name.
    A::AppInfo info{"org.example.unrelated", QString("Kest Tuner"), QString("lensmere"), "lensmere"};
    EXPECT_EQ(A::current(info), A(A::kestTuner));  // the display name wins over what follows

    info.displayName.reset();
    EXPECT_EQ(A::current(info), A(A::lensmere));  // then the application name

    info = {"org.example.unrelated", std::nullopt, std::nullopt, "kest-seek"};
    EXPECT_EQ(A::current(info), A(A::kestSeek));  // last, the process name

    info = {"com.kestrolyn.KestGrid", QString("Lensmere"), std::nullopt, ""};
    EXPECT_EQ(A::current(info), A(A::kestGrid));  // the desktop file name comes first

    // A source that is present but unknown does not end the search, and when all four fail there
    // is no default identity.
    info = {"org.example.unrelated", QString("Other"), QString("Other"), "other"};
    EXPECT_FALSE(A::current(info).has_value());
}

TEST(KestAppIdentityTest, RunningProgramWithoutDesktopNameIsLensmere) {
    // The test program sets no desktop file name, so the identifier the build compiled in stands in.
    EXPECT_EQ(A::AppInfo::running().bundleIdentifier, QStringLiteral("com.kestrolyn.lensmere"));
    // The identifier is tried first and matches by its last part, so the name of the test
    // executable has no influence.
    EXPECT_EQ(A::current(), A(A::lensmere));
}

TEST(KestAppIdentityTest, JsonIsTheRawValueAndRejectsEverythingElse) {
    EXPECT_EQ(A(A::kestTunerTV).toJson(), QJsonValue("kesttunertv"));
    EXPECT_EQ(A::fromJson(QJsonValue("pilotsurfer")), A::pilotSurfer);
    // The first two are names resolve would accept, and 35 is the position of lensmere in
    // allCases; stored data may use neither form. Null throws as well instead of standing for no
    // identity.
    for (const QJsonValue& bad : {QJsonValue("kestvoyager"), QJsonValue("Lensmere"), QJsonValue(35), QJsonValue()})
        EXPECT_THROW(A::fromJson(bad), KestError);
}

}  // namespace
