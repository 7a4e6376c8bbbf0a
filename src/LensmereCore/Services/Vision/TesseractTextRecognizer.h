#pragma once
// Text lines read with the kit's tesseract engine (KestKit/Vision/KestTesseractEngine: loading,
// engine pool, resolution), in English and Turkish together; tesseract has no language detection,
// so both sets of data are always loaded. Lines come in tesseract's reading order, each trimmed;
// empty lines are left out.
// Threading: safe from any thread. Failure: a missing library or missing language data throws a
// KestError naming what to install.
#include "LensmereCore/Services/Vision/VisionDetectors.h"

#include <QString>

class TesseractTextRecognizer final : public TextLineRecognizer {
public:
    explicit TesseractTextRecognizer(QString languages = QStringLiteral("eng+tur"));
    QStringList recognizeLines(const QImage& image) const override;
    void prepare() const override;

    // Waits for the warm-ups still loading and ends every pooled engine. A program calls it before
    // it ends (nothing of tesseract may still run while static objects are destroyed); a later
    // recognition starts a new engine.
    static void shutDown();

private:
    QString languages_;
};
