/*
 * Writes and reads back Exif, IPTC and XMP tags through exiv2, choosing the family by the key's
 * prefix; keys that start with neither "Exif." nor "Iptc." are treated as XMP. Each exiv2 call
 * opens the file anew through openFile and keeps nothing afterwards, so a read after a write shows
 * what is on disk. Exceptions end in the function that called openFile, as false, no value or an
 * empty or partial result. jpegScanData walks the JPEG bytes itself, without exiv2.
 */
#include "support/TestMetadata.h"

#include "LensmereCore/Services/Formats/ExivRuntime.h"

#include <QFile>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace TestMetadata {

namespace {

Exiv2::Image::AutoPtr openFile(const QString& path) {
    ExivRuntime::ensureStarted();
    Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(ExivRuntime::encodedPath(path)));
    // open takes over the file object, and `io` is empty afterwards.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    // Existing metadata must be loaded before a change: writeMetadata stores what the image object
    // holds, so tags not read here would be lost.
    image->readMetadata();
    return image;
}

}  // namespace

bool tag(const QString& path, const Assignments& assignments) {
    try {
        Exiv2::Image::AutoPtr image = openFile(path);
        QList<QString> seen;
        for (const auto& [key, value] : assignments) {
            const std::string k = key.toStdString();
            const std::string v = value.toStdString();
            // Must be worked out before the key is added on the next line. It separates a first
            // occurrence from a repeat within this call.
            const bool again = seen.contains(key);
            seen << key;
            if (key.startsWith("Exif.")) {
                // Creates the tag when absent. For a repeated Exif key the last value wins.
                image->exifData()[k].setValue(v);
            } else if (key.startsWith("Iptc.")) {
                Exiv2::IptcData& iptc = image->iptcData();
                // The first occurrence clears every dataset of this key already in the file;
                // repeats only add. With "x" in the file, assigning "a" then "b" leaves "a" and
                // "b".
                if (!again) {
                    for (auto it = iptc.begin(); it != iptc.end();)
                        it = it->key() == k ? iptc.erase(it) : it + 1;
                }
                Exiv2::Iptcdatum datum{Exiv2::IptcKey(k)};
                datum.setValue(v);
                iptc.add(datum);
            } else {
                Exiv2::XmpData& xmp = image->xmpData();
                // The first occurrence has created the property, so findKey finds it. Reading text
                // into an array value appends an item, so the value is cloned, extended and put
                // back.
                if (again) {
                    const auto it = xmp.findKey(Exiv2::XmpKey(k));
                    Exiv2::Value::AutoPtr copy = it->getValue();
                    copy->read(v);
                    it->setValue(copy.get());
                } else {
                    xmp[k].setValue(v);
                }
            }
        }
        // Changes live only in memory up to here, so an exception from an assignment leaves the
        // file as it was.
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool tagBytes(const QString& path, const char* key, const QByteArray& bytes) {
    try {
        Exiv2::Image::AutoPtr image = openFile(path);
        // An explicit AsciiValue fixes the type, and going from QByteArray to std::string carries
        // the bytes over without re-encoding.
        Exiv2::AsciiValue value;
        value.read(bytes.toStdString());
        image->exifData()[key].setValue(&value);
        image->writeMetadata();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<QString> read(const QString& path, const QString& key) {
    try {
        Exiv2::Image::AutoPtr image = openFile(path);
        const std::string k = key.toStdString();
        if (key.startsWith("Exif.")) {
            // findKey gives the first match, so of repeated IPTC datasets only the first is
            // returned.
            const auto it = image->exifData().findKey(Exiv2::ExifKey(k));
            if (it != image->exifData().end()) return QString::fromStdString(it->toString());
        } else if (key.startsWith("Iptc.")) {
            const auto it = image->iptcData().findKey(Exiv2::IptcKey(k));
            if (it != image->iptcData().end()) return QString::fromStdString(it->toString());
        } else {
            const auto it = image->xmpData().findKey(Exiv2::XmpKey(k));
            if (it != image->xmpData().end()) return QString::fromStdString(it->toString());
        }
    } catch (const std::exception&) {
    }
    // Reached for an absent tag and also after an exception, so callers cannot tell the two apart.
    return std::nullopt;
}

QList<QString> keys(const QString& path) {
    QList<QString> result;
    try {
        Exiv2::Image::AutoPtr image = openFile(path);
        // Repeated datasets are listed once each, so a key can occur several times.
        for (const auto& datum : image->exifData())
            result << QString::fromStdString(datum.key());
        for (const auto& datum : image->iptcData())
            result << QString::fromStdString(datum.key());
        for (const auto& datum : image->xmpData())
            result << QString::fromStdString(datum.key());
    } catch (const std::exception&) {
    }
    return result;
}

QByteArray iccProfile(const QString& path) {
    try {
        Exiv2::Image::AutoPtr image = openFile(path);
        if (!image->iccProfileDefined()) return {};
        const Exiv2::DataBuf* profile = image->iccProfile();
        // The buffer belongs to the image, so its bytes are copied before the image goes away.
        return QByteArray(reinterpret_cast<const char*>(profile->pData_), qsizetype(profile->size_));
    } catch (const std::exception&) {
        return {};
    }
}

QByteArray jpegScanData(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // Walk the segments to the first SOS; metadata segments may contain 0xFFDA by chance.
    qsizetype at = 2;
    // Four bytes are needed for a marker and its length. Anything other than 0xFF here ends the
    // walk with an empty result.
    while (at + 4 <= bytes.size() && uchar(bytes[at]) == 0xFF) {
        const uchar marker = uchar(bytes[at + 1]);
        // The result runs from the marker to the end of the file, including whatever follows the
        // scan.
        if (marker == 0xDA) return bytes.mid(at);
        // The big-endian length counts its own two bytes but not the marker's: 00 10 at offset 2
        // means 16, so the next segment is at 2 + 2 + 16 = 20.
        const qsizetype length = (qsizetype(uchar(bytes[at + 2])) << 8) | uchar(bytes[at + 3]);
        at += 2 + length;
    }
    return {};
}

}  // namespace TestMetadata
