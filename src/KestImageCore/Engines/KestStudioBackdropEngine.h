#pragma once
// Places a subject, usually a cut-out with transparent surroundings, centred on a canvas of a
// marketplace or social-network size: over a transparent, solid, two-colour gradient or fixed
// deep-sea-glass background, with optional contact and drop shadows, rounded corners and a one-line
// text in the lower right corner. The batch pipeline's last image step.
//
// Ownership: the engine owns its segmentation engine (for trimming); images go in and come out by
// value. Threading: one engine may serve several threads at once; each call draws on its own canvas.
// Failure: none reported; when no canvas can be made the subject comes back unchanged.
// The text line needs fonts, that is a QGuiApplication (the offscreen platform will do); without
// one the text is not drawn.
#include "KestImageCore/Engines/KestStudioBackdropOptions.h"
#include "KestImageCore/Engines/KestSubjectSegmentationEngine.h"

#include <QImage>

class KestStudioBackdropEngine final {
public:
    KestStudioBackdropEngine();

    // The canvas of the preset's size (the untrimmed subject's size for "original" or an unknown
    // preset), RGBA8888 premultiplied sRGB. With `autoTrimSubjectBounds` the subject is first cropped
    // to its pixels of alpha 16 or more.
    QImage composite(const QImage& subjectImage, const KestStudioBackdropOptions& options,
                     bool autoTrimSubjectBounds) const;

private:
    KestSubjectSegmentationEngine segmentation_;
};
