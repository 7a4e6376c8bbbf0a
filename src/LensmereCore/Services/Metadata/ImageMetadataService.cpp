#include "LensmereCore/Services/Metadata/ImageMetadataService.h"

#include "KestKit/Utilities/KestAtomicFile.h"
#include "LensmereCore/Services/Formats/ContainerMetadataStripper.h"
#include "LensmereCore/Services/Formats/ExivRuntime.h"
#include "LensmereCore/Services/Formats/ImageContainer.h"
#include "LensmereCore/Services/Metadata/MetadataPixels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// MARK: - Reading exiv2 values as the report's rows take them

// A text value: an Exif ASCII datum (cut at its NUL).
std::optional<QString> exifText(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->typeId() != Exiv2::asciiString) return std::nullopt;
    return ExivRuntime::decodeText(it->value().toString());
}

// Component `index` of a numeric value as a double, exactly for rationals and integers; none for
// other types, a missing component, or a value that is not finite (a zero denominator).
std::optional<double> numberAt(const Exiv2::Value& value, long index) {
    if (index < 0 || index >= value.count()) return std::nullopt;
    double number = 0;
    switch (value.typeId()) {
        case Exiv2::unsignedByte:
        case Exiv2::unsignedShort:
        case Exiv2::unsignedLong:
        case Exiv2::signedByte:
        case Exiv2::signedShort:
        case Exiv2::signedLong:
            number = double(value.toLong(index));
            break;
        case Exiv2::unsignedRational: {
            const auto* rationals = dynamic_cast<const Exiv2::URationalValue*>(&value);
            if (!rationals) return std::nullopt;
            const Exiv2::URational r = rationals->value_.at(size_t(index));
            number = double(r.first) / double(r.second);
            break;
        }
        case Exiv2::signedRational: {
            const auto* rationals = dynamic_cast<const Exiv2::RationalValue*>(&value);
            if (!rationals) return std::nullopt;
            const Exiv2::Rational r = rationals->value_.at(size_t(index));
            number = double(r.first) / double(r.second);
            break;
        }
        case Exiv2::tiffFloat:
            number = double(value.toFloat(index));
            break;
        case Exiv2::tiffDouble: {
            const auto* doubles = dynamic_cast<const Exiv2::DoubleValue*>(&value);
            if (!doubles) return std::nullopt;
            number = doubles->value_.at(size_t(index));
            break;
        }
        default:
            return std::nullopt;
    }
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

// A number value: a numeric datum of exactly one component (a list is not a number).
std::optional<double> exifNumber(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() != 1) return std::nullopt;
    return numberAt(it->value(), 0);
}

// A number read "as an integer": only a whole number that fits.
std::optional<qint64> wholeNumber(std::optional<double> number) {
    if (!number || std::trunc(*number) != *number || std::fabs(*number) >= 9.2e18) return std::nullopt;
    return qint64(*number);
}

// A GPS coordinate: degrees, minutes and seconds (one to three rationals) in decimal degrees.
std::optional<double> gpsCoordinate(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 1 || it->count() > 3) return std::nullopt;
    double degrees = 0;
    double scale = 1;
    for (long i = 0; i < it->count(); ++i) {
        const std::optional<double> part = numberAt(it->value(), i);
        if (!part) return std::nullopt;
        degrees += *part / scale;
        scale *= 60;
    }
    if (!std::isfinite(degrees)) return std::nullopt;
    return degrees;
}

QString formatNumber(const char* format, double value) {
    return QString::asprintf(format, value);
}

// MARK: - IPTC fields, from the IIM datasets or, when a dataset is absent, from their XMP form

struct IptcView {
    const Exiv2::IptcData& iim;
    const Exiv2::XmpData& xmp;

    // A text value of the field, or (for a list field that holds text) none.
    std::optional<QString> text(const char* iimKey, const char* xmpKey) const {
        const auto it = iim.findKey(Exiv2::IptcKey(iimKey));
        if (it != iim.end()) return ExivRuntime::decodeText(it->toString());
        const auto x = xmp.findKey(Exiv2::XmpKey(xmpKey));
        if (x == xmp.end()) return std::nullopt;
        switch (x->typeId()) {
            case Exiv2::xmpText:
                return ExivRuntime::decodeText(x->toString());
            case Exiv2::langAlt: {
                const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&x->value());
                if (!alternatives || alternatives->value_.empty()) return std::nullopt;
                const auto preferred = alternatives->value_.find("x-default");
                const auto chosen = preferred != alternatives->value_.end() ? preferred : alternatives->value_.begin();
                return ExivRuntime::decodeText(chosen->second);
            }
            default:
                return std::nullopt;
        }
    }

    // A list value (repeated datasets; an XMP array). A field stored as a single XMP text comes
    // back through `listOrText`.
    std::optional<QStringList> list(const char* iimKey, const char* xmpKey) const {
        QStringList items;
        for (const Exiv2::Iptcdatum& datum : iim) {
            if (datum.key() == iimKey) items << ExivRuntime::decodeText(datum.toString());
        }
        if (!items.isEmpty()) return items;
        const auto x = xmp.findKey(Exiv2::XmpKey(xmpKey));
        if (x == xmp.end()) return std::nullopt;
        if (x->typeId() != Exiv2::xmpBag && x->typeId() != Exiv2::xmpSeq && x->typeId() != Exiv2::xmpAlt)
            return std::nullopt;
        for (long i = 0; i < x->count(); ++i)
            items << ExivRuntime::decodeText(x->toString(i));
        return items;
    }

    std::optional<double> rating() const {
        const auto x = xmp.findKey(Exiv2::XmpKey(IptcXmpKeys::rating));
        if (x == xmp.end() || x->typeId() != Exiv2::xmpText) return std::nullopt;
        const std::string text = QString::fromStdString(x->toString()).trimmed().toStdString();
        double value = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
        return value;
    }
};

