#pragma once
// Metadata fixtures: tags written into image files with exiv2, as a camera or a photo manager
// would have left them. Values are exiv2's text forms ("1/250", "48/1 51/1 3024/100",
// "lang=x-default Title"); a key given twice adds a second IPTC dataset or XMP array item.
// Safe from any thread.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace TestMetadata {

using Assignments = QList<QPair<QString, QString>>;

// Adds (or replaces) the tags in the file; false when exiv2 cannot write it.
bool tag(const QString& path, const Assignments& assignments);
// Sets an Exif ASCII tag to exactly these bytes (which need not be UTF-8); false when exiv2 cannot
// write the file.
bool tagBytes(const QString& path, const char* key, const QByteArray& bytes);
// The text of one tag as exiv2 reads it back ("Exif.Image.Make" …), none when absent.
std::optional<QString> read(const QString& path, const QString& key);
// Every key exiv2 finds in the file (Exif, IPTC and XMP), in file order.
QList<QString> keys(const QString& path);
// The ICC profile exiv2 finds in the file; empty when none.
QByteArray iccProfile(const QString& path);
// The bytes of a JPEG from its first start-of-scan marker on: equal when the compressed pixels are.
QByteArray jpegScanData(const QString& path);

}  // namespace TestMetadata
