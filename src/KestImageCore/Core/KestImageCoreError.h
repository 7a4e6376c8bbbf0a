#pragma once
// The error of the image engines (codec, segmentation, super-resolution): which case failed, the
// file name, reason or detail it was raised with (`payload`), and the text shown to the user.
#include "KestKit/Utilities/KestError.h"

#include <QString>

class KestImageCoreError : public KestError {
public:
    enum class Case {
        unreadableImage,
        encodingFailed,
        coreMLModelUnavailable,
        noForegroundSubject,
        maskGenerationFailed
    };

    static KestImageCoreError unreadableImage(const QString& fileName);
    static KestImageCoreError encodingFailed(const QString& reason);
    static KestImageCoreError coreMLModelUnavailable(const QString& detail);
    static KestImageCoreError noForegroundSubject();
    static KestImageCoreError maskGenerationFailed();

    Case errorCase() const { return case_; }
    const QString& payload() const { return payload_; }

private:
    KestImageCoreError(Case errorCase, QString payload, QString description);
    Case case_;
    QString payload_;
};
