#pragma once
// Text lines read with tesseract 5 (its LSTM engine with dictionary correction, automatic page
// layout): the one loader of the library for every part of the program that reads text (the
// image services and the kit's vision helpers). Lines come in tesseract's reading order, each
// trimmed, with its box in the image's pixels (origin at the top left) and tesseract's confidence
// scaled to 0…1; empty lines are left out.
//
// Loading: the library is opened (dlopen of its C interface) at the first recognition, not when
// the program starts, so programs that read no text never load it or its dependencies.
// Resolution: the image's dots per metre give the text's scale; outside 70…2400 dpi tesseract's own
// fallback of 70 dpi is used.
// Levels: `accurate` also reads light text on dark ground (tesseract's inverted pass); `fast`
// skips that pass.
// Engines: loading the language data is a good part of a recognition's time, so engines are kept
// for reuse (one process-wide pool per language set, at most two idle ones, cleared between
// images), and `prepare` loads one in a background thread while the caller decodes its image.
// Threading: safe from any thread; an engine serves one call at a time.
// Failure: a missing library or missing language data throws a KestError naming what to install.
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

struct KestRecognizedLine {
    QString text;
    QRect box;
    float confidence = 0;
};

class KestTesseractEngine {
public:
    enum class Level { fast, accurate };

    KestTesseractEngine() = delete;

    // `languages` as tesseract names them, joined with "+" ("eng+tur"). A null image gives no lines.
    static std::vector<KestRecognizedLine> recognize(const QImage& image, const QString& languages,
                                                     Level level = Level::accurate);
    static void prepare(const QString& languages);
    // Waits for the warm-ups still loading and ends every pooled engine. A program calls it before
    // it ends (nothing of tesseract may still run while static objects are destroyed); a later
    // recognition starts a new engine.
    static void shutDown();
};
