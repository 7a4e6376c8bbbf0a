/*
 * Reads, edits and strips the metadata of image files, with exiv2 for the blocks and a pixel
 * source where a file has to be encoded again. Reading hands the path to MetadataReading, which
 * works in plain strings, and turns its results into Qt text. Writing and stripping both resolve
 * the path, sniff the container from the file's head and let it choose a road: a lossless rewrite,
 * a re-encoding of a single image, or a refusal. The edits are the same on either writing road,
 * since both pass their three blocks through applyEdits. New content is built before the target is
 * replaced, as the last step.
 */
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"

#include "KestKit/Utilities/KestAtomicFile.h"
#include "LensmereCore/Services/Formats/ExivRuntime.h"
#include "LensmereCore/Services/Formats/ImageContainer.h"
#include "LensmereCore/Services/Metadata/MetadataPixels.h"
#include "LensmereCore/Services/Metadata/MetadataReading.h"
#include "LensmereCore/Services/Metadata/MetadataStripping.h"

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

// A text value of the Exif block, as the report reads it.
std::optional<QString> exifText(const Exiv2::ExifData& exif, const char* key) {
    const std::optional<std::string> text = MetadataReading::exifText(exif, key);
    if (!text) return std::nullopt;
    return ExivRuntime::fromPlainText(*text);
}

const MetadataReading::Pixels& servicePixels() {
    return ImageMetadataService::readingPixels();
}

}  // namespace

const MetadataReading::Pixels& ImageMetadataService::readingPixels() {
    // Built once, on the first call; the language makes that initialisation safe across threads.
    // The two functions capture nothing, so one shared object serves all readers. They are the
    // link from the plain-string reading code back to the Qt pixel code, hence the file name
    // decoding in each.
    static const MetadataReading::Pixels pixels{
        [](const std::string& path) -> std::optional<MetadataReading::PixelFacts> {
            const std::optional<MetadataPixels::Source> source = MetadataPixels::open(QFile::decodeName(path.c_str()));
            if (!source) return std::nullopt;
            return MetadataReading::PixelFacts{source->properties().bitsPerComponent, source->properties().orientation,
                                               source->imageCount()};
        },
        [](const std::string& path, ImageRawProperties& properties) {
            MetadataPixels::readHeifBlocks(QFile::decodeName(path.c_str()), properties);
        },
    };
    return pixels;
}

namespace {

// Keeps a missing value apart from an empty one: only a missing value comes back as none.
std::optional<QString> optionalText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return ExivRuntime::fromPlainText(*text);
}

// MARK: - Editing

void eraseIptc(Exiv2::IptcData& iptc, const char* key) {
    // erase returns the following element, so the iterator advances by itself only when nothing
    // was removed. The loop runs to the end because a dataset such as Keywords may occur many
    // times.
    for (auto it = iptc.begin(); it != iptc.end();) {
        if (it->key() == key)
            it = iptc.erase(it);
        else
            ++it;
    }
}

// Adds a value without replacing any. exiv2 turns down a second value for a dataset that is not
// repeatable and says so only in its return value, so applyEdits erases the key before it comes
// here.
void addIptc(Exiv2::IptcData& iptc, const char* key, const QString& text) {
    Exiv2::Iptcdatum datum{Exiv2::IptcKey(key)};
    datum.setValue(text.toStdString());
    iptc.add(datum);
}

void eraseXmp(Exiv2::XmpData& xmp, const char* key) {
    for (auto it = xmp.begin(); it != xmp.end();) {
        // The property and anything exiv2 holds beneath it ("Xmp.dc.title[1]", qualifiers).
        const std::string itemKey = it->key();
        // The character after the prefix decides. With the key "Xmp.dc.title", "Xmp.dc.title[1]"
        // goes, while a longer name such as "Xmp.dc.titles" stays. An item shorter than the key
        // already fails the comparison, so the index is never out of range.
        const size_t length = std::strlen(key);
        if (itemKey.compare(0, length, key) == 0 &&
            (itemKey.size() == length || itemKey[length] == '[' || itemKey[length] == '/'))
            it = xmp.erase(it);
        else
            ++it;
    }
}

