#pragma once
// The image-understanding operations of the editor: subject masks for the background studio (the
// segmentation engine's subject or person mask, or the program's own colour key), the composite of
// the masked subject over a chosen background, trimming of fully transparent borders, and text
// recognition. The background-studio settings drive masks and composites; their `enabled` flag is
// the caller's switch and is not read here.
//
// Masks are RGBA8888 premultiplied images of the source's pixel size whose grey value is how much
// of a pixel is subject: white keeps the subject pixel, black shows the background.
// Ownership: the service owns its engines (GrabCut masks and tesseract unless others are given);
// they load their data on first use. Threading: no mutable state; safe from any thread, also
// concurrently. Failure: masks, composites and text recognition throw VisionAIError for the cases
// it names, or the engine's KestError; trimming never fails.
#include "LensmereCore/Models/BackgroundStudioSettings.h"
#include "LensmereCore/Models/OCRResult.h"
#include "LensmereCore/Services/Vision/VisionAIError.h"
#include "LensmereCore/Services/Vision/VisionDetectors.h"

#include <QImage>
#include <memory>

class VisionAIService final {
public:
    VisionAIService();
    VisionAIService(std::shared_ptr<const SubjectMaskDetector> masks, std::shared_ptr<const TextLineRecognizer> text);

    // By engine: autoAI tries the subject mask, then the person mask, then the colour key on the
    // colour at (0.01, 0.01), contiguous; portraitAI the person mask; colorKeyMagic the colour key
    // as set. Segmentation masks are feathered by `edgeFeather` pixels when it exceeds 0.05.
    QImage generateSubjectMask(const QImage& from, const BackgroundStudioSettings& settings) const;
    // The source blended over the background of `fillStyle` through the mask, at the source's size.
    // The mask is read at its own pixel size (outside it, the background shows).
    QImage compositeWithBackground(const QImage& source, const QImage& mask,
                                   const BackgroundStudioSettings& settings) const;
    QImage removeBackground(const QImage& from, const BackgroundStudioSettings& settings) const;
    // The image cut to the pixels whose alpha exceeds 12, grown by the margin and kept inside the
    // image; the input image itself when a side is under 5 pixels or nothing is visible.
    QImage trimTransparentBorders(const QImage& from, int marginPixels) const;
    // The recognised lines joined by "\n"; throws VisionAIError::noTextDetected when there are none.
    OCRResult recognizeText(const QImage& in) const;
    // Starts loading the text engine's data in the background while the caller decodes its image.
    void prepareTextRecognition() const;

    // The colour key, public for the tests of its exact arithmetic.
    QImage generateColorKeyMask(const QImage& from, const BackgroundStudioSettings& settings) const;

private:
    std::shared_ptr<const SubjectMaskDetector> masks_;
    std::shared_ptr<const TextLineRecognizer> text_;
};
