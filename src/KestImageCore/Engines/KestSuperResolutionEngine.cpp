/*
 * Turns upscale options into an ordered list of filter steps, then builds a render chain from that
 * list and runs it. The route is worked out from the image's size and the options alone, so it can
 * be inspected and compared without rendering; `process` then maps the steps to chain stages in
 * the same order. Automatic tone differs: its parameters come from the pixels, so they are found
 * while the chain is being built. Listing the models folder is separate work and does not affect
 * rendering.
 */
#include "KestImageCore/Engines/KestSuperResolutionEngine.h"

#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "KestImageCore/Render/AutoEnhancement.h"
#include "KestImageCore/Render/DetailKernels.h"
#include "KestImageCore/Render/GeometryKernels.h"
#include "KestImageCore/Render/RenderPipeline.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Noise reduction acts above this level; the level is capped at 1 and scaled to the filter's noise
// level; the filter's sharpness follows the sharpen strength.
constexpr double kLeastDenoiseLevel = 0.02;
constexpr double kNoiseLevelPerUnit = 0.055;
constexpr double kNoiseSharpnessPerSharpen = 0.45;
constexpr double kNoiseSharpnessBase = 0.35;
// Each enlargement step is at most 2×; a remaining factor of 1.01 or less is not applied.
constexpr double kLargestStep = 2;
// For example, a longest side of 12200 leaves room for 12288 / 12200, about 1.007, so neither a
// scale nor an unsharp step is made.
constexpr double kLeastRemainingFactor = 1.01;
constexpr double kUnsharpIntensityPerSharpen = 0.55;
constexpr double kUnsharpIntensityBase = 0.28;
// Detail recovery acts above this amount; its sharpness is capped.
constexpr double kLeastDetail = 0.02;
constexpr double kDetailSharpnessPerUnit = 0.85;
constexpr double kLargestDetailSharpness = 1.2;

// Scalar filter parameters travel in single precision.
double single(double value) {
    // Rounding through float here means the later cast to float in `process` changes nothing, so
    // the route holds the value the stage gets.
    return double(float(value));
}

}  // namespace

std::vector<KestSuperResolutionEngine::FilterStep> KestSuperResolutionEngine::filterRoute(
    QSize inputSize, const KestUpscaleOptions& options) {
    using Kind = FilterStep::Kind;
    const KestUpscaleTuning& t = tuning(options.preset);
    std::vector<FilterStep> steps;

    // With a strength of 0.15 and a preset addition of 0.35 the level is 0.5, and the filter's
    // noise level becomes 0.5 × 0.055 = 0.0275.
    const double level = options.denoiseStrength + t.denoiseAddition;
    if (level > kLeastDenoiseLevel)  // false for not-a-number
        steps.push_back({Kind::noiseReduction, single(std::min(level, 1.0) * kNoiseLevelPerUnit),
                         single(options.sharpenStrength * kNoiseSharpnessPerSharpen + kNoiseSharpnessBase)});

    double remaining = factor(options.scale);
    const double longest = std::max(inputSize.width(), inputSize.height());
    // An empty size skips the cap, whose division needs a side of at least 1.
    if (longest >= 1) {
        const double cap = kLongestResultSide / longest;
        // An input already past the limit keeps its size and is not shrunk. A 4000-pixel side at
        // 4× gets a cap of 3.072, which the loop below splits into steps of 2 and 1.536.
        remaining = cap >= 1 ? std::min(remaining, cap) : 1.0;
    }
    while (remaining > kLeastRemainingFactor) {
        const double step = std::min(remaining, kLargestStep);
        steps.push_back({Kind::lanczosScale, single(step), 0});
        steps.push_back({Kind::unsharpMask, t.unsharpRadius,
                         single(options.sharpenStrength * kUnsharpIntensityPerSharpen + kUnsharpIntensityBase)});
        // The last step divides the remainder down to 1, which ends the loop; 8× takes three
        // rounds.
        remaining /= step;
    }

    const double detail = options.detailRecovery + t.detailAddition;
    // Not-a-number fails this test too. The sharpness cap takes hold once the amount passes about
    // 1.41 (1.2 / 0.85).
    if (detail > kLeastDetail)
        steps.push_back({Kind::sharpenLuminance,
                         single(std::min(detail * kDetailSharpnessPerUnit, kLargestDetailSharpness)),
                         t.luminanceSharpenRadius});

    if (options.autoEnhanceTone) steps.push_back({Kind::autoTone, 0, 0});
    return steps;
}

