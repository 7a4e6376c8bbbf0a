#pragma once
// One barcode or QR code read from an image: its symbology (the bare platform name, such as "QR",
// "EAN13" or "Code128") and its payload trimmed of white space and line breaks. `id` is symbology,
// ":" and payload, the key by which one image's results are made unique.
// Value type; safe from any thread.
#include <QString>
#include <QUrl>
#include <optional>

struct DetectedBarcode {
    QString id;
    QString symbology;
    QString payload;

    DetectedBarcode() = default;
    DetectedBarcode(QString symbology, QString payload);

    // The payload as a link, only for the schemes "http", "https", "mailto" and "tel" (in any
    // case); a payload without a scheme or with another one gives none.
    std::optional<QUrl> url() const;

    friend bool operator==(const DetectedBarcode&, const DetectedBarcode&) = default;
};
