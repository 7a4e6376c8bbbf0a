/*
 * Decides whether a photo's coordinates can be mapped, and builds the link and the embedding page
 * for them. Coordinates are checked first, then written as locale-free text that goes into the
 * addresses. MapState ties this to the web view: moveTo says when to load a page and raises the
 * overlay, and the page's load message, passed to receiveMessage, lowers it again. The reload key
 * uses five decimals, while the addresses carry the full value.
 */
#include "LensmereApp/Presenters/Inspector/LocationMap.h"

#include "LensmereApp/Presenters/Shell/MenuPresenter.h"

#include <QUrlQuery>

#include <charconv>
#include <cmath>

namespace LocationMap {
namespace {

// The page around the embed address, byte for byte; the address goes between them as it is, so nothing in it
// is ever read as markup of the template.
constexpr char kPageHead[] =
    "<!doctype html>\n"
    "<html>\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<style>\n"
    "  html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; background: #14161a; }\n"
    "  iframe { border: 0; width: 100%; height: 100%; display: block; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "  <iframe src=\"";
// The handler name in the script is the same word as kMessageName, the one name receiveMessage
// acts on; change both together.
constexpr char kPageTail[] =
    "\" loading=\"eager\" referrerpolicy=\"no-referrer-when-downgrade\"\n"
    "    onload=\"window.webkit && window.webkit.messageHandlers.mapLoaded.postMessage('ok')\"></iframe>\n"
    "</body>\n"
    "</html>";
// sizeof counts the terminating zero, hence the - 1. An edit that alters the length of either part
// stops the build until its number is updated.
static_assert(sizeof(kPageHead) - 1 == 273);
static_assert(sizeof(kPageTail) - 1 == 175);

QString coordinatePair(double latitude, double longitude) {
    return shortestDecimal(latitude) + QLatin1Char(',') + shortestDecimal(longitude);
}

// std::to_chars never looks at the process locale (Qt sets LC_NUMERIC from the environment).
QString fixedDecimal(double value, std::optional<int> precision) {
    // Room for the longest results needed here: the largest double has 309 digits before the
    // point, and the shortest form of a tiny one takes under 330 characters.
    char buffer[400];
    const auto result = precision
                            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, *precision)
                            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return QStringLiteral("0");
    // std::to_chars writes no terminating zero, so the length has to come from the returned end
    // pointer.
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

}  // namespace

std::optional<GpsPosition> validPosition(std::optional<double> latitude, std::optional<double> longitude) {
    if (!latitude || !longitude) return std::nullopt;
    // NaN fails every comparison, so it falls out here together with the infinities.
    if (!(std::abs(*latitude) <= 90.0) || !(std::abs(*longitude) <= 180.0)) return std::nullopt;
    return GpsPosition{*latitude, *longitude};
}

QString coordinateKey(double latitude, double longitude) {
    // 41.008201 and 41.008203 both become 41.00820, so a change that small does not reload the
    // map.
    return fixedDecimal(latitude, 5) + QLatin1Char(',') + fixedDecimal(longitude, 5);
}

QString shortestDecimal(double value) {
    // Without this test the text would be "inf" or "nan", which is no coordinate.
    if (!std::isfinite(value)) return QStringLiteral("0.0");
    QString text = fixedDecimal(value, std::nullopt);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

QString embedAddress(double latitude, double longitude, const QString& endpoint) {
    // arg() applies to the last literal alone, so a percent sign in the endpoint is never taken
    // for a placeholder.
    return endpoint + QStringLiteral("?q=") + coordinatePair(latitude, longitude) +
           QStringLiteral("&z=%1&output=embed").arg(kZoom);
}

QString pageText(double latitude, double longitude, const QString& endpoint) {
    return QString::fromLatin1(kPageHead) + embedAddress(latitude, longitude, endpoint) +
           QString::fromLatin1(kPageTail);
}

QUrl pageBaseUrl() {
    return QUrl(QString::fromLatin1(MenuPresenter::kMakerWebsite));
}

QUrl mapsLink(double latitude, double longitude) {
    QUrl url(QString::fromLatin1(kMapsPage));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), coordinatePair(latitude, longitude));
    url.setQuery(query);
    return url;
}

bool opensInBrowser(const QUrl& requested) {
    if (!requested.isValid() || requested.host().isEmpty()) return false;
    const QString scheme = requested.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

GpsBlock gpsBlock(std::optional<double> latitude, std::optional<double> longitude, bool mapAvailable) {
    const auto position = validPosition(latitude, longitude);
    // The default block is invisible, without a map and with an empty link, so mapsLink is reached
    // only with coordinates in range.
    if (!position) return {};
    return GpsBlock{true, mapAvailable, mapsLink(position->latitude, position->longitude)};
}

bool MapState::moveTo(double latitude, double longitude) {
    const QString key = coordinateKey(latitude, longitude);
    if (key == lastCoordKey_) return false;
    // The key is stored when the load is requested, not when it finishes, so a repeated call for
    // the same place during loading does not start it again.
    lastCoordKey_ = key;
    overlayVisible_ = true;
    return true;
}

bool MapState::receiveMessage(const QString& name) {
    // A repeated message finds the overlay already hidden and reports no change, so callers see
    // true at most once per raised overlay.
    if (name != QLatin1String(kMessageName) || !overlayVisible_) return false;
    overlayVisible_ = false;
    return true;
}

}  // namespace LocationMap
