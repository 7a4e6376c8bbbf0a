/*
 * Stores the text in both encodings at construction, so what() converts nothing.
 */
#include "KestKit/Utilities/KestError.h"

// description_ is declared before utf8_, so it is already filled when converted.
KestError::KestError(QString description) : description_(std::move(description)), utf8_(description_.toUtf8()) {}
