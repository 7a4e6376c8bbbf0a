#pragma once
// The export service's error: one case, `encodingFailed`, whose message is the whole description
// (English only), for example "Unsupported export format: WebP (.webp)".
#include "KestKit/Utilities/KestError.h"

class ImageExportError : public KestError {
public:
    enum class Case { encodingFailed };

    static ImageExportError encodingFailed(const QString& message);

    Case errorCase() const { return Case::encodingFailed; }

private:
    explicit ImageExportError(const QString& message);
};
