/*
 * Builds the derived parts of a metadata report: entry identities, the coordinate text, and the
 * editor's starting values, where absent texts become empty but an absent rating stays absent.
 */
#include "LensmereCore/Models/ExifMetadataReport.h"

#include "KestKit/Utilities/KestPlainText.h"

// The id copies group and label before they are moved from; this relies on id_ being declared
// first in the class.
ExifMetadataReport::Entry::Entry(QString group, QString label, QString value)
    : id_(group + QLatin1Char('.') + label),
      group_(std::move(group)),
      label_(std::move(label)),
      value_(std::move(value)) {}

std::optional<QString> ExifMetadataReport::gpsFormatted() const {
    if (!hasGPS()) return std::nullopt;
    // As the report's GPS row writes it.
    return QString::fromStdString(KestPlainText::fixed(*latitude, 5) + ", " + KestPlainText::fixed(*longitude, 5));
}

EditableImageMetadata ExifMetadataReport::editableSnapshot() const {
    return EditableImageMetadata{
        .title = title.value_or(QString()),
        .caption = caption.value_or(QString()),
        .author = author.value_or(QString()),
        .copyright = copyright.value_or(QString()),
        .keywords = keywords,
        .rating = rating,
        .dateShiftSeconds = 0,
    };
}
