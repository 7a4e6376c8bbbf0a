/*
 * Verifies the path from a latitude and longitude to a map: the validity check, the address and
 * page text, the browser link, and the state that decides when to reload and when to hide the
 * loading overlay. Coordinates are written in two ways, a key with five decimals for detecting
 * movement and a shortest exact form for addresses, and the tests keep the two apart. Number
 * formatting is checked under a comma locale too. The last test is a sequence in which each step
 * relies on the state left by the one before.
 */
#include "LensmereApp/Presenters/Inspector/LocationMap.h"

#include <gtest/gtest.h>
#include <QUrlQuery>

#include <clocale>
#include <cmath>
#include <limits>

using namespace LocationMap;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the parameter table: a position with the two texts expected for it. The key is
// rounded to five decimals, the pair keeps full precision.
struct PositionCase {
    double latitude;
    double longitude;
    const char* key;
    const char* pair;  // the q value of both the embed address and the link
};

class LocationMapPositions : public testing::TestWithParam<PositionCase> {};

TEST_P(LocationMapPositions, KeyEmbedAddressAndLinkWriteTheCoordinates) {
    const auto& c = GetParam();
    EXPECT_EQ(coordinateKey(c.latitude, c.longitude), QString::fromLatin1(c.key));
    EXPECT_EQ(embedAddress(c.latitude, c.longitude),
              QStringLiteral("https://maps.google.com/maps?q=%1&z=15&output=embed").arg(QLatin1String(c.pair)));
    const QUrl link = mapsLink(c.latitude, c.longitude);
    EXPECT_TRUE(link.isValid());
    EXPECT_EQ(link.toString(QUrl::RemoveQuery), QStringLiteral("https://www.google.com/maps"));
    // Compared after decoding, so the check holds whether or not the comma is percent-encoded in
    // the link.
    EXPECT_EQ(QUrlQuery(link).toString(QUrl::FullyDecoded), QStringLiteral("q=%1").arg(QLatin1String(c.pair)));
}

// Whole numbers keep one decimal in the pair, so 41 is written 41.0. In the key a tiny negative
// value keeps its sign, so -0.000004 becomes -0.00000.
INSTANTIATE_TEST_SUITE_P(
    Table, LocationMapPositions,
    testing::Values(PositionCase{41.0082, 28.9784, "41.00820,28.97840", "41.0082,28.9784"},
                    PositionCase{-33.8688, 151.2093, "-33.86880,151.20930", "-33.8688,151.2093"},
                    PositionCase{41.0, 29.0, "41.00000,29.00000", "41.0,29.0"},
                    PositionCase{90.0, -180.0, "90.00000,-180.00000", "90.0,-180.0"},
                    // Close to zero: still a plain decimal, never an exponent the service might misread.
                    PositionCase{0.0000001, -0.000004, "0.00000,-0.00000", "0.0000001,-0.000004"},
                    // Shortest round trip, not a fixed count of digits.
                    PositionCase{0.1 + 0.2, 12.345678901234567, "0.30000,12.34568",
                                 "0.30000000000000004,12.345678901234567"}));

