#pragma once
// The three output colour spaces of an export as ICC profiles built with lcms2 from their
// published primaries, white point and tone curve (no profile file is copied from anywhere), and
// the conversion of an image's pixels into one of them.
//
// Threading: safe from any thread; each profile is built once per process. Failure: an empty
// profile or a null image, never an exception.
#include "LensmereCore/Models/ExportColorProfile.h"

#include <QByteArray>
#include <QImage>

namespace ExportColorProfileICC {

// The ICC bytes of the profile's colour space; empty for `preserve`. Descriptions:
// "sRGB IEC61966-2.1", "Display P3", "Adobe RGB (1998)".
QByteArray iccProfile(ExportColorProfile profile);

// `image` (in the colour space it carries, sRGB when it carries none) redrawn into the space of
// `targetProfile`: a new RGBA8888 premultiplied image of the same size that carries that space
// (its `colorSpace().iccProfile()` is `targetProfile`). Null when either profile cannot be used.
QImage convert(const QImage& image, const QByteArray& targetProfile);

}  // namespace ExportColorProfileICC