// MARK: - The report's rows

// What a row reads from: the Exif block, the IPTC fields and the pixel facts of one file.
struct ReportSources {
    const Exiv2::ExifData& exif;
    IptcView iptc;
    const ImageRawProperties& properties;
};

// Reads a row's tag (and any tag it falls back on), fills the report's summary field, and gives
// the text shown, or none when the row is left out.
using RowFormatter = std::optional<QString> (*)(const ReportSources&, const char* key, ExifMetadataReport&);

struct ReportRow {
    const char* group;
    const char* label;
    const char* key;  // the tag read first
    RowFormatter format;
    qint64 sensitivity;  // privacy-sensitive tags the row counts
};

// The text of an Exif tag, trimmed, into `Field` (even when empty); shown when not empty.
template <std::optional<QString> ExifMetadataReport::*Field>
std::optional<QString> trimmedInto(const ReportSources& from, const char* key, ExifMetadataReport& report) {
    const std::optional<QString> text = exifText(from.exif, key);
    if (!text) return std::nullopt;
    report.*Field = text->trimmed();
    if ((report.*Field)->isEmpty()) return std::nullopt;
    return report.*Field;
}

// The text of an Exif tag as stored; shown when not empty.
std::optional<QString> nonEmptyText(const ReportSources& from, const char* key, ExifMetadataReport&) {
    std::optional<QString> text = exifText(from.exif, key);
    if (text && text->isEmpty()) return std::nullopt;
    return text;
}

// TIFF's artist and copyright stand in for the IPTC author and copyright, only when those are absent.
template <std::optional<QString> ExifMetadataReport::*Field>
std::optional<QString> standInFor(const ReportSources& from, const char* key, ExifMetadataReport& report) {
    if (report.*Field) return std::nullopt;
    std::optional<QString> text = nonEmptyText(from, key, report);
    if (text) report.*Field = text;
    return text;
}

// A signed GPS coordinate: negative when the reference tag (the key with "Ref") names `negative`.
std::optional<double> signedCoordinate(const Exiv2::ExifData& exif, const char* key, const char* negative) {
    std::optional<double> degrees = gpsCoordinate(exif, key);
    if (!degrees) return std::nullopt;
    *degrees = std::fabs(*degrees);
    if (const std::optional<QString> ref = exifText(exif, (std::string(key) + "Ref").c_str());
        ref && ref->toUpper() == QLatin1String(negative))
        *degrees = -*degrees;
    return degrees;
}

