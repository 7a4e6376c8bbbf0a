#pragma once
// The per-pixel colour kernels of the render chain. Each is one small class: its parameters and
// their neutral values are declared here, next to one line saying what it does; the chain that
// orders them is the render engine's. All work on gamma-encoded sRGB values (not linear light), as
// a filter chain in an sRGB working space does, on unpremultiplied RGBA floats; alpha is never
// changed. Values are not clamped between steps unless the effect needs it (a table lookup).
//
// Threading: kernels are immutable after construction; `apply` is safe from any thread.
#include "KestImageCore/Render/RenderPipeline.h"

#include <QByteArray>
#include <array>
#include <cstdint>

namespace ColourKernels {

// Rec. 709 luma weights: the grey that saturation mixes towards, and the luma that sharpening,
// noise reduction and automatic tone work on, in every chain.
inline constexpr float kLumaRed = 0.2126f;
inline constexpr float kLumaGreen = 0.7152f;
inline constexpr float kLumaBlue = 0.0722f;

inline float luma(const float* rgb) {
    return kLumaRed * rgb[0] + kLumaGreen * rgb[1] + kLumaBlue * rgb[2];
}
inline float clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}  // NaN gives 0

// Overlay blend of one channel of a layer `s` onto a background `b` (both 0…1).
inline float overlay(float b, float s) {
    return b <= 0.5f ? 2.0f * s * b : 1.0f - 2.0f * (1.0f - s) * (1.0f - b);
}

