#pragma once
// Why a language pack could not be taken: the file, its compression or its JSON. Only the
// localization store's explicit loading of one pack reports these; searched packs are skipped.
#include "KestKit/Utilities/KestError.h"

class KestLanguagePackError : public KestError {
public:
    enum class Kind { unreadable, tooLarge, badCompression, notJSON, wrongShape };

    KestLanguagePackError(Kind kind, const QString& path);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};