// Replaces the whole language alternative by a single default entry; translations stored under
// other languages are dropped with it. exiv2 clones the value it is given, so a local one is
// enough.
void setXmpLangAlt(Exiv2::XmpData& xmp, const char* key, const QString& text) {
    eraseXmp(xmp, key);
    Exiv2::LangAltValue value;
    value.value_["x-default"] = text.toStdString();
    xmp.add(Exiv2::XmpKey(key), &value);
}

void setXmpArray(Exiv2::XmpData& xmp, const char* key, Exiv2::TypeId type, const QStringList& items) {
    eraseXmp(xmp, key);
    Exiv2::XmpArrayValue value(type);
    // For an array value, read appends one item per call and does not replace the earlier ones, so
    // the list order is kept.
    for (const QString& item : items)
        value.read(item.toStdString());
    xmp.add(Exiv2::XmpKey(key), &value);
}

void setXmpText(Exiv2::XmpData& xmp, const char* key, const QString& text) {
    eraseXmp(xmp, key);
    Exiv2::XmpTextValue value(text.toStdString());
    xmp.add(Exiv2::XmpKey(key), &value);
}

// The index operator creates the key when it is absent and otherwise overwrites it, so no erase is
// needed first, unlike in the IPTC and XMP helpers.
void setExifText(Exiv2::ExifData& exif, const char* key, const QString& text) {
    exif[key] = text.toStdString();
}

// An absent key is no error; the block is simply left as it is.
void eraseExif(Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end()) exif.erase(it);
}