TEST(LocationMap, NumbersIgnoreTheProcessLocale) {
    // Qt applications take LC_NUMERIC from the environment; a comma decimal must not leak into the key or the page.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text returned by setlocale may be overwritten by the next call, so it is copied before
    // the locale changes.
    const std::string saved = previous ? previous : "C";
    // setlocale returns null and changes nothing when the locale is missing. The checks would then
    // pass without having met a comma, so the test is skipped instead.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(coordinateKey(41.0082, 28.9784), QStringLiteral("41.00820,28.97840"));
    // A decimal comma would be worst here, since a comma also separates latitude from longitude.
    EXPECT_TRUE(pageText(41.0082, 28.9784).contains(QStringLiteral("q=41.0082,28.9784&z=15")));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(LocationMap, PageIsTheFixedHeadTheEmbedAddressAndTheFixedTail) {
    const QString expected = QStringLiteral(
        "<!doctype html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<style>\n"
        "  html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; background: #14161a; }\n"
        "  iframe { border: 0; width: 100%; height: 100%; display: block; }\n"
        "</style>\n</head>\n<body>\n"
        "  <iframe src=\"https://maps.google.com/maps?q=-33.8688,151.2093&z=15&output=embed\" loading=\"eager\" "
        "referrerpolicy=\"no-referrer-when-downgrade\"\n"
        "    onload=\"window.webkit && window.webkit.messageHandlers.mapLoaded.postMessage('ok')\"></iframe>\n"
        "</body>\n</html>");
    const QString page = pageText(-33.8688, 151.2093);
    EXPECT_EQ(page, expected);
    // The fixed parts add 273 and 175 characters around the address, so any edit to the page text
    // must change these numbers as well.
    EXPECT_EQ(page.size(), 273 + embedAddress(-33.8688, 151.2093).size() + 175);
    EXPECT_FALSE(page.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(pageBaseUrl(), QUrl(QStringLiteral("https://kestrolyn.com")));
}

TEST(LocationMap, OnlyFiniteInRangePairsGetAGpsBlock) {
    struct Case {
        std::optional<double> latitude, longitude;
        bool valid;
    };
    // The bounds themselves are valid, 90 for latitude and 180 for longitude, and so is 0, 0. One
    // step outside, such as 90.000001, or a NaN, infinite or missing half rejects the whole pair.
    const Case cases[] = {
        {41.0082, 28.9784, true},
        {-90.0, 180.0, true},
        {90.0, -180.0, true},
        {0.0, 0.0, true},
        {41.0, std::nullopt, false},
        {std::nullopt, 29.0, false},
        {std::nullopt, std::nullopt, false},
        {kNaN, 29.0, false},
        {41.0, kNaN, false},
        {kInf, 29.0, false},
        {41.0, -kInf, false},
        {90.000001, 0.0, false},
        {-91.0, 0.0, false},
        {0.0, 180.5, false},
        {0.0, -1e308, false},
    };
    for (const auto& c : cases) {
        // The -999 only stands for a missing coordinate in the failure message; the functions
        // under test get the optional itself.
        SCOPED_TRACE(testing::Message() << c.latitude.value_or(-999) << "," << c.longitude.value_or(-999));
        EXPECT_EQ(validPosition(c.latitude, c.longitude).has_value(), c.valid);
        const GpsBlock withMap = gpsBlock(c.latitude, c.longitude, true);
        // Visibility, map and link have to agree with validity, so a rejected pair can leave no
        // stray link behind.
        EXPECT_EQ(withMap.visible, c.valid);
        EXPECT_EQ(withMap.showsMap, c.valid);
        EXPECT_EQ(withMap.link.isEmpty(), !c.valid);
    }
    // Turning the map off keeps the block and its link.
    const GpsBlock linkOnly = gpsBlock(41.0082, 28.9784, false);
    EXPECT_TRUE(linkOnly.visible);
    EXPECT_FALSE(linkOnly.showsMap);
    EXPECT_EQ(linkOnly.link, mapsLink(41.0082, 28.9784));
}

TEST(LocationMap, NewWindowsReachTheBrowserOnlyForWebAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {"https://maps.google.com/maps?q=1,2", true},
        {"http://example.org/a b", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"", false},
        {"about:blank", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://example.org/", false},
        {"mailto:a@example.org", false},
        {"lensmere://open?x=1", false},
        {"https:///no-host", false},
        {"http://exa mple.org/", false},
    };
    for (const auto& [text, opens] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(opensInBrowser(QUrl(QString::fromUtf8(text))), opens);
    }
}

TEST(LocationMap, TheFiveDecimalKeyGatesReloadsAndOnlyMapLoadedHidesTheOverlay) {
    // A new state has an empty key, which no formatted position equals, so the first move always
    // counts as a change.
    MapState state;
    EXPECT_TRUE(state.lastCoordKey().isEmpty());
    EXPECT_TRUE(state.overlayVisible());

    EXPECT_TRUE(state.moveTo(41.0082, 28.9784));
    EXPECT_EQ(state.lastCoordKey(), QStringLiteral("41.00820,28.97840"));
    // The message must match exactly, including case and trailing space; anything else leaves the
    // overlay up and reports no change.
    for (const char* other : {"maploaded", "mapLoaded ", "", "ok", "mapLoadedX"}) {
        EXPECT_FALSE(state.receiveMessage(QString::fromLatin1(other))) << other;
        EXPECT_TRUE(state.overlayVisible()) << other;
    }
    EXPECT_TRUE(state.receiveMessage(QStringLiteral("mapLoaded")));
    EXPECT_FALSE(state.overlayVisible());
    EXPECT_FALSE(state.receiveMessage(QStringLiteral("mapLoaded")));  // repeated while hidden: nothing changes

    // A change in the sixth decimal neither reloads nor brings the overlay back.
    EXPECT_FALSE(state.moveTo(41.008201, 28.9784));
    EXPECT_FALSE(state.overlayVisible());

    // One step in the fifth decimal makes a new key: the page has to load again, and the overlay
    // returns until the next mapLoaded.
    EXPECT_TRUE(state.moveTo(41.00821, 28.9784));
    EXPECT_TRUE(state.overlayVisible());
    EXPECT_EQ(state.lastCoordKey(), QStringLiteral("41.00821,28.97840"));
}

}  // namespace
