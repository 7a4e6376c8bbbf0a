#include "KestImageCore/Render/KestFilterChain.h"

#include "KestImageCore/Core/KestImageCoreLog.h"
#include "KestImageCore/Core/KestVipsBridge.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using vips::VImage;

namespace {

// Rec. 709 luma weights: the grey that saturation mixes towards and the luma that sharpening and
// noise reduction work on.
constexpr double kLumaRed = 0.2126;
constexpr double kLumaGreen = 0.7152;
constexpr double kLumaBlue = 0.0722;

// libvips truncates its Gaussian where it falls below this fraction of the peak; the default (0.2)
// cuts it at about 1.8 sigma, which leaves a visible step in wide blurs.
constexpr double kGaussianMinimumAmplitude = 0.005;
constexpr double kSmallestBlurRadius = 0.01;
// The vignette's table from squared distance to factor: fine enough that neighbouring entries
// differ by far less than one 8-bit level.
constexpr int kVignetteTableEntries = 65536;

// The Planckian-locus approximation below holds over this range; temperatures outside are limited.
constexpr double kLowestTemperature = 1667;
constexpr double kHighestTemperature = 25000;

using Matrix3 = std::array<double, 9>;

// libvips computes an image once for every operation that reads it; an image read by several must
// be cached, or the work before it is done again for each reader (and again for each of theirs).
// A line cache holds the recent strips, which is all that top-to-bottom rendering revisits.
constexpr int kCacheLines = 16;

VImage shared(const VImage& image) {
    return image.linecache(VImage::option()
                               ->set("tile_height", kCacheLines)
                               ->set("access", VIPS_ACCESS_SEQUENTIAL)
                               ->set("threaded", true));
}

VImage matrix(int columns, int rows, std::vector<double> values) {
    return VImage::new_matrix(columns, rows, values.data(), int(values.size()));
}

VImage luma(const VImage& rgb) { return rgb.recomb(matrix(3, 1, {kLumaRed, kLumaGreen, kLumaBlue})); }

VImage clampUnit(const VImage& input) {
    const VImage image = shared(input);
    return (image < 0.0).ifthenelse(0.0, (image > 1.0).ifthenelse(1.0, image));
}

VImage gaussian(const VImage& image, double sigma) {
    return image.gaussblur(sigma, VImage::option()
                                      ->set("precision", VIPS_PRECISION_FLOAT)
                                      ->set("min_ampl", kGaussianMinimumAmplitude));
}

// grey + (rgb − grey) × factor, the factor one value or one band per pixel; `rgb` is shared.
VImage mixFromGrey(const VImage& rgb, const VImage& factor) {
    const VImage grey = shared(luma(rgb));
    return (rgb - grey) * factor + grey;
}

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) m[size_t(3 * r + c)] += a[size_t(3 * r + k)] * b[size_t(3 * k + c)];
    return m;
}

