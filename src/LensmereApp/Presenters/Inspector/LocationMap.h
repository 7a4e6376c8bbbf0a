#pragma once
// The rules of the inspector's location map, without a web view: which positions get a GPS block at all, the
// key that decides whether the map reloads, the page the web view shows, the "Open in Google Maps" link, which
// new-window requests of the page reach the browser, and what the page's script messages do to the overlay.
// Every number is written in the C locale, whatever the interface language or the process locale.
// Pure functions and a small value-type state machine; safe from any thread, not shared between threads.
#include <QString>
#include <QUrl>

#include <optional>

namespace LocationMap {

struct GpsPosition {
    double latitude = 0;
    double longitude = 0;
};

// Both values present, finite, latitude within −90…90 and longitude within −180…180; anything else (NaN,
// infinities, out of range, one value missing) shows no GPS block at all.
std::optional<GpsPosition> validPosition(std::optional<double> latitude, std::optional<double> longitude);

// "%.5f,%.5f": the key a loaded page is remembered by; positions that agree to five decimals share a page.
QString coordinateKey(double latitude, double longitude);

// The shortest decimal text that reads back as the same double, never with an exponent, and a whole number
// with one decimal: 41.0082, 41.0, -33.8688, 0.0000001.
QString shortestDecimal(double value);

inline constexpr const char* kEmbedEndpoint = "https://maps.google.com/maps";
inline constexpr const char* kMapsPage = "https://www.google.com/maps";
inline constexpr const char* kMessageName = "mapLoaded";
inline constexpr int kZoom = 15;

// kEmbedEndpoint + "?q=<lat>,<lon>&z=15&output=embed", the coordinates in shortestDecimal form.
// Another endpoint may be given (the tests' loopback server); the endpoint is written as it stands.
QString embedAddress(double latitude, double longitude, const QString& endpoint = QString::fromLatin1(kEmbedEndpoint));
// The page the web view shows: the fixed head, the embed address and the fixed tail.
QString pageText(double latitude, double longitude, const QString& endpoint = QString::fromLatin1(kEmbedEndpoint));
// The page's base address: the maker's web-site root.
QUrl pageBaseUrl();
// kMapsPage with the single query item q=<lat>,<lon>.
QUrl mapsLink(double latitude, double longitude);

// A new window the page asks for reaches the browser only for a valid http or https address with a host;
// file:, javascript:, data:, custom schemes and an empty request are ignored.
bool opensInBrowser(const QUrl& requested);

// The GPS block of the EXIF tab: absent for an invalid position; the map only when the build has a web view.
struct GpsBlock {
    bool visible = false;
    bool showsMap = false;
    QUrl link;
};
GpsBlock gpsBlock(std::optional<double> latitude, std::optional<double> longitude, bool mapAvailable);

// What the map remembers between updates: the key of the page last loaded and whether the overlay shows.
// A fresh state has an empty key, so its first position always loads.
class MapState {
public:
    // True when the page must be (re)loaded for this position; the overlay shows again then. A position with the
    // same five-decimal key changes nothing (no reload, the overlay keeps its state).
    bool moveTo(double latitude, double longitude);
    // A script message from the page: only "mapLoaded" hides the overlay; its body and other names are ignored.
    // Returns true when the overlay changed.
    bool receiveMessage(const QString& name);

    const QString& lastCoordKey() const { return lastCoordKey_; }
    bool overlayVisible() const { return overlayVisible_; }

private:
    QString lastCoordKey_;
    bool overlayVisible_ = true;
};

}  // namespace LocationMap