// Rows in display order. Each group's rows stay together: Camera, EXIF, Image, GPS, IPTC, TIFF.
const ReportRow kReportRows[] = {
    {"Camera", "Make", "Exif.Image.Make", trimmedInto<&ExifMetadataReport::cameraMake>, 1},
    {"Camera", "Model", "Exif.Image.Model", trimmedInto<&ExifMetadataReport::cameraModel>, 1},
    {"Camera", "Lens", "Exif.Photo.LensModel", trimmedInto<&ExifMetadataReport::lensModel>, 1},
    {"Camera", "Software", "Exif.Image.Software", nonEmptyText, 1},
    // The Exif capture date when it holds text (even empty), else the file's date and time.
    {"EXIF", "Captured", "Exif.Photo.DateTimeOriginal",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         std::optional<QString> captured = exifText(from.exif, key);
         if (!captured) captured = exifText(from.exif, "Exif.Image.DateTime");
         report.captureDate = captured;
         if (captured && captured->isEmpty()) return std::nullopt;
         return captured;
     },
     1},
    {"EXIF", "Focal Length", "Exif.Photo.FocalLength",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         const std::optional<double> focal = exifNumber(from.exif, key);
         if (focal) report.focalLength = formatNumber("%.0f mm", *focal);
         return report.focalLength;
     },
     0},
    {"EXIF", "35mm Equiv", "Exif.Photo.FocalLengthIn35mmFilm",
     [](const ReportSources& from, const char* key, ExifMetadataReport&) -> std::optional<QString> {
         const std::optional<qint64> equivalent = wholeNumber(exifNumber(from.exif, key));
         if (!equivalent || *equivalent <= 0) return std::nullopt;
         return QString::number(*equivalent) + QStringLiteral(" mm");
     },
     0},
    {"EXIF", "Aperture", "Exif.Photo.FNumber",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         const std::optional<double> aperture = exifNumber(from.exif, key);
         if (aperture) report.aperture = formatNumber("f/%.1f", *aperture);
         return report.aperture;
     },
     0},
    {"EXIF", "Shutter", "Exif.Photo.ExposureTime",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         const std::optional<double> seconds = exifNumber(from.exif, key);
         if (!seconds || *seconds <= 0) return std::nullopt;
         if (*seconds < 1) {
             // The reciprocal, halves away from zero; one too large for a 64-bit integer is still
             // written out in digits rather than stopping anything.
             const double reciprocal = std::round(1.0 / *seconds);
             report.shutterSpeed = reciprocal < 9.2e18
                                       ? QStringLiteral("1/%1 s").arg(qint64(reciprocal))
                                       : QStringLiteral("1/%1 s").arg(QString::number(reciprocal, 'f', 0));
         } else {
             report.shutterSpeed = formatNumber("%.1f s", *seconds);
         }
         return report.shutterSpeed;
     },
     0},
    // The first speed of the list.
    {"EXIF", "ISO", "Exif.Photo.ISOSpeedRatings",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         const auto iso = from.exif.findKey(Exiv2::ExifKey(key));
         if (iso == from.exif.end()) return std::nullopt;
         const std::optional<double> first = numberAt(iso->value(), 0);
         if (!first || std::fabs(*first) >= 9.2e18) return std::nullopt;
         report.iso = QStringLiteral("ISO ") + QString::number(qint64(*first));
         return report.iso;
     },
     0},
    {"EXIF", "Exposure Bias", "Exif.Photo.ExposureBiasValue",
     [](const ReportSources& from, const char* key, ExifMetadataReport&) -> std::optional<QString> {
         const std::optional<double> bias = exifNumber(from.exif, key);
         if (!bias) return std::nullopt;
         return formatNumber("%+.1f EV", *bias);
     },
     0},
    {"EXIF", "White Balance", "Exif.Photo.WhiteBalance",
     [](const ReportSources& from, const char* key, ExifMetadataReport&) -> std::optional<QString> {
         const std::optional<qint64> balance = wholeNumber(exifNumber(from.exif, key));
         if (!balance) return std::nullopt;
         return *balance == 0 ? QStringLiteral("Auto") : QStringLiteral("Manual");
     },
     0},
    {"EXIF", "Flash", "Exif.Photo.Flash",
     [](const ReportSources& from, const char* key, ExifMetadataReport&) -> std::optional<QString> {
         const std::optional<qint64> flash = wholeNumber(exifNumber(from.exif, key));
         if (!flash) return std::nullopt;
         return (*flash & 1) ? QStringLiteral("Fired") : QStringLiteral("Did not fire");
     },
     0},
    {"Image", "Bit Depth", "",
     [](const ReportSources& from, const char*, ExifMetadataReport&) -> std::optional<QString> {
         if (!from.properties.depth) return std::nullopt;
         return QString::number(*from.properties.depth) + QStringLiteral("-bit");
     },
     0},
    // Each coordinate is kept when read; the row needs both.
    {"GPS", "Coordinates", "Exif.GPSInfo.GPSLatitude",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         report.latitude = signedCoordinate(from.exif, key, "S");
         report.longitude = signedCoordinate(from.exif, "Exif.GPSInfo.GPSLongitude", "W");
         if (!report.latitude || !report.longitude) return std::nullopt;
         return QString::asprintf("%.5f, %.5f", *report.latitude, *report.longitude);
     },
     2},
    // Its reference (above or below sea level) is not applied.
    {"GPS", "Altitude", "Exif.GPSInfo.GPSAltitude",
     [](const ReportSources& from, const char* key, ExifMetadataReport&) -> std::optional<QString> {
         const std::optional<double> altitude = exifNumber(from.exif, key);
         if (!altitude) return std::nullopt;
         return formatNumber("%.1f m", *altitude);
     },
     1},
    // The headline, else the object name.
    {"IPTC", "Title", "Iptc.Application2.Headline",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         std::optional<QString> title = from.iptc.text(key, IptcXmpKeys::headline);
         if (!title) title = from.iptc.text("Iptc.Application2.ObjectName", IptcXmpKeys::title);
         if (!title || title->trimmed().isEmpty()) return std::nullopt;
         report.title = title->trimmed();
         return report.title;
     },
     0},
    {"IPTC", "Caption", "Iptc.Application2.Caption",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         const std::optional<QString> caption = from.iptc.text(key, IptcXmpKeys::description);
         if (!caption || caption->trimmed().isEmpty()) return std::nullopt;
         report.caption = caption->trimmed();
         return report.caption;
     },
     0},
    // The by-lines that are not blank, joined; or a creator stored as a single text.
    {"IPTC", "Author", "Iptc.Application2.Byline",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         std::optional<QString> author;
         if (const std::optional<QStringList> byline = from.iptc.list(key, IptcXmpKeys::creator)) {
             QStringList names;
             for (const QString& name : *byline) {
                 if (!name.trimmed().isEmpty()) names << name.trimmed();
             }
             if (!names.isEmpty()) author = names.join(QStringLiteral(", "));
         } else if (const std::optional<QString> text = from.iptc.text(key, IptcXmpKeys::creator)) {
             if (!text->isEmpty()) author = text;
         }
         if (author) report.author = author;
         return author;
     },
     1},
    {"IPTC", "Copyright", "Iptc.Application2.Copyright",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         const std::optional<QString> copyright = from.iptc.text(key, IptcXmpKeys::rights);
         if (!copyright || copyright->isEmpty()) return std::nullopt;
         report.copyright = copyright;
         return copyright;
     },
     1},
    {"IPTC", "Keywords", "Iptc.Application2.Keywords",
     [](const ReportSources& from, const char* key, ExifMetadataReport& report) -> std::optional<QString> {
         const std::optional<QStringList> keywords = from.iptc.list(key, IptcXmpKeys::subject);
         if (!keywords || keywords->isEmpty()) return std::nullopt;
         report.keywords = *keywords;
         return keywords->join(QStringLiteral(", "));
     },
     0},
    // Whole stars, 0 to 5.
    {"IPTC", "Rating", IptcXmpKeys::rating,
     [](const ReportSources& from, const char*, ExifMetadataReport& report) -> std::optional<QString> {
         const std::optional<double> rating = from.iptc.rating();
         if (!rating) return std::nullopt;
         report.rating = std::clamp<qint64>(qint64(std::clamp(*rating, -1e9, 1e9)), 0, 5);
         return QString::number(*report.rating) + QStringLiteral(" \u2605");
     },
     0},
    {"TIFF", "Artist", "Exif.Image.Artist", standInFor<&ExifMetadataReport::author>, 1},
    {"TIFF", "Copyright", "Exif.Image.Copyright", standInFor<&ExifMetadataReport::copyright>, 1},
};

