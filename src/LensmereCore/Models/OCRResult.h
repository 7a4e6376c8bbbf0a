#pragma once
// Text read from an image: the recognised lines joined by "\n", in reading order, and how many.
// Value type; safe from any thread.
#include <QString>

struct OCRResult {
    QString fullText;
    qint64 lineCount = 0;

    friend bool operator==(const OCRResult&, const OCRResult&) = default;
};