Matrix3 inverse(const Matrix3& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
            (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
            (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

// CIE 1931 chromaticity of a black body (Kim et al.'s cubic-spline fit), as XYZ with Y = 1.
std::array<double, 3> planckianWhite(double temperature) {
    const double t = std::clamp(temperature, kLowestTemperature, kHighestTemperature);
    const double t2 = t * t, t3 = t2 * t;
    const double x = t <= 4000 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                               : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    const double x2 = x * x, x3 = x2 * x;
    double y;
    if (t <= 2222)
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    else if (t <= 4000)
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
    return {x / y, 1.0, (1.0 - x - y) / y};
}

constexpr Matrix3 kBradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
constexpr Matrix3 kSRGBToXYZ{0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                             0.0721750, 0.0193339, 0.1191920, 0.9503041};

// The looks: a mix towards grey, a per-channel gain and lift (the cast), an S-curve about mid-grey
// that keeps black and white (contrast), and the output range.
struct LookRecipe {
    double saturation;
    std::array<double, 3> gain;
    std::array<double, 3> lift;
    double contrast;  // slope at mid-grey
    double black;     // output of input black
    double white;     // output of input white
};

const LookRecipe& recipeOf(KestFilterChain::Look look) {
    static const std::array<LookRecipe, 3> recipes{{
        /* chrome  */ {1.3, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}, 1.12, 0.0, 1.0},
        /* process */ {0.85, {0.9, 1.0, 1.08}, {0.0, 0.01, 0.04}, 1.3, 0.02, 1.0},
        /* noir    */ {0.0, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}, 1.45, 0.0, 1.0},
    }};
    return recipes[size_t(look)];
}

// y = x + 2a (2x − 1) x (1 − x): slope 1 + a at mid-grey, 1 − 2a at black and white, monotonic for
// a ≤ 0.5.
VImage sCurve(const VImage& input, double contrast) {
    const double a = std::clamp(contrast - 1.0, -0.9, 0.5);
    if (a == 0) return input;
    const VImage x = shared(input);
    const VImage spread = x - x * x;  // x (1 − x)
    return x + x.linear(4.0 * a, -2.0 * a) * spread;
}

// Automatic tone: how far the levels, the midtone and the colour may be moved.
constexpr double kAutoSampleBudget = 65536;
constexpr int kAutoBins = 1024;
constexpr double kAutoBlackPercentile = 0.005;
constexpr double kAutoWhitePercentile = 0.995;
constexpr double kAutoLargestBlack = 0.15;
constexpr double kAutoSmallestWhite = 0.75;
constexpr double kAutoEndTolerance = 0.01;
constexpr double kAutoMedianLow = 0.4;
constexpr double kAutoMedianHigh = 0.6;
constexpr double kAutoGammaSoftening = 0.5;
constexpr double kAutoSmallestGamma = 0.75;
constexpr double kAutoLargestGamma = 1.33;
constexpr double kAutoDullChroma = 0.22;
constexpr double kAutoVibrancePerChroma = 1.5;
constexpr double kAutoLargestVibrance = 0.3;
constexpr int kAutoSmallestAlpha = 16;

struct AutoParameters {
    double black = 0;
    double white = 1;
    double gamma = 1;
    double vibrance = 0;
};

AutoParameters analyse(const QImage& source) {
    AutoParameters result;
    if (source.isNull()) return result;
    const QImage image = source.format() == QImage::Format_RGBA8888_Premultiplied
                             ? source
                             : source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return result;
    const double pixels = double(image.width()) * double(image.height());
    const int step = std::max(1, int(std::ceil(std::sqrt(pixels / kAutoSampleBudget))));
    std::vector<double> histogram(kAutoBins, 0.0);
    double count = 0, chroma = 0;
    for (int y = step / 2; y < image.height(); y += step) {
        const uchar* line = image.constScanLine(y);
        for (int x = step / 2; x < image.width(); x += step) {
            const uchar* p = line + 4 * x;
            if (p[3] < kAutoSmallestAlpha) continue;
            const double inverse = 1.0 / p[3];
            const double r = std::min(1.0, p[0] * inverse), g = std::min(1.0, p[1] * inverse),
                         b = std::min(1.0, p[2] * inverse);
            const double l = std::clamp(kLumaRed * r + kLumaGreen * g + kLumaBlue * b, 0.0, 1.0);
            histogram[size_t(std::min(kAutoBins - 1, int(l * kAutoBins)))] += 1;
            chroma += std::max({r, g, b}) - std::min({r, g, b});
            count += 1;
        }
    }
    if (count < 1) return result;
    const auto percentile = [&](double fraction) {
        double seen = 0;
        for (int i = 0; i < kAutoBins; ++i) {
            seen += histogram[size_t(i)];
            if (seen >= fraction * count) return (i + 0.5) / kAutoBins;
        }
        return 1.0;
    };
    double black = std::min(percentile(kAutoBlackPercentile), kAutoLargestBlack);
    double white = std::max(percentile(kAutoWhitePercentile), kAutoSmallestWhite);
    if (black < kAutoEndTolerance) black = 0;
    if (white > 1 - kAutoEndTolerance) white = 1;
    result.black = black;
    result.white = white;
    const double median = std::clamp((percentile(0.5) - black) / (white - black), 1e-3, 1 - 1e-3);
    if (median < kAutoMedianLow || median > kAutoMedianHigh) {
        const double full = std::log(0.5) / std::log(median);
        result.gamma = std::clamp(1 + kAutoGammaSoftening * (full - 1), kAutoSmallestGamma, kAutoLargestGamma);
    }
    const double meanChroma = chroma / count;
    if (meanChroma < kAutoDullChroma)
        result.vibrance = std::min(kAutoLargestVibrance, (kAutoDullChroma - meanChroma) * kAutoVibrancePerChroma);
    return result;
}

bool finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Runs one step; libvips refusing it (bad parameters for this image) leaves the chain unchanged.
void guarded(const char* step, const std::function<void()>& body) {
    try {
        body();
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << step << "skipped:" << error.what();
    }
}

}  // namespace

