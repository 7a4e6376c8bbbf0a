#include "LensmereCore/Services/Metadata/ImageMetadataService.h"

#include "LensmereCore/Services/Formats/ContainerMetadataStripper.h"
#include "LensmereCore/Services/Formats/ExivRuntime.h"
#include "LensmereCore/Services/Formats/ImageContainer.h"
#include "LensmereCore/Services/Metadata/MetadataPixels.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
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

QString formatNumber(const char* format, double value) { return QString::asprintf(format, value); }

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
        case Exiv2::xmpText: return ExivRuntime::decodeText(x->toString());
        case Exiv2::langAlt: {
            const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&x->value());
            if (!alternatives || alternatives->value_.empty()) return std::nullopt;
            const auto preferred = alternatives->value_.find("x-default");
            const auto chosen = preferred != alternatives->value_.end() ? preferred : alternatives->value_.begin();
            return ExivRuntime::decodeText(chosen->second);
        }
        default: return std::nullopt;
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
        for (long i = 0; i < x->count(); ++i) items << ExivRuntime::decodeText(x->toString(i));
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
    for (const QString& item : items) value.read(item.toStdString());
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
    if (text.size() != 19 || text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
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
void applyEdits(const EditableImageMetadata& edit, Exiv2::ExifData& exif, Exiv2::IptcData& iptc,
                Exiv2::XmpData& xmp) {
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
        for (const QString& keyword : keywords) addIptc(iptc, "Iptc.Application2.Keywords", keyword);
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
    case ImageContainer::webp: return Road::lossless;
    case ImageContainer::heic:
    case ImageContainer::avif:
    case ImageContainer::jxl: return Road::reencode;
    default: return Road::refused;  // GIF holds none of the fields; raw and the rest cannot be written
    }
}

Road stripRoad(ImageContainer container) {
    if (container == ImageContainer::gif) return Road::reencode;
    return writeRoad(container);
}