// MARK: - Editing

void eraseIptc(Exiv2::IptcData& iptc, const char* key) {
    for (auto it = iptc.begin(); it != iptc.end();) {
        if (it->key() == key)
            it = iptc.erase(it);
        else
            ++it;
    }
}

void addIptc(Exiv2::IptcData& iptc, const char* key, const QString& text) {
    Exiv2::Iptcdatum datum{Exiv2::IptcKey(key)};
    datum.setValue(text.toStdString());
    iptc.add(datum);
}

void eraseXmp(Exiv2::XmpData& xmp, const char* key) {
    for (auto it = xmp.begin(); it != xmp.end();) {
        // The property and anything exiv2 holds beneath it ("Xmp.dc.title[1]", qualifiers).
        const std::string itemKey = it->key();
        const size_t length = std::strlen(key);
        if (itemKey.compare(0, length, key) == 0 &&
            (itemKey.size() == length || itemKey[length] == '[' || itemKey[length] == '/'))
            it = xmp.erase(it);
        else
            ++it;
    }
}

void setXmpLangAlt(Exiv2::XmpData& xmp, const char* key, const QString& text) {
    eraseXmp(xmp, key);
    Exiv2::LangAltValue value;
    value.value_["x-default"] = text.toStdString();
    xmp.add(Exiv2::XmpKey(key), &value);
}

void setXmpArray(Exiv2::XmpData& xmp, const char* key, Exiv2::TypeId type, const QStringList& items) {
    eraseXmp(xmp, key);
    Exiv2::XmpArrayValue value(type);
    for (const QString& item : items)
        value.read(item.toStdString());
    xmp.add(Exiv2::XmpKey(key), &value);
}

void setXmpText(Exiv2::XmpData& xmp, const char* key, const QString& text) {
    eraseXmp(xmp, key);
    Exiv2::XmpTextValue value(text.toStdString());
    xmp.add(Exiv2::XmpKey(key), &value);
}

void setExifText(Exiv2::ExifData& exif, const char* key, const QString& text) {
    exif[key] = text.toStdString();
}

void eraseExif(Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end()) exif.erase(it);
}