KestFilterChain::KestFilterChain(VImage rgb, std::optional<VImage> alpha)
    : rgb_(std::move(rgb)), alpha_(std::move(alpha)) {
    // The bytes become 0…1 values in the first colour transform, so the 1/255 costs no pass of its own.
    pending_.matrix = {1.0 / 255, 0, 0, 0, 1.0 / 255, 0, 0, 0, 1.0 / 255};
}

std::optional<KestFilterChain> KestFilterChain::fromImage(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    KestVipsBridge::ensureStarted();
    bool opaque = !image.hasAlphaChannel();
    if (!opaque) {
        const QImage rgba = image.format() == QImage::Format_RGBA8888_Premultiplied ||
                                    image.format() == QImage::Format_RGBA8888
                                ? image
                                : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        opaque = true;
        for (int y = 0; y < rgba.height() && opaque; ++y) {
            const uchar* p = rgba.constScanLine(y);
            for (int x = 0; x < rgba.width(); ++x, p += 4) {
                if (p[3] != 255) {
                    opaque = false;
                    break;
                }
            }
        }
    }
    try {
        // An opaque image's premultiplied bytes are its colour: share them instead of converting.
        const std::optional<VImage> view =
            opaque ? KestVipsBridge::premultipliedView(image) : KestVipsBridge::fromQImage(image);
        if (!view) return std::nullopt;
        VImage rgb = view->extract_band(0, VImage::option()->set("n", 3));
        std::optional<VImage> alpha;
        if (!opaque) alpha = shared((*view)[3].linear(1.0 / 255, 0.0));
        return KestFilterChain(std::move(rgb), std::move(alpha));
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "filter chain refused the image:" << error.what();
        return std::nullopt;
    }
}

void KestFilterChain::transformColour(const std::array<double, 9>& m, const std::array<double, 3>& offset) {
    // x ↦ m (P x + p) + offset, with P x + p the transform still pending.
    const Matrix3 composed = multiply(m, pending_.matrix);
    std::array<double, 3> shifted{};
    for (int r = 0; r < 3; ++r) {
        shifted[size_t(r)] = offset[size_t(r)];
        for (int c = 0; c < 3; ++c) shifted[size_t(r)] += m[size_t(3 * r + c)] * pending_.offset[size_t(c)];
    }
    pending_ = {composed, shifted};
}

VImage KestFilterChain::applied(const VImage& rgb, const PendingColour& colour) {
    const Matrix3& m = colour.matrix;
    const bool diagonal = m[1] == 0 && m[2] == 0 && m[3] == 0 && m[5] == 0 && m[6] == 0 && m[7] == 0;
    const std::vector<double> offset{colour.offset.begin(), colour.offset.end()};
    if (diagonal) return rgb.linear({m[0], m[4], m[8]}, offset);
    VImage out = rgb.recomb(matrix(3, 3, {m.begin(), m.end()}));
    if (offset != std::vector<double>{0, 0, 0}) out = out.linear({1, 1, 1}, offset);
    return out;
}

