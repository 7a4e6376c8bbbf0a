#include "LensmereCore/Models/DetectedBarcode.h"

DetectedBarcode::DetectedBarcode(QString symbologyName, QString payloadText)
    : id(symbologyName + u':' + payloadText), symbology(std::move(symbologyName)), payload(std::move(payloadText)) {}

std::optional<QUrl> DetectedBarcode::url() const {
    // Strict parsing: a payload with spaces or other characters a URL cannot hold is no link.
    const QUrl parsed(payload, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != u"http" && scheme != u"https" && scheme != u"mailto" && scheme != u"tel") return std::nullopt;
    return parsed;
}
