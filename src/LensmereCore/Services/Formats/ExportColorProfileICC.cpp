/*
 * Builds ICC profiles from numeric recipes with lcms2 and converts image pixels between colour
 * spaces with them. A recipe becomes a serialised profile once, under a once flag, and later
 * requests share the stored bytes. The conversion takes such bytes as its target, opens them
 * beside the image's own profile, and runs one lcms2 transform over bands of rows in parallel. A
 * failure at any lcms2 step ends in an empty array or a null image.
 */
#include "LensmereCore/Services/Formats/ExportColorProfileICC.h"

#include <lcms2.h>
#include <QColorSpace>
#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>
#include "KestKit/Utilities/KestParallel.h"

namespace {

struct ProfileRecipe {
    const char* description;
    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    // When true, gamma is ignored, which is why the recipes with this curve leave it at 0.
    bool srgbCurve;  // the sRGB piecewise curve; otherwise a pure gamma
    double gamma;
};

constexpr cmsCIExyY kD65{0.3127, 0.3290, 1.0};

const ProfileRecipe& recipeFor(ExportColorProfile profile) {
    static const ProfileRecipe srgb{
        "sRGB IEC61966-2.1", kD65, {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}}, true, 0};
    static const ProfileRecipe p3{
        "Display P3", kD65, {{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}}, true, 0};
    // Adobe RGB (1998): gamma 563/256.
    static const ProfileRecipe adobe{
        "Adobe RGB (1998)", kD65, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, false, 563.0 / 256.0};
    switch (profile) {
        case ExportColorProfile::displayP3:
            return p3;
        case ExportColorProfile::adobeRGB:
            return adobe;
        // `preserve` would land here as well, but iccProfile returns before asking for its recipe.
        default:
            return srgb;
    }
}

QByteArray buildProfile(const ProfileRecipe& recipe) {
    cmsToneCurve* curve = nullptr;
    if (recipe.srgbCurve) {
        // IEC 61966-2-1: Y = ((a X + b) ^ g) for X >= d, else c X.
        const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        // Type 4 takes its parameters in the order g, a, b, c, d. The two pieces meet at d:
        // 0.04045 / 12.92 and ((0.04045 + 0.055) / 1.055) ^ 2.4 both give about 0.00313.
        curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    } else {
        curve = cmsBuildGamma(nullptr, recipe.gamma);
    }
    if (!curve) return {};
    // One curve serves red, green and blue. The profile keeps its own copy, so the curve is freed
    // once, right after the profile is created and before the null check, which covers the failure
    // path too.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&recipe.white, &recipe.primaries, curves);
    cmsFreeToneCurve(curve);
    if (!profile) return {};

    QByteArray bytes;
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    // The chain stops at the first failure and leaves `bytes` empty, while the frees below still
    // run.
    if (description && copyright && cmsMLUsetASCII(description, "en", "US", recipe.description) &&
        cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely") &&
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, description) &&
        cmsWriteTag(profile, cmsSigCopyrightTag, copyright)) {
        cmsUInt32Number size = 0;
        // The first call has no buffer and only reports the size needed; the second writes into
        // the array resized to it.
        if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
            bytes.resize(qsizetype(size));
            if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
        }
    }
    if (description) cmsMLUfree(description);
    if (copyright) cmsMLUfree(copyright);
    cmsCloseProfile(profile);
    return bytes;
}

// lcms2 profile and transform handles are both plain void pointers, so each kind needs its own
// deleter to be released by the right call.
struct ProfileCloser {
    void operator()(void* profile) const {
        if (profile) cmsCloseProfile(profile);
    }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const {
        if (transform) cmsDeleteTransform(transform);
    }
};
using TransformHandle = std::unique_ptr<void, TransformDeleter>;

}  // namespace

namespace ExportColorProfileICC {

QByteArray iccProfile(ExportColorProfile profile) {
    if (profile == ExportColorProfile::preserve) return {};
    // Indexed by the enumeration's value, so a profile added to it needs a slot here and an entry
    // in the loop below. After the once call the array is only read.
    static std::array<QByteArray, 4> profiles;
    static std::once_flag once;
    std::call_once(once, [] {
        for (ExportColorProfile each :
             {ExportColorProfile::sRGB, ExportColorProfile::displayP3, ExportColorProfile::adobeRGB})
            profiles[size_t(each)] = buildProfile(recipeFor(each));
    });
    return profiles[size_t(profile)];
}

QImage convert(const QImage& input, const QByteArray& targetProfile) {
    if (input.isNull() || targetProfile.isEmpty()) return {};
    // Qt must accept the profile as well as lcms2, because the result is tagged with this colour
    // space at the end.
    const QColorSpace target = QColorSpace::fromIccProfile(targetProfile);
    if (!target.isValid()) return {};

    const QByteArray sourceBytes = input.colorSpace().isValid() ? input.colorSpace().iccProfile() : QByteArray();
    ProfileHandle source(sourceBytes.isEmpty()
                             ? cmsCreate_sRGBProfile()
                             : cmsOpenProfileFromMem(sourceBytes.constData(), cmsUInt32Number(sourceBytes.size())));
    ProfileHandle destination(cmsOpenProfileFromMem(targetProfile.constData(), cmsUInt32Number(targetProfile.size())));
    if (!source || !destination) return {};
    // No one-pixel cache: the transform is shared by the threads below.
    TransformHandle transform(cmsCreateTransform(source.get(), TYPE_RGBA_8_PREMUL, destination.get(),
                                                 TYPE_RGBA_8_PREMUL, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE));
    if (!transform) return {};

    // The layout has to match TYPE_RGBA_8_PREMUL, which the transform was created with for both
    // sides.
    const QImage pixels = input.format() == QImage::Format_RGBA8888_Premultiplied
                              ? input
                              : input.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage output(pixels.size(), QImage::Format_RGBA8888_Premultiplied);
    if (output.isNull() || pixels.isNull()) return {};

    // Bands of rows over the kit's pool: one transform call per row.
    const int height = pixels.height();
    const int bandHeight = 64;
    // Rounds up so a short last band is kept: 130 rows give (130 + 63) / 64 = 3 bands, the last
    // covering rows 128 and 129.
    const int bandCount = (height + bandHeight - 1) / bandHeight;
    void* shared = transform.get();
    const uchar* from = pixels.constBits();
    uchar* to = output.bits();  // detached here, once, before the threads start
    // Rows may be padded, so each image is stepped by its own stride rather than by width times
    // four.
    const qsizetype fromStride = pixels.bytesPerLine();
    const qsizetype toStride = output.bytesPerLine();
    const auto width = cmsUInt32Number(pixels.width());
    KestParallel::forEach(KestParallel::Pool::foreground, bandCount, [&](int band) {
        const int top = band * bandHeight;
        const int bottom = std::min(height, top + bandHeight);
        for (int y = top; y < bottom; ++y)
            cmsDoTransform(shared, from + y * fromStride, to + y * toStride, width);
    });
    // Only tags the image; the pixels were already converted above.
    output.setColorSpace(target);
    return output;
}

}  // namespace ExportColorProfileICC