void KestFilterChain::flushColour() {
    // The source's bytes stay bytes until the first flush, even when the pending transform happens
    // to come back to identity (an exposure of ×255).
    if (pending_ == PendingColour{} && rgb_.format() == VIPS_FORMAT_FLOAT) return;
    guarded("colour transform", [&] { rgb_ = applied(rgb_, pending_); });
    pending_ = PendingColour{};
}

void KestFilterChain::exposureAdjust(double ev) {
    const double gain = std::exp2(ev);
    if (!finite({gain})) return;
    transformColour({gain, 0, 0, 0, gain, 0, 0, 0, gain}, {0, 0, 0});
}

void KestFilterChain::colorControls(double brightness, double contrast, double saturation) {
    if (!finite({brightness, contrast, saturation})) return;
    // Saturation as one matrix (s × identity + (1 − s) × the luma rows), then contrast and
    // brightness as one multiply-add: (c + brightness − 0.5) × contrast + 0.5.
    const double s = saturation * contrast, u = (1 - saturation) * contrast;
    const double shift = (brightness - 0.5) * contrast + 0.5;
    transformColour({s + u * kLumaRed, u * kLumaGreen, u * kLumaBlue,  //
                     u * kLumaRed, s + u * kLumaGreen, u * kLumaBlue,  //
                     u * kLumaRed, u * kLumaGreen, s + u * kLumaBlue},
                    {shift, shift, shift});
}

void KestFilterChain::vibrance(double amount) {
    if (!finite({amount})) return;
    flushColour();
    guarded("vibrance", [&] {
        const VImage rgb = shared(rgb_);
        const std::vector<VImage> bands{rgb[0], rgb[1], rgb[2]};
        const VImage high = VImage::bandrank(bands, VImage::option()->set("index", 2));
        const VImage low = VImage::bandrank(bands, VImage::option()->set("index", 0));
        const VImage spread = shared(high - low);
        const VImage saturation = (spread > 1.0).ifthenelse(1.0, spread);
        rgb_ = mixFromGrey(rgb, saturation.linear(-amount, 1.0 + amount));
    });
}

std::array<double, 9> KestFilterChain::whiteBalanceMatrix(double neutralTemperature, double targetTemperature) {
    const std::array<double, 3> source = planckianWhite(neutralTemperature);
    const std::array<double, 3> target = planckianWhite(targetTemperature);
    std::array<double, 3> sourceCone{}, targetCone{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            sourceCone[size_t(r)] += kBradford[size_t(3 * r + c)] * source[size_t(c)];
            targetCone[size_t(r)] += kBradford[size_t(3 * r + c)] * target[size_t(c)];
        }
    }
    const Matrix3 scale{targetCone[0] / sourceCone[0], 0, 0, 0, targetCone[1] / sourceCone[1], 0, 0, 0,
                        targetCone[2] / sourceCone[2]};
    const Matrix3 adaptation = multiply(inverse(kBradford), multiply(scale, kBradford));
    return multiply(inverse(kSRGBToXYZ), multiply(adaptation, kSRGBToXYZ));
}

void KestFilterChain::temperatureAndTint(double neutralTemperature, double targetTemperature) {
    if (!finite({neutralTemperature, targetTemperature})) return;
    if (neutralTemperature == targetTemperature) return;
    transformColour(whiteBalanceMatrix(neutralTemperature, targetTemperature), {0, 0, 0});
}

void KestFilterChain::photoEffect(Look look) {
    const LookRecipe& r = recipeOf(look);
    const double s = r.saturation, u = 1 - s;
    const std::array<double, 3>& g = r.gain;
    transformColour({g[0] * (s + u * kLumaRed), g[0] * u * kLumaGreen, g[0] * u * kLumaBlue,  //
                     g[1] * u * kLumaRed, g[1] * (s + u * kLumaGreen), g[1] * u * kLumaBlue,  //
                     g[2] * u * kLumaRed, g[2] * u * kLumaGreen, g[2] * (s + u * kLumaBlue)},
                    r.lift);
    flushColour();
    guarded("photo effect", [&] {
        rgb_ = sCurve(clampUnit(rgb_), r.contrast);
        transformColour({r.white - r.black, 0, 0, 0, r.white - r.black, 0, 0, 0, r.white - r.black},
                        {r.black, r.black, r.black});
    });
}

