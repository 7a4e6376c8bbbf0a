#pragma once
// The metadata service's error: the domain "LensmereMetadata", an integer code and an English
// description fixed by the code. Files the service could not replace report the file system's
// reason as a plain KestError instead.
#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Services/Metadata/LensmereMetadataErrorCodes.h"

class LensmereMetadataError : public KestError, public LensmereMetadataErrorCodes {
public:
    explicit LensmereMetadataError(Code code);

    static QString domain() { return QStringLiteral("LensmereMetadata"); }
    Code code() const { return code_; }
    static QString descriptionFor(Code code);

private:
    Code code_;
};
