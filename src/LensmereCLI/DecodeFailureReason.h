#pragma once
// The decoders' reason for a file that gave no pixels, for the commands of the pixel module: a
// file no decoder knows is "Not an image file"; one a decoder knows but could not decode (a PNG
// whose chunks do not fit in it, a truncated JPEG) is damaged. Never for the thin front end, which
// does not link the decoders.
#include "KestImageCore/Decode/KestImageLoader.h"

#include <QString>

namespace LensmereCommands {

inline QString decodeFailureReason(const QString& path) {
    KestDecodeFailure failure = KestDecodeFailure::none;
    KestImageLoader::open(path, &failure);
    switch (failure) {
        case KestDecodeFailure::none:  // it opened, so its pixels are what failed
        case KestDecodeFailure::corrupt:
            return kestDecodeFailureText(KestDecodeFailure::corrupt);
        case KestDecodeFailure::tooLarge:
            return kestDecodeFailureText(failure);
        default:
            return QStringLiteral("Not an image file");
    }
}

}  // namespace LensmereCommands
