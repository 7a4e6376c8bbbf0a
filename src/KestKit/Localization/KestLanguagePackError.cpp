/*
 * Turns a kind of failure and a path into the message given to the base class, and keeps the kind
 * so that callers can branch on it.
 */
#include "KestKit/Localization/KestLanguagePackError.h"

namespace {

QString describe(KestLanguagePackError::Kind kind, const QString& path) {
    // The path is empty when only bytes were parsed, and the message then names no file.
    const QString name =
        path.isEmpty() ? QStringLiteral("The language pack") : QStringLiteral("The language pack \"%1\"").arg(path);
    switch (kind) {
        case KestLanguagePackError::Kind::unreadable:
            return name + QStringLiteral(" could not be read.");
        case KestLanguagePackError::Kind::tooLarge:
            return name + QStringLiteral(" is too large.");
        case KestLanguagePackError::Kind::badCompression:
            return name + QStringLiteral(" is not a valid LZFSE stream.");
        case KestLanguagePackError::Kind::notJSON:
            return name + QStringLiteral(" is not a JSON object.");
        case KestLanguagePackError::Kind::wrongShape:
            return name + QStringLiteral(" holds values that are not texts.");
    }
    // Reached only by a value outside the enumeration. Without a default label, compilers can warn
    // when a new kind is not handled above.
    return name + QStringLiteral(" could not be read.");
}

}  // namespace

KestLanguagePackError::KestLanguagePackError(Kind kind, const QString& path)
    : KestError(describe(kind, path)), kind_(kind) {}
