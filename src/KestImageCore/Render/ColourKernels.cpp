/*
 * Holds the arithmetic of the colour steps. Constructors prepare what does not depend on the
 * pixel, such as a gain, a matrix or a power table, and apply then rewrites a row of RGBA floats
 * in place. Exposure, colour controls, white balance and inversion can also return their effect as
 * an affine map, which AffineColour can carry out in one pass, so for these affine and apply must
 * describe the same function. Vignette and grain also use the row's position in the image, which
 * makes their result independent of how a row is divided.
 */
#include "KestImageCore/Render/ColourKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ColourKernels;

// ---- fused affine steps ----------------------------------------------------------------------------

AffineColour::AffineColour(const ColourAffine& map) : map_(map) {
    // The matrix is row-major, so column c is made of elements c, 3 + c and 6 + c. Stored this
    // way, a pixel needs three vector multiplications and no sums across lanes.
    const auto& m = map.matrix;
    for (int c = 0; c < 3; ++c)
        columns_[c] = Float4{float(m[size_t(c)]), float(m[size_t(3 + c)]), float(m[size_t(6 + c)]), 0.0f};
    offset_ = Float4{float(map.offset[0]), float(map.offset[1]), float(map.offset[2]), 0.0f};
}

void AffineColour::apply(float* px, int count, const PixelRowPosition&) const {
    for (int i = 0; i < count; ++i) {
        float* p = px + 4 * i;
        // The whole sum is evaluated before storeColour writes, so working in place does not mix
        // old and new channels. The zero in the fourth lane never reaches the pixel, as the old
        // alpha replaces it.
        storeColour(p, columns_[0] * p[0] + columns_[1] * p[1] + columns_[2] * p[2] + offset_);
    }
}

// ---- exposure --------------------------------------------------------------------------------------

ExposureAdjust::ExposureAdjust(float ev) : gain_(std::exp2(ev)) {}

std::optional<ColourAffine> ExposureAdjust::affine() const {
    ColourAffine map;
    map.matrix = {gain_, 0, 0, 0, gain_, 0, 0, 0, gain_};
    return map;
}

void ExposureAdjust::apply(float* px, int count, const PixelRowPosition&) const {
    // All four lanes are written back here, without storeColour, so the gain of 1 in the last lane
    // is what preserves alpha. An EV of 1 gives a colour gain of 2, and −1 gives 0.5.
    const Float4 gain{gain_, gain_, gain_, 1.0f};
    for (int i = 0; i < count; ++i) {
        const Float4 p = load4(px + 4 * i) * gain;
        __builtin_memcpy(px + 4 * i, &p, sizeof p);
    }
}

// ---- colour controls -------------------------------------------------------------------------------

ColourControls::ColourControls(float brightness, float contrast, float saturation)
    : brightness_(brightness), contrast_(contrast), saturation_(saturation) {}

std::optional<ColourAffine> ColourControls::affine() const {
    // c' = contrast × (saturation × c + (1 − saturation) × luma) + offset
    const double weights[3] = {kLumaRed, kLumaGreen, kLumaBlue};
    ColourAffine map;
    for (int r = 0; r < 3; ++r) {
        // Each row sums to the contrast, because the luma weights sum to 1, so saturation leaves
        // greys alone. With saturation 0.5 and contrast 1 the red row is 0.6063, 0.3576, 0.0361.
        for (int c = 0; c < 3; ++c)
            map.matrix[size_t(3 * r + c)] =
                double(contrast_) * ((r == c ? double(saturation_) : 0.0) + (1.0 - double(saturation_)) * weights[c]);
        // This must stay equal to the offset in apply. With brightness 0 and contrast 2 it is
        // −0.5, which keeps 0.5 at 0.5 and sends 0.75 to 1.
        map.offset[size_t(r)] = (double(brightness_) - 0.5) * contrast_ + 0.5;
    }
    return map;
}

void ColourControls::apply(float* px, int count, const PixelRowPosition&) const {
    // (c − 0.5) × contrast + 0.5 after the brightness offset, folded into one multiply-add.
    const float offset = (brightness_ - 0.5f) * contrast_ + 0.5f;
    const Float4 saturation = splat(saturation_);
    const Float4 contrast = splat(contrast_);
    const Float4 shift = splat(offset);
    for (int i = 0; i < count; ++i) {
        float* p = px + 4 * i;
        const Float4 grey = splat(luma(p));
        storeColour(p, (grey + (load4(p) - grey) * saturation) * contrast + shift);
    }
}

