#pragma once
// The errors of contact sheets, strips and PDF albums: a drawing or serialisation step that failed
// (with its message), no image to work with, or the caller's cancellation token stopped the work. Renaming reports the
// file system's own errors instead (FileMoveError).
#include "KestKit/Utilities/KestError.h"

class CreativeOutputsError : public KestError {
public:
    enum class Case { renderFailed, noImages, cancelled };

    static CreativeOutputsError renderFailed(const QString& message);
    static CreativeOutputsError noImages();
    static CreativeOutputsError cancelled();

    Case errorCase() const { return case_; }

private:
    CreativeOutputsError(Case errorCase, const QString& description);
    Case case_;
};