// "yyyy:MM:dd HH:mm:ss" as a wall-clock time (no time zone: a shift is calendar arithmetic).
std::optional<QDateTime> parseExifDate(const QString& stored) {
    const QByteArray text = stored.trimmed().toLatin1();
    if (text.size() != 19 || text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto field = [&text](int at, int length) -> int {
        int value = -1;
        const char* begin = text.constData() + at;
        const auto [ptr, ec] = std::from_chars(begin, begin + length, value);
        return ec == std::errc() && ptr == begin + length ? value : -1;
    };
    const QDate date(field(0, 4), field(5, 2), field(8, 2));
    const QTime time(field(11, 2), field(14, 2), field(17, 2));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString formatExifDate(const QDateTime& moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    return QString::asprintf("%04d:%02d:%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

// The editor's fields into the three blocks (IPTC and its XMP form, TIFF, Exif).
void applyEdits(const EditableImageMetadata& edit, Exiv2::ExifData& exif, Exiv2::IptcData& iptc, Exiv2::XmpData& xmp) {
    using namespace IptcXmpKeys;
    const QString title = edit.title.trimmed();
    if (!title.isEmpty()) {
        eraseIptc(iptc, "Iptc.Application2.Headline");
        eraseIptc(iptc, "Iptc.Application2.ObjectName");
        addIptc(iptc, "Iptc.Application2.Headline", title);
        addIptc(iptc, "Iptc.Application2.ObjectName", title);
        setXmpText(xmp, headline, title);
        setXmpLangAlt(xmp, IptcXmpKeys::title, title);
    } else {
        eraseIptc(iptc, "Iptc.Application2.Headline");
        eraseIptc(iptc, "Iptc.Application2.ObjectName");
        eraseXmp(xmp, headline);
        eraseXmp(xmp, IptcXmpKeys::title);
    }

    const QString caption = edit.caption.trimmed();
    eraseIptc(iptc, "Iptc.Application2.Caption");
    eraseXmp(xmp, description);
    if (!caption.isEmpty()) {
        addIptc(iptc, "Iptc.Application2.Caption", caption);
        setXmpLangAlt(xmp, description, caption);
        setExifText(exif, "Exif.Image.ImageDescription", caption);
    }  // a blank caption leaves the TIFF image description as it was

    const QString author = edit.author.trimmed();
    eraseIptc(iptc, "Iptc.Application2.Byline");
    eraseXmp(xmp, creator);
    if (!author.isEmpty()) {
        addIptc(iptc, "Iptc.Application2.Byline", author);
        setXmpArray(xmp, creator, Exiv2::xmpSeq, {author});
        setExifText(exif, "Exif.Image.Artist", author);
    } else {
        eraseExif(exif, "Exif.Image.Artist");
    }

    const QString copyright = edit.copyright.trimmed();
    eraseIptc(iptc, "Iptc.Application2.Copyright");
    eraseXmp(xmp, rights);
    if (!copyright.isEmpty()) {
        addIptc(iptc, "Iptc.Application2.Copyright", copyright);
        setXmpLangAlt(xmp, rights, copyright);
        setExifText(exif, "Exif.Image.Copyright", copyright);
    } else {
        eraseExif(exif, "Exif.Image.Copyright");
    }

    QStringList keywords;
    for (const QString& keyword : edit.keywords) {
        const QString trimmed = keyword.trimmed();
        if (!trimmed.isEmpty()) keywords << trimmed;
    }
    eraseIptc(iptc, "Iptc.Application2.Keywords");
    eraseXmp(xmp, subject);
    if (!keywords.isEmpty()) {
        for (const QString& keyword : keywords)
            addIptc(iptc, "Iptc.Application2.Keywords", keyword);
        setXmpArray(xmp, subject, Exiv2::xmpBag, keywords);
    }

    if (!edit.rating || *edit.rating < 1)
        eraseXmp(xmp, rating);
    else
        setXmpText(xmp, rating, QString::number(std::min(*edit.rating, kMetadataMaximumRating)));

    // The IIM text is written as UTF-8, and says so.
    eraseIptc(iptc, "Iptc.Envelope.CharacterSet");
    if (!iptc.empty()) addIptc(iptc, "Iptc.Envelope.CharacterSet", QStringLiteral("\x1B%G"));

    if (!(std::fabs(edit.dateShiftSeconds) >= kMetadataMinimumDateShiftSeconds)) return;
    // A file without a capture date gets none invented: the shift moves a stored date only.
    std::optional<QString> stored = exifText(exif, "Exif.Photo.DateTimeOriginal");
    if (!stored) stored = exifText(exif, "Exif.Image.DateTime");
    const std::optional<QDateTime> base = stored ? parseExifDate(*stored) : std::nullopt;
    if (!base) return;
    // Ten thousand years of seconds: anything larger leaves the four-digit year of the format.
    if (std::fabs(edit.dateShiftSeconds) > 3.2e11) throw LensmereMetadataError(LensmereMetadataError::failedToWrite);
    const QDateTime shifted = base->addMSecs(qint64(std::llround(edit.dateShiftSeconds * 1000.0)));
    if (!shifted.isValid() || shifted.date().year() < 1 || shifted.date().year() > 9999)
        throw LensmereMetadataError(LensmereMetadataError::failedToWrite);
    const QString text = formatExifDate(shifted);
    setExifText(exif, "Exif.Photo.DateTimeOriginal", text);
    setExifText(exif, "Exif.Photo.DateTimeDigitized", text);
    setExifText(exif, "Exif.Image.DateTime", text);
}

// MARK: - Files

// How a format's metadata is changed in place.
enum class Road { lossless, reencode, refused };

Road writeRoad(ImageContainer container) {
    switch (container) {
        case ImageContainer::jpeg:
        case ImageContainer::png:
        case ImageContainer::tiff:
        case ImageContainer::webp:
            return Road::lossless;
        case ImageContainer::heic:
        case ImageContainer::avif:
        case ImageContainer::jxl:
            return Road::reencode;
        default:
            return Road::refused;  // GIF holds none of the fields; raw and the rest cannot be written
    }
}

Road stripRoad(ImageContainer container) {
    if (container == ImageContainer::gif) return Road::reencode;
    return writeRoad(container);
}

std::optional<ImageExportFormat> reencodeFormat(ImageContainer container) {
    switch (container) {
        case ImageContainer::heic:
            return ImageExportFormat::heic;
        case ImageContainer::avif:
            return ImageExportFormat::avif;
        case ImageContainer::jxl:
            return ImageExportFormat::jxl;
        case ImageContainer::gif:
            return ImageExportFormat::gif;
        default:
            return std::nullopt;
    }
}

struct RealFile {
    QString path;  // symbolic links resolved
    struct stat status {};
};

std::optional<RealFile> resolveTarget(const QString& path) {
    RealFile file;
    file.path = QFileInfo(QFileInfo(path).absoluteFilePath()).canonicalFilePath();
    if (file.path.isEmpty()) return std::nullopt;
    if (::stat(QFile::encodeName(file.path).constData(), &file.status) != 0 || !S_ISREG(file.status.st_mode))
        return std::nullopt;
    return file;
}

std::optional<QByteArray> readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

// Replaces the target all at once with the target's mode (and owner, where allowed); until then the
// target is untouched, and no temporary outlives a failure or a killed process. `writeFailure` is
// thrown when the new contents cannot be written whole; a failure to put them in place reports
// the file system's reason.
void replaceTarget(const RealFile& target, const char* prefix, const QByteArray& bytes,
                   LensmereMetadataError::Code writeFailure) {
    try {
        KestAtomicFile::write(target.path, bytes, {.hiddenPrefix = QString::fromLatin1(prefix)});
    } catch (const KestAtomicFileError& error) {
        // A strip says which file and why ("No space left on device"); a metadata write reports
        // its own code for the steps before the file is put in place.
        if (error.stage() != KestAtomicFileError::Stage::commit &&
            writeFailure != LensmereMetadataError::failedToFinalizeCleanedImage)
            throw LensmereMetadataError(writeFailure);
        throw;
    }
}

Exiv2::Image::AutoPtr openInMemory(const QByteArray& bytes) {
    return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
}

QByteArray memoryBytes(Exiv2::Image& image) {
    Exiv2::BasicIo& io = image.io();
    if (io.open() != 0) throw Exiv2::Error(Exiv2::kerDataSourceOpenFailed, "memory");
    const long size = long(io.size());
    QByteArray result(qsizetype(size), Qt::Uninitialized);
    io.seek(0, Exiv2::BasicIo::beg);
    const long read = io.read(reinterpret_cast<Exiv2::byte*>(result.data()), size);
    io.close();
    if (read != size) throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    return result;
}

// The metadata blocks of a file, as much as exiv2 can read (a block it cannot decode is dropped
// and the others kept). False when exiv2 does not know the file at all.
bool readBlocks(const QString& path, ImageContainer container, ImageRawProperties& properties) {
    bool known = false;
    try {
        // A FileIo of its own: exiv2 would take a path that looks like a URL for one.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(ExivRuntime::encodedPath(path)));
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
        if (image.get()) {
            known = true;
            try {
                image->readMetadata();
            } catch (const Exiv2::AnyError& error) {
                qCDebug(lcLensmereMetadata) << "partly unreadable metadata in" << path << error.what();
            } catch (const std::exception& error) {
                qCDebug(lcLensmereMetadata) << "partly unreadable metadata in" << path << error.what();
            }
            properties.exifData = image->exifData();
            properties.iptcData = image->iptcData();
            properties.xmpData = image->xmpData();
        }
    } catch (const Exiv2::AnyError& error) {
        qCDebug(lcLensmereMetadata) << "no metadata from" << path << error.what();
    } catch (const std::exception& error) {
        qCDebug(lcLensmereMetadata) << "no metadata from" << path << error.what();
    }
    if ((container == ImageContainer::heic || container == ImageContainer::avif) && properties.exifData.empty() &&
        properties.xmpData.empty())
        MetadataPixels::readHeifBlocks(path, properties);
    return known;
}

std::optional<int> orientationOf(const Exiv2::ExifData& exif) {
    const std::optional<qint64> value = wholeNumber(exifNumber(exif, "Exif.Image.Orientation"));
    if (!value || *value < 1 || *value > 8) return std::nullopt;
    return int(*value);
}

}  // namespace

// MARK: - ImageMetadataService

ImageMetadataService::ImageMetadataService() {
    ExivRuntime::ensureStarted();
}

std::optional<ImageRawProperties> ImageMetadataService::readRawProperties(const QString& path) const {
    const QByteArray head = readImageHead(path);
    if (head.isEmpty()) return std::nullopt;
    const ImageContainer container = sniffImageContainer(head, path);

    ImageRawProperties properties;
    const bool exivKnowsIt = readBlocks(path, container, properties);
    properties.orientation = orientationOf(properties.exifData);
    // The bit depth from the header where it states one plainly, so that reading metadata
    // starts no decoder; otherwise the decoder chain says whether this is an image at all.
    properties.depth = headerBitDepth(container, head, path);
    if (!properties.depth && container == ImageContainer::tiff && exivKnowsIt) {
        const auto bits = properties.exifData.findKey(Exiv2::ExifKey("Exif.Image.BitsPerSample"));
        if (bits != properties.exifData.end()) {
            const std::optional<qint64> depth = wholeNumber(numberAt(bits->value(), 0));
            if (depth && *depth >= 1 && *depth <= 64) properties.depth = int(*depth);
        }
    }
    if (!properties.depth) {
        const std::optional<MetadataPixels::Source> source = MetadataPixels::open(path);
        if (!source) return std::nullopt;
        properties.depth = source->properties().bitsPerComponent;
        if (!properties.orientation) properties.orientation = source->properties().orientation;
    }
    return properties;
}

ExifMetadataReport ImageMetadataService::inspect(const QString& path) const {
    const std::optional<ImageRawProperties> properties = readRawProperties(path);
    if (!properties) return ExifMetadataReport::empty;
    return report(*properties);
}

ExifMetadataReport ImageMetadataService::report(const ImageRawProperties& properties) {
    ExifMetadataReport report;
    const ReportSources sources{properties.exifData, IptcView{properties.iptcData, properties.xmpData}, properties};
    for (const ReportRow& row : kReportRows) {
        const std::optional<QString> text = row.format(sources, row.key, report);
        if (!text) continue;
        report.entries.append(
            ExifMetadataReport::Entry(QString::fromLatin1(row.group), QString::fromUtf8(row.label), *text));
        report.sensitiveTagCount += row.sensitivity;
    }
    return report;
}

void ImageMetadataService::writeMetadata(const EditableImageMetadata& metadata, const QString& path) const {
    const std::optional<RealFile> target = resolveTarget(path);
    if (!target) throw LensmereMetadataError(LensmereMetadataError::couldNotOpenForEditing);
    const QByteArray head = readImageHead(target->path);
    const ImageContainer container = sniffImageContainer(head, target->path);
    const Road road = writeRoad(container);

    if (road == Road::lossless) {
        const std::optional<QByteArray> original = readWhole(target->path);
        if (!original) throw LensmereMetadataError(LensmereMetadataError::couldNotOpenForEditing);
        QByteArray rewritten;
        try {
            Exiv2::Image::AutoPtr image;
            try {
                image = openInMemory(*original);
            } catch (const Exiv2::AnyError&) {
                throw LensmereMetadataError(LensmereMetadataError::couldNotOpenForEditing);
            }
            if (!image.get()) throw LensmereMetadataError(LensmereMetadataError::couldNotOpenForEditing);
            image->readMetadata();
            applyEdits(metadata, image->exifData(), image->iptcData(), image->xmpData());
            // The XMP is written from the edited properties, not from the packet that was read.
            image->setXmpData(image->xmpData());
            image->writeMetadata();
            rewritten = memoryBytes(*image);
        } catch (const Exiv2::AnyError& error) {
            qCDebug(lcLensmereMetadata) << "metadata not written to" << target->path << error.what();
            throw LensmereMetadataError(LensmereMetadataError::failedToWrite);
        }
        replaceTarget(*target, kWriteTemporaryPrefix, rewritten, LensmereMetadataError::failedToWrite);
        return;
    }

    // Re-encoding roads and refusals both need to know the file is an image at all.
    const std::optional<MetadataPixels::Source> source = MetadataPixels::open(target->path);
    if (!source) throw LensmereMetadataError(LensmereMetadataError::couldNotOpenForEditing);
    if (road == Road::refused) throw LensmereMetadataError(LensmereMetadataError::formatDoesNotSupportWriting);
    if (source->imageCount() > 1) throw LensmereMetadataError(LensmereMetadataError::framesCannotBeRewritten);

    ImageRawProperties properties;
    readBlocks(target->path, container, properties);
    try {
        applyEdits(metadata, properties.exifData, properties.iptcData, properties.xmpData);
    } catch (const Exiv2::AnyError&) {
        throw LensmereMetadataError(LensmereMetadataError::failedToWrite);
    }
    const MetadataPixels::Reencoded encoded =
        MetadataPixels::reencodeUpright(target->path, *reencodeFormat(container), kWriteReencodeQuality, &properties);
    if (!encoded.decoded) throw LensmereMetadataError(LensmereMetadataError::failedToWrite);
    if (!encoded.bytes) throw LensmereMetadataError(LensmereMetadataError::failedToFinalize);
    replaceTarget(*target, kWriteTemporaryPrefix, *encoded.bytes, LensmereMetadataError::failedToFinalize);
}

void ImageMetadataService::stripMetadataInPlace(const QString& path) const {
    const std::optional<RealFile> target = resolveTarget(path);
    if (!target) throw LensmereMetadataError(LensmereMetadataError::couldNotReadImage);
    const QByteArray head = readImageHead(target->path);
    const ImageContainer container = sniffImageContainer(head, target->path);
    const Road road = stripRoad(container);

    if (road == Road::lossless) {
        const std::optional<QByteArray> original = readWhole(target->path);
        if (!original) throw LensmereMetadataError(LensmereMetadataError::couldNotReadImage);
        Exiv2::Image::AutoPtr image;
        try {
            image = openInMemory(*original);
        } catch (const Exiv2::AnyError&) {
        }
        // Known to exiv2 and an image of its kind: the header states a depth, or the decoder chain
        // opens it (TIFF states none in its first bytes).
        if (!image.get() || (!headerBitDepth(container, head, target->path) && !MetadataPixels::open(target->path)))
            throw LensmereMetadataError(LensmereMetadataError::couldNotReadImage);

        // Stripped of everything but the orientation: the pixels are not re-encoded, so the tag is
        // what keeps the image upright.
        std::optional<int> orientation;
        bool metadataReadable = true;
        try {
            image->readMetadata();
            orientation = orientationOf(image->exifData());
        } catch (const Exiv2::AnyError& error) {
            qCDebug(lcLensmereMetadata) << "unreadable metadata in" << target->path << error.what();
            metadataReadable = false;
        }
        std::optional<QByteArray> cleaned;
        if (container == ImageContainer::jpeg || container == ImageContainer::png) {
            // A block exiv2 could not read may still have told the decoders how to turn the image.
            if (!metadataReadable)
                if (const std::optional<MetadataPixels::Source> source = MetadataPixels::open(target->path))
                    orientation = source->properties().orientation;
            cleaned = container == ImageContainer::jpeg ? ContainerMetadataStripper::stripJpeg(*original, orientation)
                                                        : ContainerMetadataStripper::stripPng(*original, orientation);
        } else if (metadataReadable) {
            try {
                // Packet first, properties last: the XMP is then written from the (empty)
                // properties. The other order would make exiv2 write the packet it read back into a
                // TIFF.
                image->clearExifData();
                image->clearIptcData();
                image->clearXmpPacket();
                image->clearXmpData();
                image->clearComment();
                if (orientation && *orientation != 1)
                    image->exifData()["Exif.Image.Orientation"] = uint16_t(*orientation);
                image->writeMetadata();
                cleaned = memoryBytes(*image);
            } catch (const Exiv2::AnyError& error) {
                qCDebug(lcLensmereMetadata) << "could not strip" << target->path << error.what();
            }
        }
        if (!cleaned) throw LensmereMetadataError(LensmereMetadataError::failedToFinalizeCleanedImage);
        replaceTarget(*target, kStripTemporaryPrefix, *cleaned, LensmereMetadataError::failedToFinalizeCleanedImage);
        return;
    }

    const std::optional<MetadataPixels::Source> source = MetadataPixels::open(target->path);
    if (!source) throw LensmereMetadataError(LensmereMetadataError::couldNotReadImage);
    if (road == Road::refused) throw LensmereMetadataError(LensmereMetadataError::formatCannotBeReEncoded);
    if (source->imageCount() > 1) throw LensmereMetadataError(LensmereMetadataError::framesCannotBeStripped);
    const MetadataPixels::Reencoded encoded =
        MetadataPixels::reencodeUpright(target->path, *reencodeFormat(container), kStripReencodeQuality, nullptr);
    if (!encoded.decoded) throw LensmereMetadataError(LensmereMetadataError::couldNotReadImage);
    if (!encoded.bytes) throw LensmereMetadataError(LensmereMetadataError::failedToFinalizeCleanedImage);
    replaceTarget(*target, kStripTemporaryPrefix, *encoded.bytes, LensmereMetadataError::failedToFinalizeCleanedImage);
}
