#pragma once
// The errors of contact sheets, strips and PDF albums: a drawing or serialisation step that failed
// (with its message) or no image to work with. Renaming reports the file system's own errors
// instead (FileMoveError).
#include "KestKit/Utilities/KestError.h"

class CreativeOutputsError : public KestError {
public:
    enum class Case { renderFailed, noImages };

    static CreativeOutputsError renderFailed(const QString& message);
    static CreativeOutputsError noImages();

    Case errorCase() const { return case_; }

private:
    CreativeOutputsError(Case errorCase, const QString& description);
    Case case_;
};
