#pragma once
// Enlarges an image by 1×, 2×, 4× or 8× and cleans it up on the way: noise reduction, enlargement in
// Lanczos steps of at most 2× with an unsharp mask after each, luminance sharpening for detail
// recovery and optional automatic tone, tuned by one of five presets, the long side capped at 12288
// pixels — one render pipeline of the shared detail and geometry kernels, evaluated once.
//
// There is no local-model route here: no model runtime is part of the program, so a model path in
// the options is not used and the filter route always runs. The models folder is still created
// and listed, so the listing shows what a user placed there.
//
// Ownership: no state; images go in and come out by value.
// Threading: one engine may serve several threads at once (the batch pipeline shares one).
// Failure: `process` throws KestImageCoreError::encodingFailed when the final render fails;
// `discoverLocalCoreMLModels` never fails.
#include "KestImageCore/Engines/KestUpscaleOptions.h"
#include "KestImageCore/Engines/LocalCoreMLModelInfo.h"

#include <QImage>
#include <QSize>
#include <vector>

class KestSuperResolutionEngine final {
public:
    static constexpr int kLongestResultSide = 12288;

    // One step of the filter route, with its parameters as the chain receives them.
    struct FilterStep {
        enum class Kind { noiseReduction, lanczosScale, unsharpMask, sharpenLuminance, autoTone };
        Kind kind;
        double first = 0;   // noise level, scale, radius, sharpness
        double second = 0;  // sharpness, –, intensity, radius
        bool operator==(const FilterStep&) const = default;
    };

    QImage process(const QImage& image, const KestUpscaleOptions& options) const;

    // The steps `process` runs for an input of this size, in order.
    static std::vector<FilterStep> filterRoute(QSize inputSize, const KestUpscaleOptions& options);

    // "KestImageCore/Models" in the user's data folder (the temporary folder when there is none).
    static QString modelsDirectoryURL();
    // Creates the folder (mode 0700) when missing and lists its compiled models ("mlmodelc") and
    // model packages ("mlpackage"), hidden entries skipped, sorted by name (case-insensitive,
    // localized; equal names keep listing order).
    std::vector<LocalCoreMLModelInfo> discoverLocalCoreMLModels() const;
};