void KestFilterChain::vignette(double intensity, double radius) {
    if (!finite({intensity, radius}) || radius <= 0) return;
    flushColour();
    guarded("vignette", [&] {
        // The factor depends on the squared distance from the centre only: dx² along a row plus dy²
        // down a column, repeated over the image, then one table from squared distance to factor.
        const int w = width(), h = height();
        const double cx = w * 0.5, cy = h * 0.5;
        const double farthest = std::max(cx * cx + cy * cy, 1.0);
        const int entries = kVignetteTableEntries;
        const double toIndex = (entries - 1) / farthest;
        const VImage columns = VImage::xyz(w, 1)[0].linear(1.0, 0.5 - cx);
        const VImage rows = VImage::xyz(1, h)[1].linear(1.0, 0.5 - cy);
        const VImage across = (columns * columns).embed(0, 0, w, h, VImage::option()->set("extend", VIPS_EXTEND_COPY));
        const VImage down = (rows * rows).embed(0, 0, w, h, VImage::option()->set("extend", VIPS_EXTEND_COPY));
        const VImage index = (across + down).linear(toIndex, 0.5).cast(VIPS_FORMAT_USHORT);
        std::vector<double> table(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            const double distance = std::sqrt(i / toIndex);
            // t = 0 at half the radius, 1 at the radius; the fall is the smoothstep of t.
            const double t = std::clamp(distance * 2.0 / radius - 1.0, 0.0, 1.0);
            table[size_t(i)] = std::max(0.0, 1.0 - intensity * t * t * (3.0 - 2.0 * t));
        }
        const VImage lut = VImage::new_matrix(entries, 1, table.data(), entries).cast(VIPS_FORMAT_FLOAT);
        rgb_ = rgb_ * index.maplut(lut);
    });
}

void KestFilterChain::autoAdjust(const QImage& reference) {
    const AutoParameters p = analyse(reference);
    if (p.black != 0 || p.white != 1) {
        const double scale = 1.0 / std::max(p.white - p.black, 1e-3);
        transformColour({scale, 0, 0, 0, scale, 0, 0, 0, scale}, {-p.black * scale, -p.black * scale, -p.black * scale});
    }
    flushColour();
    guarded("automatic tone", [&] {
        if (p.gamma != 1) {
            const VImage rgb = shared(rgb_);
            rgb_ = (rgb < 0.0).ifthenelse(0.0, rgb).pow(p.gamma);
        }
    });
    if (p.vibrance != 0) vibrance(p.vibrance);
}

void KestFilterChain::noiseReduction(double noiseLevel, double sharpness) {
    if (!finite({noiseLevel, sharpness}) || noiseLevel <= 0) return;
    flushColour();
    guarded("noise reduction", [&] {
        const auto reduce = [&](const VImage& input) {
            const VImage colour = shared(input);
            const VImage l = shared(luma(colour));
            const VImage mean = l.conv(matrix(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}).linear(1.0 / 9, 0.0),
                                       VImage::option()->set("precision", VIPS_PRECISION_FLOAT));
            const VImage detail = shared(l - mean);
            const VImage magnitude = shared((detail < 0.0).ifthenelse(detail * -1.0, detail));
            // Below the level the detail is noise and goes; above it is an edge and is sharpened.
            const VImage change = (magnitude < noiseLevel).ifthenelse(detail * -1.0, detail * sharpness);
            return colour + change;
        };
        if (!alpha_) {
            rgb_ = reduce(rgb_);
        } else {
            rgb_ = reduce(rgb_ * *alpha_) / *alpha_;
        }
    });
}