// ---- vibrance --------------------------------------------------------------------------------------

Vibrance::Vibrance(float amount) : amount_(amount) {}

void Vibrance::apply(float* px, int count, const PixelRowPosition&) const {
    for (int i = 0; i < count; ++i) {
        float* p = px + 4 * i;
        const float high = std::max(p[0], std::max(p[1], p[2]));
        const float low = std::min(p[0], std::min(p[1], p[2]));
        // Values may lie outside 0…1 here, so the spread can exceed 1. Without the limit, a
        // positive amount would then mute such colours instead of leaving them alone.
        const float saturation = clamp01(high - low);
        // With amount 0.3, a spread of 0.2 gives a factor of 1.24 and a spread of 1 gives 1.
        // Scaling about the luma grey keeps the pixel's luma.
        const Float4 factor = splat(1.0f + amount_ * (1.0f - saturation));
        const Float4 grey = splat(luma(p));
        storeColour(p, grey + (load4(p) - grey) * factor);
    }
}

// ---- temperature and tint --------------------------------------------------------------------------

namespace {

using Matrix3d = Matrix3x3::Matrix;
using Matrix3x3::inverse;
using Matrix3x3::multiply;

// Linear sRGB (D65) to CIE XYZ.
constexpr Matrix3d kRGBToXYZ{0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                             0.0721750, 0.0193339, 0.1191920, 0.9503041};
// The Bradford cone-response matrix.
constexpr Matrix3d kBradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};

