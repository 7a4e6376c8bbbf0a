/*
 * Builds the size texts of batch results, writing both special characters as code points.
 */
#include "KestImageCore/Engines/KestBatchItemResult.h"

QString KestBatchItemResult::dimensionsText(int width, int height) {
    return QString::number(width) + QChar(0x00D7) + QString::number(height);
}

QString KestBatchItemResult::failedDimensionsText() {
    return QString(QChar(0x2014));
}
