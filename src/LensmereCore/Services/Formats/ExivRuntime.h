#pragma once
// exiv2 as the metadata services use it: started once per process, silent, and with the few
// conversions between its values and Qt's that every caller needs.
//
// Threading: `ensureStarted` may be called from any thread at any time; the first call starts the
// XMP toolkit under a lock (exiv2's own start-up is not thread-safe) and hands the toolkit a lock of
// its own, after which exiv2 may be used from several threads on separate images.
// Failure: nothing here throws; exiv2's warnings and errors go to the silent category
// "lensmere.metadata" instead of standard error.
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <string>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(lcLensmereMetadata)

namespace ExivRuntime {

void ensureStarted();

// A path as exiv2's file functions take it (the file system's encoding).
std::string encodedPath(const QString& path);
// Text exiv2 holds as bytes: UTF-8 when the bytes are valid UTF-8, else Latin-1 (old IPTC and
// Exif writers used it), cut at the first NUL (Exif ASCII values carry one, or two strings).
QString decodeText(const std::string& bytes);
// UTF-8 that the plain rules made (KestPlainText, MetadataReading) as a QString, every character
// kept (QString::fromUtf8 would drop a leading byte order mark).
QString fromPlainText(std::string_view text);

}  // namespace ExivRuntime