void KestFilterChain::lanczosScale(double scale) {
    if (!finite({scale}) || scale <= 0) return;
    const double targetWidth = std::max(1.0, std::round(width() * scale));
    const double targetHeight = std::max(1.0, std::round(height() * scale));
    if (targetWidth > 1 << 20 || targetHeight > 1 << 20) return;
    flushColour();
    guarded("lanczos", [&] {
        const auto resampled = [&](const VImage& image) {
            VImage out = image.resize(targetWidth / width(), VImage::option()
                                                                 ->set("vscale", targetHeight / height())
                                                                 ->set("kernel", VIPS_KERNEL_LANCZOS3)
                                                                 ->set("gap", 0.0));
            if (out.width() != int(targetWidth) || out.height() != int(targetHeight))
                out = out.embed(0, 0, int(targetWidth), int(targetHeight),
                                VImage::option()->set("extend", VIPS_EXTEND_COPY));
            return out;
        };
        if (!alpha_) {
            rgb_ = resampled(rgb_);
        } else {
            const VImage both = shared(resampled((rgb_ * *alpha_).bandjoin(*alpha_)));
            const VImage alpha = shared(clampUnit(both[3]));
            rgb_ = both.extract_band(0, VImage::option()->set("n", 3)) / alpha;
            alpha_ = alpha;
        }
    });
}

void KestFilterChain::unsharpMask(double radius, double intensity) {
    if (!finite({radius, intensity}) || radius < kSmallestBlurRadius) return;
    flushColour();
    guarded("unsharp mask", [&] {
        const auto sharpen = [&](const VImage& input) {
            const VImage colour = shared(input);
            return colour + (colour - gaussian(colour, radius)) * intensity;
        };
        rgb_ = alpha_ ? sharpen(rgb_ * *alpha_) / *alpha_ : sharpen(rgb_);
    });
}

void KestFilterChain::sharpenLuminance(double sharpness, double radius) {
    if (!finite({radius, sharpness}) || radius < kSmallestBlurRadius) return;
    flushColour();
    guarded("sharpen luminance", [&] {
        const auto sharpen = [&](const VImage& input) {
            const VImage colour = shared(input);
            const VImage l = shared(luma(colour));
            return colour + (l - gaussian(l, radius)) * sharpness;
        };
        rgb_ = alpha_ ? sharpen(rgb_ * *alpha_) / *alpha_ : sharpen(rgb_);
    });
}

void KestFilterChain::gaussianBlur(double radius) {
    if (!finite({radius}) || radius < kSmallestBlurRadius) return;
    flushColour();
    guarded("gaussian blur", [&] {
        if (!alpha_) {
            rgb_ = gaussian(rgb_, radius);
            return;
        }
        const VImage both = shared(gaussian((rgb_ * *alpha_).bandjoin(*alpha_), radius));
        const VImage alpha = shared(clampUnit(both[3]));
        rgb_ = both.extract_band(0, VImage::option()->set("n", 3)) / alpha;
        alpha_ = alpha;
    });
}

QImage KestFilterChain::render() const {
    try {
        // ×255 and +0.5 (so the truncating cast rounds; it clips to 0…255) join the pending colour
        // transform on an opaque image, so an unchanged chain costs one pass.
        VImage bytes;
        if (alpha_) {
            const VImage colour = applied(rgb_, pending_);
            bytes = (colour * *alpha_).bandjoin(*alpha_).linear(255.0, 0.5).cast(VIPS_FORMAT_UCHAR);
        } else {
            PendingColour toBytes = pending_;
            for (double& value : toBytes.matrix) value *= 255.0;
            for (double& value : toBytes.offset) value = value * 255.0 + 0.5;
            bytes = applied(rgb_, toBytes).cast(VIPS_FORMAT_UCHAR).bandjoin_const({255.0});
        }
        return KestVipsBridge::fromPremultiplied(bytes);
    } catch (const vips::VError& error) {
        qCDebug(lcKestImageCore) << "filter chain render failed:" << error.what();
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}
