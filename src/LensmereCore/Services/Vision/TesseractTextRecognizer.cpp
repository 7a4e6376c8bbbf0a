/*
 * Adapts the static KestTesseractEngine to the recognizer interface: an instance adds only its
 * language string, while the engines behind it are shared, so shutDown affects all instances.
 */
#include "LensmereCore/Services/Vision/TesseractTextRecognizer.h"

#include "KestImageCore/Render/DrawingSupport.h"
#include "KestKit/Vision/KestTesseractEngine.h"

TesseractTextRecognizer::TesseractTextRecognizer(QString languages) : languages_(std::move(languages)) {}

void TesseractTextRecognizer::shutDown() {
    KestTesseractEngine::shutDown();
}

void TesseractTextRecognizer::prepare() const {
    KestTesseractEngine::prepare(languages_);
}

QStringList TesseractTextRecognizer::recognizeLines(const QImage& image) const {
    QStringList lines;
    const QImage canvas = DrawingSupport::canvasFormat(image);
    // An image that cannot be converted reads as no text, not as an error.
    if (canvas.isNull()) return lines;
    for (KestRecognizedLine& line : KestTesseractEngine::recognize(canvas, languages_))
        lines.append(std::move(line.text));
    return lines;
}
