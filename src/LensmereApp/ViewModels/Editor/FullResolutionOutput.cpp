/*
 * Runs the edits in a fixed order: background, adjustments, watermark, beautify frame,
 * annotations, each working on the picture the step before it made. A mask or composite that fails
 * falls back to the plain source, while a failed adjustment render ends the chain without an
 * image.
 */
#include "LensmereApp/ViewModels/Editor/FullResolutionOutput.h"

FullResolutionRender renderFullResolution(const PreviewRendering& rendering, const FullResolutionInputs& inputs) {
    FullResolutionRender out;
    const QImage& source = inputs.source;
    if (source.isNull()) return out;
    QImage working = source;
    if (inputs.background.enabled) {
        QImage mask = inputs.subjectMask;
        if (mask.isNull()) {
            try {
                mask = rendering.generateSubjectMask(source, inputs.background);
            } catch (...) {
                mask = QImage();
            }
            // Null when the attempt failed. A mask that came in with the inputs is not reported
            // here, so the caller can tell a new one.
            out.generatedMask = mask;
        }
        if (!mask.isNull()) {
            try {
                working = rendering.compositeWithBackground(source, mask, inputs.background);
            } catch (...) {
                working = source;
            }
            if (working.isNull()) working = source;
        }
    }
    const ImageRenderResult rendered = rendering.renderWithOutcome(working, inputs.adjustments, true);
    if (rendered.outcome == ImageRenderOutcome::failed) {
        out.failed = true;
        return out;
    }
    QImage result = rendering.applyWatermark(inputs.adjustments.watermark, rendered.image);
    result = rendering.applyBeautifyFrame(inputs.adjustments.beautify, result);
    out.image = rendering.renderAnnotations(inputs.annotations, result, std::nullopt);
    return out;
}
