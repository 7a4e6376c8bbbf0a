#pragma once
// The fields the metadata editor lets the user change and write back into the file. Mutable: the
// editor binds each field. Blank texts mean "remove" to the writer; the writer, not this record,
// trims, drops blank keywords and clamps the rating.
// Value type; safe from any thread. Fill it with designated initializers in field order; only
// `rating` may be left out (absent).
#include <QString>
#include <QStringList>
#include <optional>

// The writer limits a rating to at most this; absent or below 1 removes it.
inline constexpr qint64 kMetadataMaximumRating = 5;
// A date shift smaller in magnitude than this many seconds leaves every date alone.
inline constexpr double kMetadataMinimumDateShiftSeconds = 1;

struct EditableImageMetadata {
    QString title{};
    QString caption{};
    QString author{};
    QString copyright{};
    QStringList keywords{};
    std::optional<qint64> rating{};
    double dateShiftSeconds = 0;  // added to the capture date

    friend bool operator==(const EditableImageMetadata&, const EditableImageMetadata&) = default;
};