// One pixel as a four-lane value (GCC and Clang vector extensions), for kernels that treat red,
// green and blue alike; alpha rides along in the fourth lane and is put back afterwards.
typedef float Float4 __attribute__((vector_size(16)));
inline Float4 load4(const float* p) {
    Float4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void storeColour(float* p, Float4 v) {
    v[3] = p[3];
    __builtin_memcpy(p, &v, sizeof v);
}
inline Float4 splat(float v) {
    return Float4{v, v, v, v};
}
// Square root of each lane (one instruction on SSE; lanes below zero or NaN give NaN).
inline Float4 sqrt4(Float4 v) {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    return Float4{__builtin_sqrtf(v[0]), __builtin_sqrtf(v[1]), __builtin_sqrtf(v[2]), __builtin_sqrtf(v[3])};
#endif
}

using Matrix3 = std::array<float, 9>;  // row-major
inline constexpr Matrix3 kIdentity3{1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace ColourKernels

// out = matrix × (red, green, blue) + offset: what a run of affine steps becomes once fused.
class AffineColour final : public ColourStep {
public:
    explicit AffineColour(const ColourAffine& map);
    void apply(float* rgba, int count, const PixelRowPosition&) const override;
    std::optional<ColourAffine> affine() const override { return map_; }

private:
    ColourAffine map_;
    ColourKernels::Float4 columns_[3];
    ColourKernels::Float4 offset_;
};

// Multiplies the colour values by 2 to the power EV.
class ExposureAdjust final : public ColourStep {
public:
    static constexpr float kNeutralEV = 0.0f;
    explicit ExposureAdjust(float ev);
    void apply(float* rgba, int count, const PixelRowPosition&) const override;
    std::optional<ColourAffine> affine() const override;

private:
    float gain_;
};

// Mixes with the luma grey for saturation (0 grey, 1 unchanged), adds brightness, then scales
// contrast about mid-grey — in that order.
class ColourControls final : public ColourStep {
public:
    static constexpr float kNeutralBrightness = 0.0f;
    static constexpr float kNeutralContrast = 1.0f;
    static constexpr float kNeutralSaturation = 1.0f;
    ColourControls(float brightness, float contrast, float saturation);
    void apply(float* rgba, int count, const PixelRowPosition&) const override;
    std::optional<ColourAffine> affine() const override;

private:
    float brightness_;
    float contrast_;
    float saturation_;
};

// Raises the saturation of weakly saturated colours more than that of strong ones (a negative
// amount mutes them); fully saturated colours and greys stay as they are.
class Vibrance final : public ColourStep {
public:
    static constexpr float kNeutralAmount = 0.0f;
    explicit Vibrance(float amount);
    void apply(float* rgba, int count, const PixelRowPosition&) const override;

private:
    float amount_;
};

// White balance: adapts white from a source neutral (temperature in kelvin, tint) to a target
// neutral with the Bradford transform. Both whites lie on the Planckian locus, the tint moving them
// off it (positive towards green, which the adaptation then removes, so the picture turns magenta).
class TemperatureAndTint final : public ColourStep {
public:
    static constexpr float kNeutralTemperature = 6500.0f;
    static constexpr float kNeutralTint = 0.0f;
    // The locus approximation holds over this range; temperatures outside are limited to it.
    static constexpr float kMinimumTemperature = 1000.0f;
    static constexpr float kMaximumTemperature = 15000.0f;
    // Distance from the locus in CIE 1960 uv per unit of tint.
    static constexpr double kDuvPerTint = 0.00025;

    TemperatureAndTint(float neutralTemperature, float neutralTint, float targetTemperature, float targetTint);
    void apply(float* rgba, int count, const PixelRowPosition&) const override;
    std::optional<ColourAffine> affine() const override;

    // The CIE 1931 chromaticity (x, y) of a white of this temperature and tint.
    static std::array<double, 2> whitePoint(double temperature, double tint);
    // The RGB-to-RGB matrix the kernel applies.
    const ColourKernels::Matrix3& matrix() const { return matrix_; }

private:
    ColourKernels::Matrix3 matrix_;
};

// Highlight amount 1 leaves highlights, lower darkens them; shadow amount 0 leaves shadows, higher
// lightens them (negative darkens). A luminance curve that keeps black and white in place.
class HighlightShadowAdjust final : public ColourStep {
public:
    static constexpr float kNeutralHighlights = 1.0f;
    static constexpr float kNeutralShadows = 0.0f;
    // Beyond these the curve would fold over (a brighter input giving a darker output).
    static constexpr float kMinimumHighlights = -1.0f;
    static constexpr float kMaximumHighlights = 1.5f;
    static constexpr float kMinimumShadows = -1.0f;
    static constexpr float kMaximumShadows = 2.0f;
    HighlightShadowAdjust(float highlights, float shadows);
    void apply(float* rgba, int count, const PixelRowPosition&) const override;
    // The luminance curve itself, for 0 ≤ luminance ≤ 1.
    float mapLuminance(float luminance) const;

private:
    float curve(float luminance) const;
    float highlights_;
    float shadows_;
};

// Raises each colour channel to the power (the sign of negative values is kept). Values in 0…4 go
// through a table of the curve (within 1e-4 of the exact power, far below one 8-bit level).
class GammaAdjust final : public ColourStep {
public:
    static constexpr float kNeutralPower = 1.0f;
    explicit GammaAdjust(float power);
    void apply(float* rgba, int count, const PixelRowPosition&) const override;
    float map(float value) const;

private:
    float mapInline(float value) const;
    static constexpr int kTableSteps = 4096;
    static constexpr float kTableTop = 4.0f;
    float power_;
    std::array<float, kTableSteps + 1> table_{};
};

// Each colour channel c becomes 1 − c.
class ColourInvert final : public ColourStep {
public:
    void apply(float* rgba, int count, const PixelRowPosition&) const override;
    std::optional<ColourAffine> affine() const override;
};

// Each output channel is the dot product of the input RGBA with that channel's vector, plus the
// bias. The identity vectors are the neutral values. Unlike the other kernels it may change alpha.
class ColourMatrix final : public ColourStep {
public:
    using Vector = std::array<float, 4>;
    static constexpr Vector kIdentityRed{1, 0, 0, 0};
    static constexpr Vector kIdentityGreen{0, 1, 0, 0};
    static constexpr Vector kIdentityBlue{0, 0, 1, 0};
    static constexpr Vector kIdentityAlpha{0, 0, 0, 1};
    static constexpr Vector kNeutralBias{0, 0, 0, 0};
    ColourMatrix(const Vector& red, const Vector& green, const Vector& blue, const Vector& alpha, const Vector& bias);
    void apply(float* rgba, int count, const PixelRowPosition&) const override;

private:
    std::array<Vector, 4> rows_;
    Vector bias_;
};

// Maps red, green and blue (limited to 0…1) through a 3D table with trilinear interpolation between
// its entries, then mixes with the input: (1 − t) × input + t × mapped.
class CubeLUTLookup final : public ColourStep {
public:
    // `cubeData`: dimension³ entries of four floats, red fastest. The caller has checked the size.
    CubeLUTLookup(int dimension, const QByteArray& cubeData, float intensity);
    void apply(float* rgba, int count, const PixelRowPosition&) const override;

private:
    int dimension_;
    QByteArray data_;  // shared with the table, kept alive for the step's life
    const float* entries_;
    float intensity_;
};

// Darkens towards the edges by the intensity: nothing inside an inner radius, then a smooth fall
// (smoothstep) to 1 − intensity at the outer radius and beyond. Radii are fractions of the
// half-diagonal, the distance from the centre to a corner.
class Vignette final : public ColourStep {
public:
    static constexpr float kNeutralIntensity = 0.0f;
    static constexpr float kDefaultRadius = 1.0f;
    // The fall starts 1 − 1/radius of the way to the corners and ends at them.
    Vignette(float intensity, float radius);
    Vignette(float intensity, float inner, float outer);
    // The fall starts at half of `radius` pixels from the centre and ends at `radius`.
    static Vignette withPixelRadius(float intensity, float radius, QSize imageSize);
    void apply(float* rgba, int count, const PixelRowPosition& position) const override;

private:
    static float halfDiagonalOf(int width, int height);
    float intensity_;
    float innerRadius_;
    float outerRadius_;
};

// Film grain: a fixed field of uniform random values (four per pixel, a hash of the position, so
// every render of the same size gets the same grain) made grey, given contrast about mid-grey, given
// alpha = layerAlpha × its fourth random value, and overlay-blended onto the image.
class FilmGrain final : public ColourStep {
public:
    FilmGrain(float layerAlpha, float contrast);
    void apply(float* rgba, int count, const PixelRowPosition& position) const override;
    // The random field: four uniform values 0…1 at a pixel.
    static std::array<float, 4> randomAt(int x, int y);

private:
    float layerAlpha_;
    float contrast_;
};