// The Planckian locus in CIE 1960 uv (Krystek's rational approximation, 1000…15000 K).
std::array<double, 2> planckianUV(double t) {
    const double u =
        (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1.0 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v =
        (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1.0 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    return {u, v};
}

// Turns the chromaticity into XYZ with Y fixed at 1, so two whites differ in colour only and the
// adaptation between them is not given an extra brightness change.
std::array<double, 3> whiteXYZ(double temperature, double tint) {
    const std::array<double, 2> xy = TemperatureAndTint::whitePoint(temperature, tint);
    return {xy[0] / xy[1], 1.0, (1.0 - xy[0] - xy[1]) / xy[1]};
}

}  // namespace

std::array<double, 2> TemperatureAndTint::whitePoint(double temperature, double tint) {
    // A temperature that is not finite is replaced first, since clamp would let NaN through and it
    // would spread to the whole matrix.
    const double t = std::clamp(std::isfinite(temperature) ? temperature : double(kNeutralTemperature),
                                double(kMinimumTemperature), double(kMaximumTemperature));
    const std::array<double, 2> uv = planckianUV(t);
    // The normal to the locus pointing to higher v (the green side).
    const std::array<double, 2> ahead = planckianUV(t + 1.0);
    // A step of one kelvin along the locus gives its local direction.
    const double du = ahead[0] - uv[0];
    const double dv = ahead[1] - uv[1];
    const double length = std::hypot(du, dv);
    // A tint of 100 moves the white 0.025 in uv.
    const double offset = (std::isfinite(tint) ? tint : 0.0) * kDuvPerTint;
    double u = uv[0];
    double v = uv[1];
    if (length > 0) {
        // Turns the direction by a right angle and scales it to unit length. The sign test that
        // follows makes a positive tint mean the same side at every temperature.
        double nu = dv / length;
        double nv = -du / length;
        if (nv < 0) {
            nu = -nu;
            nv = -nv;
        }
        u += nu * offset;
        v += nv * offset;
    }
    // The standard conversion from CIE 1960 uv to CIE 1931 xy.
    const double denominator = 2.0 * u - 8.0 * v + 4.0;
    return {3.0 * u / denominator, 2.0 * v / denominator};
}

TemperatureAndTint::TemperatureAndTint(float neutralTemperature, float neutralTint, float targetTemperature,
                                       float targetTint)
    : matrix_(kIdentity3) {
    // Equal settings keep the exact identity. Going through the inverses and products would leave
    // small rounding errors in a step that should change nothing.
    if (neutralTemperature == targetTemperature && neutralTint == targetTint) return;
    const std::array<double, 3> source = whiteXYZ(neutralTemperature, neutralTint);
    const std::array<double, 3> target = whiteXYZ(targetTemperature, targetTint);
    const std::array<double, 3> sourceCone = Matrix3x3::apply(kBradford, source);
    const std::array<double, 3> targetCone = Matrix3x3::apply(kBradford, target);
    // One gain per cone response, chosen so that the source white lands exactly on the target
    // white.
    const Matrix3d scale{targetCone[0] / sourceCone[0], 0, 0, 0, targetCone[1] / sourceCone[1], 0, 0, 0,
                         targetCone[2] / sourceCone[2]};
    // Read from right to left: into cone space, scale, and back. The next product wraps this in
    // the conversion from RGB to XYZ and its inverse, leaving a single matrix for apply.
    const Matrix3d adaptation = multiply(inverse(kBradford), multiply(scale, kBradford));
    const Matrix3d rgb = multiply(inverse(kRGBToXYZ), multiply(adaptation, kRGBToXYZ));
    for (size_t i = 0; i < 9; ++i)
        matrix_[i] = float(rgb[i]);
}

std::optional<ColourAffine> TemperatureAndTint::affine() const {
    ColourAffine map;
    // The map is filled from the rounded float matrix, not from the double one, so it has the same
    // coefficients as apply.
    for (size_t i = 0; i < 9; ++i)
        map.matrix[i] = matrix_[i];
    return map;
}

void TemperatureAndTint::apply(float* px, int count, const PixelRowPosition&) const {
    const Matrix3& m = matrix_;
    // The matrix by columns, so that each input channel scales one column.
    const Float4 red{m[0], m[3], m[6], 0};
    const Float4 green{m[1], m[4], m[7], 0};
    const Float4 blue{m[2], m[5], m[8], 0};
    for (int i = 0; i < count; ++i) {
        float* p = px + 4 * i;
        storeColour(p, red * p[0] + green * p[1] + blue * p[2]);
    }
}

// ---- highlights and shadows ------------------------------------------------------------------------

namespace {
// How far the shadow and highlight curves reach at amount 1 (the lift at luminance 1/3 is
// kShadowReach × 4/27, the darkening at 3/4 is kHighlightReach × 27/256).
constexpr float kShadowLiftReach = 1.5f;
// At shadow amount −1 this reach turns x into 2x² − x³, which is flat at black and rises
// everywhere above it. A larger reach would make the darkest tones fold over.
constexpr float kShadowDeepenReach = 1.0f;
// Tied to the limits of the highlight amount: with neutral shadows, the slope of the curve just
// reaches zero at luminance 0.5 for amount −1, and at white for amount 1.5.
constexpr float kHighlightReach = 2.0f;
}  // namespace

HighlightShadowAdjust::HighlightShadowAdjust(float highlights, float shadows)
    : highlights_(std::clamp(std::isfinite(highlights) ? highlights : kNeutralHighlights, kMinimumHighlights,
                             kMaximumHighlights)),
      shadows_(std::clamp(std::isfinite(shadows) ? shadows : kNeutralShadows, kMinimumShadows, kMaximumShadows)) {}

inline float HighlightShadowAdjust::curve(float l) const {
    // Only the corrections use the limited value; the result starts from l itself. A luminance of
    // 1.2 gives x = 1, both corrections vanish, and 1.2 comes back unchanged.
    const float x = clamp01(l);
    const float inverse = 1.0f - x;
    // Lifting and deepening have their own reach because the curve tolerates different amounts
    // before it folds. At amount 0 the choice has no effect.
    const float shadowReach = shadows_ > 0 ? kShadowLiftReach : kShadowDeepenReach;
    // Shadows: x (1 − x)² peaks in the lower third and vanishes at black and white.
    const float shadowDelta = shadows_ * shadowReach * x * inverse * inverse;
    // Highlights: x³ (1 − x) peaks at three quarters and leaves white in place.
    const float highlightDelta = (highlights_ - 1.0f) * kHighlightReach * x * x * x * inverse;
    return l + shadowDelta + highlightDelta;
}

float HighlightShadowAdjust::mapLuminance(float l) const {
    return curve(l);
}

void HighlightShadowAdjust::apply(float* px, int count, const PixelRowPosition&) const {
    for (int i = 0; i < count; ++i) {
        float* p = px + 4 * i;
        const float l = luma(p);
        // Adding one delta to all three channels moves the luma by exactly that delta, as the
        // weights sum to 1, and keeps the differences between channels. Single channels may leave
        // 0…1.
        const float delta = curve(l) - l;
        p[0] += delta;
        p[1] += delta;
        p[2] += delta;
    }
}

// ---- gamma -----------------------------------------------------------------------------------------

GammaAdjust::GammaAdjust(float power) : power_(power) {
    // Sampled on u = √(x / kTableTop), so the steps are finest near black where x^p (p < 1) is
    // steepest; the range reaches above white because exposure pushes values there.
    for (int k = 0; k <= kTableSteps; ++k) {
        // The first entry above zero stands for 4 / 4096², about 2.4e-7. Input 1 falls exactly on
        // entry 2048, so white is reproduced without interpolation error.
        const double u = double(k) / kTableSteps;
        table_[size_t(k)] = float(std::pow(u * u * kTableTop, double(power)));
    }
}

inline float GammaAdjust::mapInline(float v) const {
    if (v >= 0.0f && v <= kTableTop) {
        const float position = std::sqrt(v * (1.0f / kTableTop)) * float(kTableSteps);
        // An input of exactly 4 gives position 4096. Capping the index at 4095 makes t equal 1, so
        // the last entry is read and nothing beyond it.
        const int k = std::min(int(position), kTableSteps - 1);
        const float t = position - float(k);
        return table_[size_t(k)] + (table_[size_t(k) + 1] - table_[size_t(k)]) * t;
    }
    // The power is taken of the magnitude, as pow gives NaN for a negative base with a fractional
    // exponent: −0.25 at power 0.5 becomes −0.5. NaN fails both comparisons and stays NaN.
    return v >= 0.0f ? std::pow(v, power_) : -std::pow(-v, power_);  // far beyond white, or NaN
}

float GammaAdjust::map(float v) const {
    return mapInline(v);
}

void GammaAdjust::apply(float* px, int count, const PixelRowPosition&) const {
    const Float4 scale = splat(1.0f / kTableTop);
    for (int i = 0; i < count; ++i) {
        float* p = px + 4 * i;
        const Float4 v = load4(p);
        // The table positions of the three channels at once; values off the table take the exact road.
        const Float4 position = sqrt4(v * scale) * float(kTableSteps);
        for (int c = 0; c < 3; ++c) {
            // The range test has to come before the conversion to int, because a negative lane has
            // a NaN position and converting that is undefined. The lookup repeats the one in
            // mapInline, and the two must be changed together for map and apply to agree.
            if (v[c] >= 0.0f && v[c] <= kTableTop) {
                const int k = std::min(int(position[c]), kTableSteps - 1);
                const float t = position[c] - float(k);
                p[c] = table_[size_t(k)] + (table_[size_t(k) + 1] - table_[size_t(k)]) * t;
            } else {
                p[c] = mapInline(v[c]);
            }
        }
    }
}

// ---- invert ----------------------------------------------------------------------------------------

std::optional<ColourAffine> ColourInvert::affine() const {
    // Must match apply, which computes 1 − c without limits, so an input of 1.2 becomes −0.2 and a
    // second inversion brings it back.
    ColourAffine map;
    map.matrix = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
    map.offset = {1, 1, 1};
    return map;
}

void ColourInvert::apply(float* px, int count, const PixelRowPosition&) const {
    for (int i = 0; i < count; ++i)
        storeColour(px + 4 * i, splat(1.0f) - load4(px + 4 * i));
}

// ---- colour matrix ---------------------------------------------------------------------------------

ColourMatrix::ColourMatrix(const Vector& red, const Vector& green, const Vector& blue, const Vector& alpha,
                           const Vector& bias)
    : rows_{red, green, blue, alpha}, bias_(bias) {}

void ColourMatrix::apply(float* px, int count, const PixelRowPosition&) const {
    for (int i = 0; i < count; ++i) {
        float* p = px + 4 * i;
        // The inputs are copied because each output depends on all four. Without the copy, green
        // would be computed from the new red.
        const float in[4] = {p[0], p[1], p[2], p[3]};
        for (int c = 0; c < 4; ++c) {
            const Vector& row = rows_[size_t(c)];
            p[c] = row[0] * in[0] + row[1] * in[1] + row[2] * in[2] + row[3] * in[3] + bias_[size_t(c)];
        }
    }
}

// ---- 3D lookup table -------------------------------------------------------------------------------

CubeLUTLookup::CubeLUTLookup(int dimension, const QByteArray& cubeData, float intensity)
    : dimension_(dimension),
      data_(cubeData),
      entries_(reinterpret_cast<const float*>(data_.constData())),
      intensity_(intensity) {}

// The dimension must be at least 2, since each cell spans two entries along every axis. entries_
// points into the buffer held by data_, so data_ has to be initialised first, which the order of
// the members ensures.
void CubeLUTLookup::apply(float* px, int count, const PixelRowPosition&) const {
    const int n = dimension_;
    const float scale = float(n - 1);
    // Strides count floats, not entries: with 33 entries per axis, a step in green is 132 floats
    // and a step in blue is 4356.
    const std::size_t strideG = std::size_t(n) * 4;
    const std::size_t strideB = std::size_t(n) * std::size_t(n) * 4;
    const bool full = intensity_ == 1.0f;
    for (int i = 0; i < count; ++i) {
        float* p = px + 4 * i;
        const float r = clamp01(p[0]) * scale;
        const float g = clamp01(p[1]) * scale;
        const float b = clamp01(p[2]) * scale;
        // With 33 entries, 0.5 maps to 16 with fraction 0. An input of 1 maps to 32, is held in
        // cell 31 and gets fraction 1, so the upper neighbour read below still exists.
        const int ir = std::min(int(r), n - 2);
        const int ig = std::min(int(g), n - 2);
        const int ib = std::min(int(b), n - 2);
        const Float4 fr = splat(r - float(ir));
        const Float4 fg = splat(g - float(ig));
        const Float4 fb = splat(b - float(ib));
        const float* c000 = entries_ + std::size_t(ib) * strideB + std::size_t(ig) * strideG + std::size_t(ir) * 4;
        const float* c001 = c000 + strideB;
        // The a values lie on the lower blue plane and the b values on the upper one. Their first
        // digit is the step in red, the second the step in green.
        const Float4 a00 = load4(c000), a10 = load4(c000 + 4), a01 = load4(c000 + strideG),
                     a11 = load4(c000 + strideG + 4);
        const Float4 b00 = load4(c001), b10 = load4(c001 + 4), b01 = load4(c001 + strideG),
                     b11 = load4(c001 + strideG + 4);
        // Red is interpolated first, so in the x values the digits now mean green and blue. Green
        // and then blue follow, turning eight corners into four, two and one.
        const Float4 x00 = a00 + (a10 - a00) * fr;
        const Float4 x10 = a01 + (a11 - a01) * fr;
        const Float4 x01 = b00 + (b10 - b00) * fr;
        const Float4 x11 = b01 + (b11 - b01) * fr;
        const Float4 y0 = x00 + (x10 - x00) * fg;
        const Float4 y1 = x01 + (x11 - x01) * fg;
        const Float4 mapped = y0 + (y1 - y0) * fb;
        // The mix uses the unlimited input, so 1.5 mapped to 1 at intensity 0.5 gives 1.25. At
        // full intensity the table value is taken as it is, free of rounding from the mix.
        for (int c = 0; c < 3; ++c)
            p[c] = full ? mapped[c] : p[c] + (mapped[c] - p[c]) * intensity_;
    }
}

// ---- vignette --------------------------------------------------------------------------------------

Vignette::Vignette(float intensity, float radius)
    : Vignette(intensity, radius > 1.0f ? 1.0f - 1.0f / radius : 0.0f, 1.0f) {}

// The outer radius is pushed just past the inner one, so that equal radii do not make apply divide
// by zero. Through the radius constructor, 2 gives a fall from 0.5 to 1, and 1 or less starts the
// fall at the centre.
Vignette::Vignette(float intensity, float inner, float outer)
    : intensity_(intensity), innerRadius_(inner), outerRadius_(std::max(outer, inner + 1e-6f)) {}

Vignette Vignette::withPixelRadius(float intensity, float radius, QSize imageSize) {
    const float halfDiagonal = halfDiagonalOf(imageSize.width(), imageSize.height());
    // For 4000 × 3000 pixels the half-diagonal is 2500, so a radius of 1250 pixels gives outer 0.5
    // and inner 0.25.
    const float outer = std::max(radius, 0.0f) / halfDiagonal;
    return Vignette(intensity, outer * 0.5f, outer);
}

float Vignette::halfDiagonalOf(int width, int height) {
    const float cx = float(width) * 0.5f;
    const float cy = float(height) * 0.5f;
    // The floor keeps the divisions by this value finite for an empty size.
    return std::max(std::sqrt(cx * cx + cy * cy), 0.5f);
}

void Vignette::apply(float* px, int count, const PixelRowPosition& position) const {
    const float cx = float(position.imageWidth) * 0.5f;
    const float cy = float(position.imageHeight) * 0.5f;
    const float halfDiagonal = halfDiagonalOf(position.imageWidth, position.imageHeight);
    // Distances are measured from pixel centres, hence the half. The vertical part is the same for
    // the whole row and is computed once.
    const float dy = (float(position.y) + 0.5f - cy) / halfDiagonal;
    const float span = outerRadius_ - innerRadius_;
    for (int i = 0; i < count; ++i) {
        const float dx = (float(position.x + i) + 0.5f - cx) / halfDiagonal;
        const float t = clamp01((std::sqrt(dx * dx + dy * dy) - innerRadius_) / span);
        // Halfway through the fall t and its smoothstep are both 0.5, so intensity 0.8 gives a
        // factor of 0.6. The lower limit stops an intensity above 1 from making colours negative.
        const float factor = std::max(0.0f, 1.0f - intensity_ * t * t * (3.0f - 2.0f * t));
        px[4 * i] *= factor;
        px[4 * i + 1] *= factor;
        px[4 * i + 2] *= factor;
    }
}

// ---- grain -----------------------------------------------------------------------------------------

namespace {
// Scrambles the bits with shifts and odd multipliers. Each step can be undone, so different inputs
// give different outputs, and the unsigned arithmetic wraps by definition. Changing a constant
// changes the grain of every image.
inline std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
}  // namespace

std::array<float, 4> FilmGrain::randomAt(int x, int y) {
    // y is hashed before it is joined with x, so the coordinates play different parts. Negative
    // coordinates wrap to large unsigned values and are valid too.
    const std::uint32_t seed = mix(std::uint32_t(x) * 0x9E3779B1U ^ mix(std::uint32_t(y) + 0x632BE5ABU));
    std::array<float, 4> values{};
    // The channel number varies the seed, giving four values per pixel. Dropping 8 bits leaves 24,
    // which a float holds exactly, so the largest result is 16777215 / 16777216 and 1 is never
    // reached.
    for (std::uint32_t c = 0; c < 4; ++c)
        values[c] = float(mix(seed + c * 0x85EBCA6BU) >> 8) * (1.0f / 16777216.0f);
    return values;
}

FilmGrain::FilmGrain(float layerAlpha, float contrast) : layerAlpha_(layerAlpha), contrast_(contrast) {}

void FilmGrain::apply(float* px, int count, const PixelRowPosition& position) const {
    for (int i = 0; i < count; ++i) {
        const std::array<float, 4> noise = randomAt(position.x + i, position.y);
        // Saturation 0 (the luma grey), then contrast about mid-grey.
        const float grey = clamp01((luma(noise.data()) - 0.5f) * contrast_ + 0.5f);
        const float alpha = clamp01(layerAlpha_ * noise[3]);
        float* p = px + 4 * i;
        for (int c = 0; c < 3; ++c) {
            // Overlay needs a background in 0…1, but only its difference is added to the original
            // value. At 1.3 the background is 1, the difference is 0, and 1.3 survives. The
            // difference also vanishes at black and for a grey of 0.5, so grain shows in the tones
            // between.
            const float background = clamp01(p[c]);
            p[c] += (overlay(background, grey) - background) * alpha;
        }
    }
}