// Running out of memory while the chain is built or run leaves `rendered` null, so it ends in the
// same error as a null input or a null render. Other exception types are not caught here and reach
// the caller.
QImage KestSuperResolutionEngine::process(const QImage& image, const KestUpscaleOptions& options) const {
    // The failure text names no platform renderer: the program's own render pipeline runs here.
    const auto failed = [] {
        return KestImageCoreError::encodingFailed(QStringLiteral("Failed to render upscaled image."));
    };
    if (image.isNull()) throw failed();
    QImage rendered;
    try {
        RenderPipeline chain(image);
        for (const FilterStep& step : filterRoute(image.size(), options)) {
            const float first = float(step.first);
            const float second = float(step.second);
            switch (step.kind) {
                case FilterStep::Kind::noiseReduction:
                    chain.addStage(std::make_unique<NoiseReduction>(first, second));
                    break;
                case FilterStep::Kind::lanczosScale:
                    chain.addStage(std::make_unique<LanczosScale>(step.first));
                    break;
                case FilterStep::Kind::unsharpMask:
                    chain.addStage(std::make_unique<UnsharpMask>(first, second));
                    break;
                case FilterStep::Kind::sharpenLuminance:
                    chain.addStage(std::make_unique<SharpenLuminance>(first, second));
                    break;
                case FilterStep::Kind::autoTone: {
                    // Decided from the input's statistics: enlarging and sharpening do not move its levels,
                    // and sampling it costs nothing beside evaluating the chain.
                    const AutoEnhancement::Parameters found = AutoEnhancement::analyse(image);
                    // Neutral findings add no step, so the route can list autoTone while the chain
                    // has nothing for it.
                    if (!found.isNeutral()) chain.addColourStep(std::make_unique<AutoEnhancement>(found));
                    break;
                }
            }
        }
        rendered = chain.run();
    } catch (const std::bad_alloc&) {
    }
    if (rendered.isNull()) throw failed();
    return rendered;
}

// `discoverLocalCoreMLModels` creates the last two levels of this path one by one, so a change in
// its depth must be matched there.
QString KestSuperResolutionEngine::modelsDirectoryURL() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return QDir::cleanPath(base + QStringLiteral("/KestImageCore/Models"));
}

std::vector<LocalCoreMLModelInfo> KestSuperResolutionEngine::discoverLocalCoreMLModels() const {
    const QString folder = modelsDirectoryURL();
    // The program's data folders are private to the user: each level made here is 0700.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString parent = QFileInfo(folder).absolutePath();
    // The levels above the program's own folder are made with default permissions. The two below
    // are made singly because mkpath takes no permissions here; folders that already exist keep
    // theirs.
    QDir().mkpath(QFileInfo(parent).absolutePath());
    if (!QFileInfo::exists(parent)) QDir().mkdir(parent, ownerOnly);
    if (!QFileInfo::exists(folder)) QDir().mkdir(folder, ownerOnly);

    const QDir dir(folder);
    // Results of the creation calls are not checked above; a folder that could not be made shows
    // up here as an empty list.
    if (!dir.exists()) return {};
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    std::vector<LocalCoreMLModelInfo> models;
    for (const QFileInfo& entry : entries) {
        const QString suffix = entry.suffix().toLower();
        if (suffix != QLatin1String("mlmodelc") && suffix != QLatin1String("mlpackage")) continue;
        if (entry.fileName().startsWith(u'.')) continue;
        const QString path = entry.absoluteFilePath();
        const QString fileName = entry.fileName();
        // Lower-casing the two accepted suffixes does not change their length, so it can be cut
        // from the original name: "Face.MLPackage" has 14 characters, less 9 and the dot, giving
        // "Face".
        const QString name = fileName.left(fileName.size() - suffix.size() - 1);
        models.push_back({path, name, path, entry.isFile() ? entry.size() : 0, suffix.toUpper()});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(models.begin(), models.end(),
                     [&collator](const LocalCoreMLModelInfo& a, const LocalCoreMLModelInfo& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    return models;
}
