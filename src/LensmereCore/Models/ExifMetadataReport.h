#pragma once
// The metadata summary of one image: summary fields, the ordered display entries and the count of
// privacy-sensitive tags. The metadata inspection fills it; it is rebuilt from the file on every read
// and never stored. Immutable in use (fill it once, in field order).
// Value type; safe from any thread; texts are locale-independent.
#include "LensmereCore/Models/EditableImageMetadata.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct ExifMetadataReport {
    // One display entry; its identity is "group.label" (for example "EXIF.Focal Length"), derived on
    // construction, so two entries with the same group and label share an id.
    class Entry {
    public:
        Entry(QString group, QString label, QString value);

        const QString& id() const { return id_; }
        const QString& group() const { return group_; }  // "Camera", "EXIF", "Image", "GPS", "IPTC", "TIFF"
        const QString& label() const { return label_; }
        const QString& value() const { return value_; }

        friend bool operator==(const Entry&, const Entry&) = default;

    private:
        QString id_;
        QString group_;
        QString label_;
        QString value_;
    };

    std::optional<QString> cameraMake{};
    std::optional<QString> cameraModel{};
    std::optional<QString> lensModel{};
    std::optional<QString> captureDate{};  // as stored in the file
    std::optional<QString> focalLength{};
    std::optional<QString> aperture{};
    std::optional<QString> shutterSpeed{};
    std::optional<QString> iso{};
    std::optional<double> latitude{};   // negative south of the equator
    std::optional<double> longitude{};  // negative west of Greenwich
    std::optional<QString> title{};
    std::optional<QString> caption{};
    std::optional<QString> author{};
    std::optional<QString> copyright{};
    QStringList keywords{};
    std::optional<qint64> rating{};  // 0…5
    qint64 sensitiveTagCount = 0;
    QList<Entry> entries{};

    // No metadata at all: the report of an unreadable image and of the state before any load.
    static const ExifMetadataReport empty;

    bool hasGPS() const { return latitude.has_value() && longitude.has_value(); }
    // "%.5f, %.5f" of latitude and longitude when both are present.
    std::optional<QString> gpsFormatted() const;
    // What the metadata editor starts from: the four texts ("" when absent), keywords, rating, no shift.
    EditableImageMetadata editableSnapshot() const;

    friend bool operator==(const ExifMetadataReport&, const ExifMetadataReport&) = default;
};

inline const ExifMetadataReport ExifMetadataReport::empty{};
