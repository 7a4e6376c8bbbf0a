#pragma once
// The outcome of one input file of a batch. Value type; safe from any thread. Not coded.
#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <optional>

struct KestBatchItemResult {
    QUuid id;                             // new and random for every record
    QString sourceURL;                    // the input file
    std::optional<QString> outputURL;     // the written file; none on failure
    QString inputDimensions;              // "4000×3000"; "—" on failure
    QString outputDimensions;             // of the processed image; "—" on failure
    qint64 elapsedMs = 0;                 // from the start of the file's work to its end or failure
    std::optional<QString> errorMessage;  // the failure's description; none on success

    bool succeeded() const { return !errorMessage && outputURL; }

    // Width and height joined by "×" without spaces; the failure placeholder "—".
    static QString dimensionsText(int width, int height);
    static QString failedDimensionsText();

    bool operator==(const KestBatchItemResult&) const = default;
};
