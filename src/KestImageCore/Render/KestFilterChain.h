#pragma once
// A lazy chain of image filters, evaluated once: the engines' filter chain with an sRGB working
// space. Each step adds libvips operations to the recipe and computes nothing; `render` evaluates
// the whole chain in floating point and quantises to 8 bits only then, so many steps leave no
// banding, and no full-size intermediate image is kept between steps.
//
// Values are gamma-encoded sRGB (not linear light), nominally 0…1 and not clamped between steps.
// Colour steps see unpremultiplied colour; neighbourhood steps (blur, sharpening, noise reduction,
// resampling) work on premultiplied colour, so transparent surroundings do not bleed into edges.
// Only resampling and blurring change alpha. Blurs are libvips' Gaussian, resampling is libvips'
// resize with its Lanczos 3 kernel (libvips 8.14 enlarges through its bicubic interpolator whatever
// the kernel) and colour matrices are libvips' recomb: this file only decides their parameters.
// Consecutive affine colour steps are folded into one matrix before libvips sees them.
//
// Ownership: a chain shares the source QImage's pixels (it never writes them) until it is gone.
// Threading: a chain is used by one thread at a time; chains are independent, so any number may be
// evaluated at once. libvips may use its own worker threads inside `render`.
// Failure: a step whose parameters are not finite adds nothing; `render` returns a null QImage when
// libvips fails or memory runs out. Nothing throws.
#include <QImage>
#include <array>
#include <optional>
#include <vips/vips8>

class KestFilterChain final {
public:
    // The image as the start of a chain; none for a null image or one libvips cannot take.
    static std::optional<KestFilterChain> fromImage(const QImage& image);

    int width() const { return rgb_.width(); }
    int height() const { return rgb_.height(); }

    // MARK: colour steps

    // Colour × 2^ev.
    void exposureAdjust(double ev);
    // Mixes towards the luma grey by `saturation` (0 grey, 1 unchanged), adds `brightness`, then
    // scales about mid-grey by `contrast`, in that order.
    void colorControls(double brightness, double contrast, double saturation);
    // Raises the saturation of weakly saturated colours more than that of strong ones (a negative
    // amount mutes them); greys and fully saturated colours stay.
    void vibrance(double amount);
    // White balance: adapts the white of `neutralTemperature` kelvin to that of `targetTemperature`
    // (both on the Planckian locus, no tint) with the Bradford transform. A lower target warms.
    void temperatureAndTint(double neutralTemperature, double targetTemperature);
    enum class Look {
        chrome,   // exaggerated colour with a little more contrast
        process,  // cool shadows, strong contrast
        noir,     // black and white with strong contrast
    };
    void photoEffect(Look look);
    // Darkens towards the edges: nothing within half of `radius` pixels of the centre, then a
    // smooth fall to 1 − intensity at `radius` and beyond.
    void vignette(double intensity, double radius);
    // Automatic tone: a levels stretch, a midtone gamma and a vibrance lift for dull colour, decided
    // from the statistics of `reference` (the image the chain started from: enlarging and sharpening
    // do not move its levels, and sampling it costs nothing compared with evaluating the chain).
    void autoAdjust(const QImage& reference);

    // MARK: neighbourhood steps

    // Smooths luma detail smaller than `noiseLevel` (a 3 × 3 mean where the local detail is below
    // it); detail above it counts as an edge and is sharpened by `sharpness`.
    void noiseReduction(double noiseLevel, double sharpness);
    // Resampling by `scale` (libvips resize, Lanczos 3 when reducing), to round(width × scale) ×
    // round(height × scale), at least 1; targets beyond 2^20 pixels a side add nothing.
    void lanczosScale(double scale);
    // Adds intensity × (image − image blurred with the radius) to the colour.
    void unsharpMask(double radius, double intensity);
    // Adds sharpness × (luma − luma blurred with the radius) to all three colour channels alike.
    void sharpenLuminance(double sharpness, double radius);
    // Gaussian blur with standard deviation `radius`, edge pixels repeated beyond the image; radii
    // below 0.01 add nothing.
    void gaussianBlur(double radius);

    // The result as RGBA8888 premultiplied; null when libvips fails.
    QImage render() const;

    // The Bradford adaptation matrix (row-major, on sRGB values) of `temperatureAndTint`.
    static std::array<double, 9> whiteBalanceMatrix(double neutralTemperature, double targetTemperature);

private:
    // Consecutive affine colour steps (exposure, colour controls, white balance, the looks' mixes)
    // are folded into one matrix and offset and applied as one pass when another step comes.
    struct PendingColour {
        std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::array<double, 3> offset{0, 0, 0};
        bool operator==(const PendingColour&) const = default;
    };

    KestFilterChain(vips::VImage rgb, std::optional<vips::VImage> alpha);
    void transformColour(const std::array<double, 9>& matrix, const std::array<double, 3>& offset);
    void flushColour();
    static vips::VImage applied(const vips::VImage& rgb, const PendingColour& colour);

    vips::VImage rgb_;                   // 3 bands, unpremultiplied, before `pending_`
    std::optional<vips::VImage> alpha_;  // 1 band, float 0…1; none while the image is opaque
    PendingColour pending_;
};