// "yyyy:MM:dd HH:mm:ss" as a wall-clock time (no time zone: a shift is calendar arithmetic).
std::optional<QDateTime> parseExifDate(const QString& stored) {
    // Latin-1 gives one byte per character, so the fixed positions below hold for any input.
    // "2024:02:29 08:05:00" has the required 19 characters; a fraction or a zone suffix makes the
    // text longer and it is rejected.
    const QByteArray text = stored.trimmed().toLatin1();
    if (text.size() != 19 || text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    // A field counts only when the number fills its whole width. "5 " stops early and " 5" does
    // not start with a digit, so both give -1, which is no valid month, day, hour, minute or
    // second.
    const auto field = [&text](int at, int length) -> int {
        int value = -1;
        const char* begin = text.constData() + at;
        const auto [ptr, ec] = std::from_chars(begin, begin + length, value);
        return ec == std::errc() && ptr == begin + length ? value : -1;
    };
    const QDate date(field(0, 4), field(5, 2), field(8, 2));
    const QTime time(field(11, 2), field(14, 2), field(17, 2));
    // Catches well-formed text that names no real moment, such as "0000:00:00 00:00:00" or 30
    // February.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// The inverse of parseExifDate. Milliseconds are cut off, and the width of 19 characters relies on
// the caller having limited the year to 1 to 9999; the year 987 becomes "0987".
QString formatExifDate(const QDateTime& moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    return QString::asprintf("%04d:%02d:%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

// The editor's fields into the three blocks (IPTC and its XMP form, TIFF, Exif).
void applyEdits(const EditableImageMetadata& edit, Exiv2::ExifData& exif, Exiv2::IptcData& iptc, Exiv2::XmpData& xmp) {
    using namespace IptcXmpKeys;
    // One title feeds two IPTC datasets and two XMP properties, and a blank one clears all four.
    // The local variable hides the key constant of the same name, which is why that key is written
    // with its namespace below.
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

    // Blank entries are dropped but repeats are kept. If nothing remains, the stored keywords are
    // still erased below, so an empty list means "remove all keywords".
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

    // No rating and any value below 1 both remove the property; a value above the maximum is
    // stored as the maximum.
    if (!edit.rating || *edit.rating < 1)
        eraseXmp(xmp, rating);
    else
        setXmpText(xmp, rating, QString::number(std::min(*edit.rating, kMetadataMaximumRating)));

    // The IIM text is written as UTF-8, and says so.
    eraseIptc(iptc, "Iptc.Envelope.CharacterSet");
    // The old marker is erased before this test, so it cannot by itself make the block count as
    // filled: when the last text is gone, no marker is written either.
    if (!iptc.empty()) addIptc(iptc, "Iptc.Envelope.CharacterSet", QStringLiteral("\x1B%G"));

    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // here instead of reaching the rounding below.
    if (!(std::fabs(edit.dateShiftSeconds) >= kMetadataMinimumDateShiftSeconds)) return;
    // A file without a capture date gets none invented: the shift moves a stored date only.
    std::optional<QString> stored = exifText(exif, "Exif.Photo.DateTimeOriginal");
    // The capture date has priority; the general TIFF date is only the substitute. A stored date
    // that cannot be parsed ends the edit quietly, with the other fields already applied.
    if (!stored) stored = exifText(exif, "Exif.Image.DateTime");
    const std::optional<QDateTime> base = stored ? parseExifDate(*stored) : std::nullopt;
    if (!base) return;
    // Ten thousand years of seconds: anything larger leaves the four-digit year of the format.
    if (std::fabs(edit.dateShiftSeconds) > 3.2e11) throw LensmereMetadataError(LensmereMetadataError::failedToWrite);
    // Rounded to whole milliseconds, so 1.5 seconds adds 1500. The bound above keeps the product
    // near 3.2e14 at most, well inside 64 bits, and also stops an infinite shift.
    const QDateTime shifted = base->addMSecs(qint64(std::llround(edit.dateShiftSeconds * 1000.0)));
    if (!shifted.isValid() || shifted.date().year() < 1 || shifted.date().year() > 9999)
        throw LensmereMetadataError(LensmereMetadataError::failedToWrite);
    const QString text = formatExifDate(shifted);
    // All three tags receive the same moment, even if they differed before. "2024:02:28 23:59:30"
    // moved by 60 seconds becomes "2024:02:29 00:00:30" in each.
    setExifText(exif, "Exif.Photo.DateTimeOriginal", text);
    setExifText(exif, "Exif.Photo.DateTimeDigitized", text);
    setExifText(exif, "Exif.Image.DateTime", text);
}

// MARK: - Files

using MetadataStripping::Road;
using MetadataStripping::stripRoad;
using MetadataStripping::writeRoad;

// Both callers dereference the result without a check. A container for which writeRoad or
// stripRoad chooses re-encoding therefore needs its own case here.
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

// A type of its own, so that replaceTarget takes a resolved path and not the caller's, which may
// name a link.
struct RealFile {
    QString path;  // symbolic links resolved
};

std::optional<RealFile> resolveTarget(const QString& path) {
    const std::optional<std::string> resolved = MetadataStripping::resolveTarget(QFile::encodeName(path).toStdString());
    if (!resolved) return std::nullopt;
    return RealFile{QFile::decodeName(resolved->c_str())};
}

// The plain road's failures as the service reports them.
template <typename Body>
void withServiceErrors(Body body) {
    // The failure code is carried over by number, so the codes used by MetadataStripping must keep
    // the same values as LensmereMetadataError::Code. Exceptions of other types pass through
    // unchanged.
    try {
        body();
    } catch (const MetadataStripping::Failure& failure) {
        throw LensmereMetadataError(LensmereMetadataError::Code(failure.code()));
    } catch (const KestPlainAtomicFileError& error) {
        throw KestAtomicFileError::fromPlain(error);
    }
}

void replaceTarget(const RealFile& target, const char* prefix, std::string_view bytes,
                   LensmereMetadataError::Code writeFailure) {
    withServiceErrors([&] {
        MetadataStripping::replaceTarget(QFile::encodeName(target.path).toStdString(), prefix, bytes, writeFailure);
    });
}

// The view owns nothing; the byte array must outlive every use of it.
std::string_view viewOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

bool readBlocks(const QString& path, ImageContainer container, ImageRawProperties& properties) {
    return MetadataReading::readBlocks(ExivRuntime::encodedPath(path), container, properties, servicePixels());
}

}  // namespace

// MARK: - ImageMetadataService

ImageMetadataService::ImageMetadataService() {
    // An object has to exist before its reading and writing methods can run, so none of them
    // starts the runtime itself.
    ExivRuntime::ensureStarted();
}

std::optional<ImageRawProperties> ImageMetadataService::readRawProperties(const QString& path) const {
    return MetadataReading::readRawProperties(ExivRuntime::encodedPath(path), servicePixels());
}

// An unreadable file gives the same empty report as one without any findings; a caller who must
// tell them apart uses readRawProperties.
ExifMetadataReport ImageMetadataService::inspect(const QString& path) const {
    const std::optional<ImageRawProperties> properties = readRawProperties(path);
    if (!properties) return ExifMetadataReport::empty;
    return report(*properties);
}

// Needs no file, only properties already read. Each field is copied by hand, so one added to the
// plain report stays invisible until it is copied here too. Numbers pass as they are; text is
// converted.
ExifMetadataReport ImageMetadataService::report(const ImageRawProperties& properties) {
    const MetadataReading::Report plain = MetadataReading::report(properties);
    ExifMetadataReport report;
    report.cameraMake = optionalText(plain.cameraMake);
    report.cameraModel = optionalText(plain.cameraModel);
    report.lensModel = optionalText(plain.lensModel);
    report.captureDate = optionalText(plain.captureDate);
    report.focalLength = optionalText(plain.focalLength);
    report.aperture = optionalText(plain.aperture);
    report.shutterSpeed = optionalText(plain.shutterSpeed);
    report.iso = optionalText(plain.iso);
    report.latitude = plain.latitude;
    report.longitude = plain.longitude;
    report.title = optionalText(plain.title);
    report.caption = optionalText(plain.caption);
    report.author = optionalText(plain.author);
    report.copyright = optionalText(plain.copyright);
    for (const std::string& keyword : plain.keywords)
        report.keywords << ExivRuntime::fromPlainText(keyword);
    report.rating = plain.rating;
    report.sensitiveTagCount = plain.sensitiveTagCount;
    for (const MetadataReading::Report::Entry& entry : plain.entries)
        report.entries.append(ExifMetadataReport::Entry(ExivRuntime::fromPlainText(entry.group),
                                                        ExivRuntime::fromPlainText(entry.label),
                                                        ExivRuntime::fromPlainText(entry.value)));
    return report;
}

void ImageMetadataService::writeMetadata(const EditableImageMetadata& metadata, const QString& path) const {
    const std::optional<RealFile> target = resolveTarget(path);
    if (!target) throw LensmereMetadataError(LensmereMetadataError::couldNotOpenForEditing);
    const QByteArray head = readImageHead(target->path);
    const ImageContainer container = sniffImageContainer(head, target->path);
    const Road road = writeRoad(container);

    if (road == Road::lossless) {
        // Held outside the try block, so the original bytes outlive the image opened on them.
        const std::optional<std::string> original =
            MetadataStripping::readWhole(QFile::encodeName(target->path).toStdString());
        if (!original) throw LensmereMetadataError(LensmereMetadataError::couldNotOpenForEditing);
        std::string rewritten;
        try {
            Exiv2::Image::AutoPtr image;
            // The inner try separates the causes: an exiv2 error while opening means the file
            // cannot be edited, while one from the later steps is reported as a failed write.
            try {
                image = MetadataStripping::openInMemory(*original);
            } catch (const Exiv2::AnyError&) {
                throw LensmereMetadataError(LensmereMetadataError::couldNotOpenForEditing);
            }
            if (!image.get()) throw LensmereMetadataError(LensmereMetadataError::couldNotOpenForEditing);
            // Must come before the edits: writeMetadata stores the blocks the image holds, so
            // without this read the fields the editor does not touch would be lost.
            image->readMetadata();
            applyEdits(metadata, image->exifData(), image->iptcData(), image->xmpData());
            // The XMP is written from the edited properties, not from the packet that was read.
            image->setXmpData(image->xmpData());
            image->writeMetadata();
            rewritten = MetadataStripping::memoryBytes(*image);
        } catch (const Exiv2::AnyError& error) {
            qCDebug(lcLensmereMetadata) << "metadata not written to" << target->path << error.what();
            throw LensmereMetadataError(LensmereMetadataError::failedToWrite);
        }
        // Reached only once the complete new file is in memory, so an error in the steps above
        // leaves the target untouched.
        replaceTarget(*target, kWriteTemporaryPrefix, rewritten, LensmereMetadataError::failedToWrite);
        return;
    }

    // Re-encoding roads and refusals both need to know the file is an image at all.
    const std::optional<MetadataPixels::Source> source = MetadataPixels::open(target->path);
    // Checked before the refusal, so a file that is no image is reported as unopenable and not as
    // an unsupported format.
    if (!source) throw LensmereMetadataError(LensmereMetadataError::couldNotOpenForEditing);
    if (road == Road::refused) throw LensmereMetadataError(LensmereMetadataError::formatDoesNotSupportWriting);
    // A file with, say, 12 images stops here; one with a single image goes on.
    if (source->imageCount() > 1) throw LensmereMetadataError(LensmereMetadataError::framesCannotBeRewritten);

    ImageRawProperties properties;
    // The edits start from the blocks already in the file, so fields the editor does not know are
    // handed to the encoder along with the changed ones.
    readBlocks(target->path, container, properties);
    try {
        applyEdits(metadata, properties.exifData, properties.iptcData, properties.xmpData);
    } catch (const Exiv2::AnyError&) {
        throw LensmereMetadataError(LensmereMetadataError::failedToWrite);
    }
    const MetadataPixels::Reencoded encoded =
        MetadataPixels::reencodeUpright(target->path, *reencodeFormat(container), kWriteReencodeQuality, &properties);
    // Two stages can fail: no decoded image counts as a failed write, a decoded image without
    // output bytes as a failed finish.
    if (!encoded.decoded) throw LensmereMetadataError(LensmereMetadataError::failedToWrite);
    if (!encoded.bytes) throw LensmereMetadataError(LensmereMetadataError::failedToFinalize);
    replaceTarget(*target, kWriteTemporaryPrefix, viewOf(*encoded.bytes), LensmereMetadataError::failedToFinalize);
}

// Follows the order of writeMetadata but with its own error codes, quality and temporary prefix,
// and with no edits to apply.
void ImageMetadataService::stripMetadataInPlace(const QString& path) const {
    const std::optional<RealFile> target = resolveTarget(path);
    if (!target) throw LensmereMetadataError(LensmereMetadataError::couldNotReadImage);
    const QByteArray head = readImageHead(target->path);
    const ImageContainer container = sniffImageContainer(head, target->path);
    const Road road = stripRoad(container);

    if (road == Road::lossless) {
        withServiceErrors([&] {
            // The head read for sniffing is passed on, along with the pixel functions that reading
            // uses.
            MetadataStripping::stripLossless(QFile::encodeName(target->path).toStdString(), container,
                                             std::string_view(head.constData(), size_t(head.size())), servicePixels());
        });
        return;
    }

    const std::optional<MetadataPixels::Source> source = MetadataPixels::open(target->path);
    if (!source) throw LensmereMetadataError(LensmereMetadataError::couldNotReadImage);
    if (road == Road::refused) throw LensmereMetadataError(LensmereMetadataError::formatCannotBeReEncoded);
    if (source->imageCount() > 1) throw LensmereMetadataError(LensmereMetadataError::framesCannotBeStripped);
    // The null argument is what strips on this road: where writeMetadata passes the edited blocks,
    // the encoder gets none.
    const MetadataPixels::Reencoded encoded =
        MetadataPixels::reencodeUpright(target->path, *reencodeFormat(container), kStripReencodeQuality, nullptr);
    if (!encoded.decoded) throw LensmereMetadataError(LensmereMetadataError::couldNotReadImage);
    if (!encoded.bytes) throw LensmereMetadataError(LensmereMetadataError::failedToFinalizeCleanedImage);
    replaceTarget(*target, kStripTemporaryPrefix, viewOf(*encoded.bytes),
                  LensmereMetadataError::failedToFinalizeCleanedImage);
}
