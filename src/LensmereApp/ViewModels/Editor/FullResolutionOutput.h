#pragma once
// The whole edit chain at full size as a pure function of its inputs, so the same render serves the
// save and export roads on the main thread and the clipboard copy on a worker.
//
// Threading: safe from any thread as long as `rendering` is; the inputs are copies.
#include "LensmereApp/ViewModels/Seams/PreviewRendering.h"

#include <QImage>
#include <QList>
#include <optional>

struct FullResolutionInputs {
    QImage source;       // the trimmed source when there is one, else the original
    QImage subjectMask;  // the full-size subject mask, null when none was made yet
    BackgroundStudioSettings background;
    EditAdjustments adjustments;
    QList<AnnotationItem> annotations;
};

struct FullResolutionRender {
    std::optional<QImage> image;  // none without a source or when the render failed
    bool failed = false;          // the render itself failed
    QImage generatedMask;         // a subject mask made on the way (the caller keeps it), else null
};

FullResolutionRender renderFullResolution(const PreviewRendering& rendering, const FullResolutionInputs& inputs);
