#pragma once
// Automatic tone and colour correction (no red-eye correction): the image's own statistics decide a
// levels stretch (black and white points from the luma percentiles), a midtone gamma that moves the
// median towards mid-grey, and a vibrance lift for dull colour. Every correction is limited and
// softened, so an image that is already well exposed and coloured is left nearly as it is.
//
// Threading: `analyse` reads the image only; the step is immutable. Safe from any thread.
#include "KestImageCore/Render/ColourKernels.h"
#include "KestImageCore/Render/RenderPipeline.h"

#include <QImage>

class AutoEnhancement final : public ColourStep {
public:
    struct Parameters {
        float black = 0;     // input luma that becomes black
        float white = 1;     // input luma that becomes white
        float gamma = 1;     // applied after the stretch
        float vibrance = 0;  // applied last

        bool isNeutral() const { return black == 0 && white == 1 && gamma == 1 && vibrance == 0; }
    };

    // Percentiles that count as the image's black and white, and the most each may move.
    static constexpr double kBlackPercentile = 0.005;
    static constexpr double kWhitePercentile = 0.995;
    static constexpr float kLargestBlackPoint = 0.15f;
    static constexpr float kSmallestWhitePoint = 0.75f;
    static constexpr float kLargestStretch = 2.0f;
    static constexpr float kGammaSoftening = 0.5f;  // how far towards the full median correction
    static constexpr float kSmallestGamma = 0.75f;
    static constexpr float kLargestGamma = 1.33f;
    static constexpr float kDullChroma = 0.22f;  // mean chroma below which colour is lifted
    static constexpr float kLargestVibrance = 0.3f;

    // Statistics from at most about 65 000 evenly spread pixels of `image`.
    static Parameters analyse(const QImage& image);

    explicit AutoEnhancement(const Parameters& parameters);
    void apply(float* rgba, int count, const PixelRowPosition& position) const override;
    const Parameters& parameters() const { return parameters_; }

private:
    Parameters parameters_;
    GammaAdjust gamma_;
    Vibrance vibrance_;
};