std::optional<ImageExportFormat> reencodeFormat(ImageContainer container) {
    switch (container) {
    case ImageContainer::heic: return ImageExportFormat::heic;
    case ImageContainer::avif: return ImageExportFormat::avif;
    case ImageContainer::jxl: return ImageExportFormat::jxl;
    case ImageContainer::gif: return ImageExportFormat::gif;
    default: return std::nullopt;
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

QString temporaryPathFor(const RealFile& target, const char* prefix) {
    const QFileInfo info(target.path);
    const QString extension = info.suffix();
    QString name = QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!extension.isEmpty()) name += u'.' + extension;
    return info.absolutePath() + u'/' + name;
}

// Writes `bytes` to a new hidden file beside the target with the target's mode (and owner, where
// allowed), flushed to disk, then renames it over the target. `writeFailure` is thrown when the
// temporary file cannot be written whole; a failed rename reports the file system's reason. Every
// failure removes the temporary file.
void replaceTarget(const RealFile& target, const char* prefix, const QByteArray& bytes,
                   LensmereMetadataError::Code writeFailure) {
    const QString temporary = temporaryPathFor(target, prefix);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw LensmereMetadataError(writeFailure);
    bool written = true;
    qsizetype offset = 0;
    while (written && offset < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + offset, size_t(bytes.size() - offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            written = false;
        else
            offset += n;
    }
    if (written) written = ::fdatasync(fd) == 0;
    if (written) {
        written = ::fchmod(fd, target.status.st_mode & 07777) == 0;
        // Ownership can only be kept where the user may give it; a failure here changes nothing.
        [[maybe_unused]] const int owned = ::fchown(fd, target.status.st_uid, target.status.st_gid);
    }
    if (::close(fd) != 0) written = false;
    if (!written) {
        ::unlink(temporaryName.constData());
        throw LensmereMetadataError(writeFailure);
    }
    if (::rename(temporaryName.constData(), QFile::encodeName(target.path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(temporaryName.constData());
        throw KestError(QStringLiteral("Could not replace “%1”: %2").arg(QFileInfo(target.path).fileName(), reason));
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

ImageMetadataService::ImageMetadataService() { ExivRuntime::ensureStarted(); }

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
    const Exiv2::ExifData& exif = properties.exifData;
    const auto add = [&report](const char* group, const char* label, const QString& value, qint64 sensitive) {
        report.entries.append(ExifMetadataReport::Entry(QString::fromLatin1(group), QString::fromUtf8(label), value));
        report.sensitiveTagCount += sensitive;
    };

    // Camera: make, model, lens (trimmed), software.
    const auto trimmedRow = [&](const char* key, const char* label, std::optional<QString>& field) {
        const std::optional<QString> text = exifText(exif, key);
        if (!text) return;
        field = text->trimmed();
        if (!field->isEmpty()) add("Camera", label, *field, 1);
    };
    trimmedRow("Exif.Image.Make", "Make", report.cameraMake);
    trimmedRow("Exif.Image.Model", "Model", report.cameraModel);
    trimmedRow("Exif.Photo.LensModel", "Lens", report.lensModel);
    if (const std::optional<QString> software = exifText(exif, "Exif.Image.Software"); software && !software->isEmpty())
        add("Camera", "Software", *software, 1);

    // EXIF: the capture date (the Exif one when it holds text, even empty), then the exposure.
    std::optional<QString> captured = exifText(exif, "Exif.Photo.DateTimeOriginal");
    if (!captured) captured = exifText(exif, "Exif.Image.DateTime");
    if (captured) {
        report.captureDate = captured;
        if (!captured->isEmpty()) add("EXIF", "Captured", *captured, 1);
    }
    if (const std::optional<double> focal = exifNumber(exif, "Exif.Photo.FocalLength")) {
        report.focalLength = formatNumber("%.0f mm", *focal);
        add("EXIF", "Focal Length", *report.focalLength, 0);
    }
    if (const std::optional<qint64> equivalent = wholeNumber(exifNumber(exif, "Exif.Photo.FocalLengthIn35mmFilm"));
        equivalent && *equivalent > 0)
        add("EXIF", "35mm Equiv", QString::number(*equivalent) + QStringLiteral(" mm"), 0);
    if (const std::optional<double> aperture = exifNumber(exif, "Exif.Photo.FNumber")) {
        report.aperture = formatNumber("f/%.1f", *aperture);
        add("EXIF", "Aperture", *report.aperture, 0);
    }
    if (const std::optional<double> seconds = exifNumber(exif, "Exif.Photo.ExposureTime"); seconds && *seconds > 0) {
        QString text;
        if (*seconds < 1) {
            // The reciprocal, halves away from zero; one too large for a 64-bit integer is still
            // written out in digits rather than stopping anything.
            const double reciprocal = std::round(1.0 / *seconds);
            text = reciprocal < 9.2e18 ? QStringLiteral("1/%1 s").arg(qint64(reciprocal))
                                       : QStringLiteral("1/%1 s").arg(QString::number(reciprocal, 'f', 0));
        } else {
            text = formatNumber("%.1f s", *seconds);
        }
        report.shutterSpeed = text;
        add("EXIF", "Shutter", text, 0);
    }
    if (const auto iso = exif.findKey(Exiv2::ExifKey("Exif.Photo.ISOSpeedRatings")); iso != exif.end()) {
        if (const std::optional<double> first = numberAt(iso->value(), 0); first && std::fabs(*first) < 9.2e18) {
            report.iso = QStringLiteral("ISO ") + QString::number(qint64(*first));
            add("EXIF", "ISO", *report.iso, 0);
        }
    }
    if (const std::optional<double> bias = exifNumber(exif, "Exif.Photo.ExposureBiasValue"))
        add("EXIF", "Exposure Bias", formatNumber("%+.1f EV", *bias), 0);
    if (const std::optional<qint64> balance = wholeNumber(exifNumber(exif, "Exif.Photo.WhiteBalance")))
        add("EXIF", "White Balance", *balance == 0 ? QStringLiteral("Auto") : QStringLiteral("Manual"), 0);
    if (const std::optional<qint64> flash = wholeNumber(exifNumber(exif, "Exif.Photo.Flash")))
        add("EXIF", "Flash", (*flash & 1) ? QStringLiteral("Fired") : QStringLiteral("Did not fire"), 0);

    // Image: the bit depth.
    if (properties.depth) add("Image", "Bit Depth", QString::number(*properties.depth) + QStringLiteral("-bit"), 0);

    // GPS: signed coordinates, then the altitude (its reference not applied).
    if (std::optional<double> latitude = gpsCoordinate(exif, "Exif.GPSInfo.GPSLatitude")) {
        *latitude = std::fabs(*latitude);
        if (const std::optional<QString> ref = exifText(exif, "Exif.GPSInfo.GPSLatitudeRef");
            ref && ref->toUpper() == QStringLiteral("S"))
            *latitude = -*latitude;
        report.latitude = latitude;
    }
    if (std::optional<double> longitude = gpsCoordinate(exif, "Exif.GPSInfo.GPSLongitude")) {
        *longitude = std::fabs(*longitude);
        if (const std::optional<QString> ref = exifText(exif, "Exif.GPSInfo.GPSLongitudeRef");
            ref && ref->toUpper() == QStringLiteral("W"))
            *longitude = -*longitude;
        report.longitude = longitude;
    }
    if (report.latitude && report.longitude)
        add("GPS", "Coordinates", QString::asprintf("%.5f, %.5f", *report.latitude, *report.longitude), 2);
    if (const std::optional<double> altitude = exifNumber(exif, "Exif.GPSInfo.GPSAltitude"))
        add("GPS", "Altitude", formatNumber("%.1f m", *altitude), 1);

    // IPTC: title, caption, author, copyright, keywords, rating.
    const IptcView iptc{properties.iptcData, properties.xmpData};
    {
        std::optional<QString> title = iptc.text("Iptc.Application2.Headline", IptcXmpKeys::headline);
        if (!title) title = iptc.text("Iptc.Application2.ObjectName", IptcXmpKeys::title);
        if (title && !title->trimmed().isEmpty()) {
            report.title = title->trimmed();
            add("IPTC", "Title", *report.title, 0);
        }
    }
    if (const std::optional<QString> caption = iptc.text("Iptc.Application2.Caption", IptcXmpKeys::description);
        caption && !caption->trimmed().isEmpty()) {
        report.caption = caption->trimmed();
        add("IPTC", "Caption", *report.caption, 0);
    }
    {
        std::optional<QString> author;
        if (const std::optional<QStringList> byline = iptc.list("Iptc.Application2.Byline", IptcXmpKeys::creator)) {
            QStringList names;
            for (const QString& name : *byline) {
                if (!name.trimmed().isEmpty()) names << name.trimmed();
            }
            if (!names.isEmpty()) author = names.join(QStringLiteral(", "));
        } else if (const std::optional<QString> text = iptc.text("Iptc.Application2.Byline", IptcXmpKeys::creator)) {
            if (!text->isEmpty()) author = text;
        }
        if (author) {
            report.author = author;
            add("IPTC", "Author", *author, 1);
        }
    }
    if (const std::optional<QString> copyright = iptc.text("Iptc.Application2.Copyright", IptcXmpKeys::rights);
        copyright && !copyright->isEmpty()) {
        report.copyright = copyright;
        add("IPTC", "Copyright", *copyright, 1);
    }
    if (const std::optional<QStringList> keywords = iptc.list("Iptc.Application2.Keywords", IptcXmpKeys::subject);
        keywords && !keywords->isEmpty()) {
        report.keywords = *keywords;
        add("IPTC", "Keywords", keywords->join(QStringLiteral(", ")), 0);
    }
    if (const std::optional<double> rating = iptc.rating()) {
        const qint64 stars = std::clamp<qint64>(qint64(std::clamp(*rating, -1e9, 1e9)), 0, 5);
        report.rating = stars;
        add("IPTC", "Rating", QString::number(stars) + QStringLiteral(" \u2605"), 0);
    }

    // TIFF: artist and copyright stand in for the IPTC author and copyright.
    if (!report.author) {
        if (const std::optional<QString> artist = exifText(exif, "Exif.Image.Artist"); artist && !artist->isEmpty()) {
            report.author = artist;
            add("TIFF", "Artist", *artist, 1);
        }
    }
    if (!report.copyright) {
        if (const std::optional<QString> copyright = exifText(exif, "Exif.Image.Copyright");
            copyright && !copyright->isEmpty()) {
            report.copyright = copyright;
            add("TIFF", "Copyright", *copyright, 1);
        }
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
        if (!image.get() ||
            (!headerBitDepth(container, head, target->path) && !MetadataPixels::open(target->path)))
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
                if (orientation && *orientation != 1) image->exifData()["Exif.Image.Orientation"] = uint16_t(*orientation);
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
