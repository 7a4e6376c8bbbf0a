#pragma once
// Text lines read with tesseract 5 (its LSTM engine with dictionary correction, automatic page
// layout), in English and Turkish together; tesseract has no language detection, so both sets of
// data are always loaded. Lines come in tesseract's reading order, each trimmed; empty lines are
// left out.
//
// Loading: the library is opened (dlopen of its C interface) at the first recognition, not when
// the program starts, so commands that read no text never load it or its dependencies.
// Resolution: the image's dots per metre give the text's scale; outside 70…2400 dpi tesseract's own
// fallback of 70 dpi is used.
// Engines: loading the language data is a good part of a recognition's time, so engines are kept
// for reuse (one process-wide pool per language set, at most two idle ones, cleared between
// images), and `prepare` loads one in a background thread while the caller decodes its image.
// Threading: safe from any thread; an engine serves one call at a time.
// Failure: a missing library or missing language data throws a KestError naming what to install.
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
