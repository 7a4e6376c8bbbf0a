/*
 * Reads a file's metadata blocks through exiv2 and turns them into a report of labelled display
 * rows and summary fields, working on plain standard strings. Control starts in
 * `readRawProperties`, which sniffs the container, has `readBlocks` fill the Exif, IPTC and XMP
 * blocks, then settles orientation and bit depth, asking the caller's `Pixels` only where the
 * file's own data is not enough. `report` is a separate step over those properties: it runs the
 * formatters of one table in order, all writing to the same Report. That order matters, because
 * the TIFF rows look at what the IPTC rows have already stored.
 */
#include "LensmereCore/Services/Metadata/MetadataReading.h"

#include "KestKit/Utilities/KestPlainText.h"
#include "LensmereCore/Services/Formats/ExivStart.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

using KestPlainText::fixed;
using Report = MetadataReading::Report;

namespace {

// The separator goes only between items, so {"a", "b"} with ", " gives "a, b", one item stays bare
// and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += separator;
        text += items[i];
    }
    return text;
}

// A GPS coordinate: degrees, minutes and seconds (one to three rationals) in decimal degrees.
std::optional<double> gpsCoordinate(const Exiv2::ExifData& exif, const char* key) {
    // With no component there is nothing to sum, and more than three is not a degrees, minutes,
    // seconds form, so both count as no coordinate.
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 1 || it->count() > 3) return std::nullopt;
    double degrees = 0;
    double scale = 1;
    for (long i = 0; i < it->count(); ++i) {
        const std::optional<double> part = MetadataReading::numberAt(it->value(), i);
        if (!part) return std::nullopt;
        // Each further part weighs a sixtieth of the one before: 48, 30, 36 becomes 48 + 30/60 +
        // 36/3600 = 48.51. A single decimal part passes through unchanged. One unreadable part
        // drops the whole coordinate rather than giving a less exact one.
        degrees += *part / scale;
        scale *= 60;
    }
    if (!std::isfinite(degrees)) return std::nullopt;
    return degrees;
}

// MARK: - IPTC fields, from the IIM datasets or, when a dataset is absent, from their XMP form

struct IptcView {
    // Both members are references, so a view must not outlive the properties it was made from;
    // `report` builds one for the length of a single call.
    const Exiv2::IptcData& iim;
    const Exiv2::XmpData& xmp;

    // A text value of the field, or (for a list field that holds text) none.
    std::optional<std::string> text(const char* iimKey, const char* xmpKey) const {
        // The IIM dataset wins by being present, even when its text is empty; XMP is consulted
        // only when the dataset is missing. `findKey` gives the first match, so repeated datasets
        // need `list`.
        const auto it = iim.findKey(Exiv2::IptcKey(iimKey));
        if (it != iim.end()) return KestPlainText::decodeStoredText(it->toString());
        const auto x = xmp.findKey(Exiv2::XmpKey(xmpKey));
        if (x == xmp.end()) return std::nullopt;
        switch (x->typeId()) {
            case Exiv2::xmpText:
                return KestPlainText::decodeStoredText(x->toString());
            case Exiv2::langAlt: {
                const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&x->value());
                // The empty check must come first, because the fallback below dereferences the
                // map's first element.
                if (!alternatives || alternatives->value_.empty()) return std::nullopt;
                // The default-language text is preferred; without one, the first entry in the
                // map's own order is taken, so the choice is the same on every read.
                const auto preferred = alternatives->value_.find("x-default");
                const auto chosen = preferred != alternatives->value_.end() ? preferred : alternatives->value_.begin();
                return KestPlainText::decodeStoredText(chosen->second);
            }
            default:
                return std::nullopt;
        }
    }

    // A list value (repeated datasets; an XMP array). A field stored as a single XMP text comes
    // back through `text`.
    std::optional<std::vector<std::string>> list(const char* iimKey, const char* xmpKey) const {
        std::vector<std::string> items;
        // The whole block is walked because each list item is a dataset of its own under the same
        // key, and `findKey` would stop at the first.
        for (const Exiv2::Iptcdatum& datum : iim) {
            if (datum.key() == iimKey) items.push_back(KestPlainText::decodeStoredText(datum.toString()));
        }
        if (!items.empty()) return items;
        const auto x = xmp.findKey(Exiv2::XmpKey(xmpKey));
        if (x == xmp.end()) return std::nullopt;
        // A plain text value gives none here, not a list of one, which lets the Author row tell
        // the two apart and turn to `text`.
        if (x->typeId() != Exiv2::xmpBag && x->typeId() != Exiv2::xmpSeq && x->typeId() != Exiv2::xmpAlt)
            return std::nullopt;
        for (long i = 0; i < x->count(); ++i)
            items.push_back(KestPlainText::decodeStoredText(x->toString(i)));
        // An XMP array without items comes back as an empty list, not as none, so callers have to
        // check for both.
        return items;
    }

    std::optional<double> rating() const {
        const auto x = xmp.findKey(Exiv2::XmpKey(IptcXmpKeys::rating));
        // There is no IIM counterpart to look at first: the rating is read from XMP alone, and
        // only from a plain text value.
        if (x == xmp.end() || x->typeId() != Exiv2::xmpText) return std::nullopt;
        std::string raw = x->toString();
        // Read as UTF-8 text (a leading byte order mark dropped); invalid bytes are no number.
        if (!KestPlainText::isValidUtf8(raw)) return std::nullopt;
        // The mark is valid UTF-8 and so passes the check above, but `from_chars` would stop at it
        // and the rating would be lost.
        if (raw.starts_with("\xEF\xBB\xBF")) raw.erase(0, 3);
        const std::string_view text = KestPlainText::trimmed(raw);
        double value = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        // The number must use up the whole trimmed text: "4.5" is read, "4 stars" is refused
        // because `ptr` stops early. The finite check is needed since `from_chars` also accepts
        // "inf" and "nan".
        if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
        return value;
    }
};

// MARK: - The report's rows

// What a row reads from: the Exif block, the IPTC fields and the pixel facts of one file.
struct ReportSources {
    // References again, valid only while the properties that `report` was given are alive.
    const Exiv2::ExifData& exif;
    IptcView iptc;
    const ImageRawProperties& properties;
};

// Reads a row's tag (and any tag it falls back on), fills the report's summary field, and gives
// the text shown, or none when the row is left out.
using RowFormatter = std::optional<std::string> (*)(const ReportSources&, const char* key, Report&);

// One line of the report. The formatter decides whether the row appears; `report` adds the group,
// the label and the sensitivity only when it returns text. The key is handed to the formatter and
// not looked up by the table's reader, so a row that reads no tag may leave it empty, as Bit Depth
// does.
struct ReportRow {
    const char* group;
    const char* label;
    const char* key;  // the tag read first
    RowFormatter format;
    std::int64_t sensitivity;  // privacy-sensitive tags the row counts
};

// The text of an Exif tag, trimmed, into `Field` (even when empty); shown when not empty.
template <std::optional<std::string> Report::*Field>
std::optional<std::string> trimmedInto(const ReportSources& from, const char* key, Report& report) {
    // A missing tag, or one that is not ASCII, leaves the field unset, while a blank one sets it
    // to an empty string; neither gives a row or counts as sensitive.
    const std::optional<std::string> text = MetadataReading::exifText(from.exif, key);
    if (!text) return std::nullopt;
    report.*Field = std::string(KestPlainText::trimmed(*text));
    if ((report.*Field)->empty()) return std::nullopt;
    return report.*Field;
}

// The text of an Exif tag as stored; shown when not empty.
std::optional<std::string> nonEmptyText(const ReportSources& from, const char* key, Report&) {
    std::optional<std::string> text = MetadataReading::exifText(from.exif, key);
    if (text && text->empty()) return std::nullopt;
    return text;
}

// TIFF's artist and copyright stand in for the IPTC author and copyright, only when those are absent.
template <std::optional<std::string> Report::*Field>
std::optional<std::string> standInFor(const ReportSources& from, const char* key, Report& report) {
    // This relies on the IPTC rows standing earlier in the table. When one of them has filled the
    // field, the TIFF row is left out altogether, so its tag is not counted either.
    if (report.*Field) return std::nullopt;
    std::optional<std::string> text = nonEmptyText(from, key, report);
    if (text) report.*Field = text;
    return text;
}

// A signed GPS coordinate: negative when the reference tag (the key with "Ref") names `negative`
// in either case.
std::optional<double> signedCoordinate(const Exiv2::ExifData& exif, const char* key, char negative) {
    // The magnitude and the sign are read separately: any sign in the stored numbers is removed
    // and only the reference tag can make the result negative. For the latitude key, 33.5 with "S"
    // gives -33.5; without a reference it stays 33.5.
    std::optional<double> degrees = gpsCoordinate(exif, key);
    if (!degrees) return std::nullopt;
    *degrees = std::fabs(*degrees);
    // Appending "Ref" turns "Exif.GPSInfo.GPSLatitude" into the key of its reference tag, so a key
    // passed here must have a partner named that way.
    if (const std::optional<std::string> ref = MetadataReading::exifText(exif, (std::string(key) + "Ref").c_str());
        ref && KestPlainText::upperCasesTo(*ref, negative))
        *degrees = -*degrees;
    return degrees;
}

// Rows in display order. Each group's rows stay together: Camera, EXIF, Image, GPS, IPTC, TIFF.
const ReportRow kReportRows[] = {
    {"Camera", "Make", "Exif.Image.Make", trimmedInto<&Report::cameraMake>, 1},
    {"Camera", "Model", "Exif.Image.Model", trimmedInto<&Report::cameraModel>, 1},
    {"Camera", "Lens", "Exif.Photo.LensModel", trimmedInto<&Report::lensModel>, 1},
    {"Camera", "Software", "Exif.Image.Software", nonEmptyText, 1},
    // The Exif capture date when it holds text (even empty), else the file's date and time.
    {"EXIF", "Captured", "Exif.Photo.DateTimeOriginal",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         // The fallback depends on absence, not on emptiness: an empty capture date is kept in the
         // summary and hides the row without the file's date being tried.
         std::optional<std::string> captured = MetadataReading::exifText(from.exif, key);
         if (!captured) captured = MetadataReading::exifText(from.exif, "Exif.Image.DateTime");
         report.captureDate = captured;
         if (captured && captured->empty()) return std::nullopt;
         return captured;
     },
     1},
    {"EXIF", "Focal Length", "Exif.Photo.FocalLength",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         const std::optional<double> focal = MetadataReading::exifNumber(from.exif, key);
         // The summary field holds the finished text with its unit, rounded to whole millimetres,
         // and is returned as the row, so both show the same value.
         if (focal) report.focalLength = fixed(*focal, 0) + " mm";
         return report.focalLength;
     },
     0},
    {"EXIF", "35mm Equiv", "Exif.Photo.FocalLengthIn35mmFilm",
     [](const ReportSources& from, const char* key, Report&) -> std::optional<std::string> {
         const std::optional<std::int64_t> equivalent =
             MetadataReading::wholeNumber(MetadataReading::exifNumber(from.exif, key));
         // Fractions have already been turned into none by `wholeNumber`; zero and negative
         // lengths are dropped here.
         if (!equivalent || *equivalent <= 0) return std::nullopt;
         return std::to_string(*equivalent) + " mm";
     },
     0},
    {"EXIF", "Aperture", "Exif.Photo.FNumber",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         const std::optional<double> aperture = MetadataReading::exifNumber(from.exif, key);
         if (aperture) report.aperture = "f/" + fixed(*aperture, 1);
         return report.aperture;
     },
     0},
    {"EXIF", "Shutter", "Exif.Photo.ExposureTime",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         const std::optional<double> seconds = MetadataReading::exifNumber(from.exif, key);
         // Zero has to be ruled out before the reciprocal below is taken, and a negative time has
         // no meaningful fraction.
         if (!seconds || *seconds <= 0) return std::nullopt;
         if (*seconds < 1) {
             // The reciprocal, halves away from zero; one too large for a 64-bit integer is still
             // written out in digits rather than stopping anything.
             const double reciprocal = std::round(1.0 / *seconds);
             // An exposure of 0.004 s has the reciprocal 250 and reads "1/250 s". The limit lies
             // just under the largest 64-bit integer, so the cast stays defined; beyond it the
             // double is formatted directly.
             report.shutterSpeed =
                 "1/" + (reciprocal < 9.2e18 ? std::to_string(std::int64_t(reciprocal)) : fixed(reciprocal, 0)) + " s";
         } else {
             // From one second up the time is written as a decimal, so 2.5 reads "2.5 s" and
             // exactly 1 reads "1.0 s".
             report.shutterSpeed = fixed(*seconds, 1) + " s";
         }
         return report.shutterSpeed;
     },
     0},
    // The first speed of the list.
    {"EXIF", "ISO", "Exif.Photo.ISOSpeedRatings",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         // `exifNumber` is not used here because it refuses a tag with more than one value, and
         // this one may hold a list.
         const auto iso = from.exif.findKey(Exiv2::ExifKey(key));
         if (iso == from.exif.end()) return std::nullopt;
         const std::optional<double> first = MetadataReading::numberAt(iso->value(), 0);
         // The range check protects the cast below, which drops any fraction.
         if (!first || std::fabs(*first) >= 9.2e18) return std::nullopt;
         report.iso = "ISO " + std::to_string(std::int64_t(*first));
         return report.iso;
     },
     0},
    {"EXIF", "Exposure Bias", "Exif.Photo.ExposureBiasValue",
     [](const ReportSources& from, const char* key, Report&) -> std::optional<std::string> {
         const std::optional<double> bias = MetadataReading::exifNumber(from.exif, key);
         if (!bias) return std::nullopt;
         const std::string text = fixed(*bias, 1);
         // A positive or zero bias gets an explicit plus: 0.67 reads "+0.7 EV", 0 reads "+0.0 EV".
         // A negative one already carries its sign from `fixed`.
         return (text.starts_with('-') ? text : "+" + text) + " EV";
     },
     0},
    {"EXIF", "White Balance", "Exif.Photo.WhiteBalance",
     [](const ReportSources& from, const char* key, Report&) -> std::optional<std::string> {
         const std::optional<std::int64_t> balance =
             MetadataReading::wholeNumber(MetadataReading::exifNumber(from.exif, key));
         if (!balance) return std::nullopt;
         // Zero alone reads as automatic; every other whole number is shown as manual.
         return std::string(*balance == 0 ? "Auto" : "Manual");
     },
     0},
    {"EXIF", "Flash", "Exif.Photo.Flash",
     [](const ReportSources& from, const char* key, Report&) -> std::optional<std::string> {
         const std::optional<std::int64_t> flash =
             MetadataReading::wholeNumber(MetadataReading::exifNumber(from.exif, key));
         if (!flash) return std::nullopt;
         // Only the lowest bit tells whether the flash fired; the others describe its mode and
         // return light. 25 (binary 11001) reads "Fired", 24 (11000) reads "Did not fire".
         return std::string((*flash & 1) ? "Fired" : "Did not fire");
     },
     0},
    {"Image", "Bit Depth", "",
     [](const ReportSources& from, const char*, Report&) -> std::optional<std::string> {
         // Comes from the pixel facts settled by `readRawProperties`, not from a tag, which is why
         // the row's key is empty and unused.
         if (!from.properties.depth) return std::nullopt;
         return std::to_string(*from.properties.depth) + "-bit";
     },
     0},
    // Each coordinate is kept when read; the row needs both.
    {"GPS", "Coordinates", "Exif.GPSInfo.GPSLatitude",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         // Both fields are assigned before the check, so a file with only a latitude still reports
         // it in the summary, though it gets no row and adds nothing to the sensitive count.
         report.latitude = signedCoordinate(from.exif, key, 'S');
         report.longitude = signedCoordinate(from.exif, "Exif.GPSInfo.GPSLongitude", 'W');
         if (!report.latitude || !report.longitude) return std::nullopt;
         return fixed(*report.latitude, 5) + ", " + fixed(*report.longitude, 5);
     },
     2},
    // Its reference (above or below sea level) is not applied.
    {"GPS", "Altitude", "Exif.GPSInfo.GPSAltitude",
     [](const ReportSources& from, const char* key, Report&) -> std::optional<std::string> {
         const std::optional<double> altitude = MetadataReading::exifNumber(from.exif, key);
         if (!altitude) return std::nullopt;
         return fixed(*altitude, 1) + " m";
     },
     1},
    // The headline, else the object name.
    {"IPTC", "Title", "Iptc.Application2.Headline",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         std::optional<std::string> title = from.iptc.text(key, IptcXmpKeys::headline);
         // The object name is tried only when neither form of the headline exists. A headline that
         // is present but blank ends the search and the row is left out.
         if (!title) title = from.iptc.text("Iptc.Application2.ObjectName", IptcXmpKeys::title);
         if (!title || KestPlainText::trimmed(*title).empty()) return std::nullopt;
         report.title = std::string(KestPlainText::trimmed(*title));
         return report.title;
     },
     0},
    {"IPTC", "Caption", "Iptc.Application2.Caption",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         const std::optional<std::string> caption = from.iptc.text(key, IptcXmpKeys::description);
         // Blankness is judged on the trimmed text, and the summary field is left unset for a
         // blank caption instead of being set to an empty string.
         if (!caption || KestPlainText::trimmed(*caption).empty()) return std::nullopt;
         report.caption = std::string(KestPlainText::trimmed(*caption));
         return report.caption;
     },
     0},
    // The by-lines that are not blank, joined; or a creator stored as a single text.
    {"IPTC", "Author", "Iptc.Application2.Byline",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         std::optional<std::string> author;
         // A list that exists but holds only blank names does not lead on to the single text. The
         // author then stays unset, which leaves the TIFF artist free to stand in.
         if (const std::optional<std::vector<std::string>> byline = from.iptc.list(key, IptcXmpKeys::creator)) {
             std::vector<std::string> names;
             for (const std::string& name : *byline) {
                 if (!KestPlainText::trimmed(name).empty()) names.emplace_back(KestPlainText::trimmed(name));
             }
             if (!names.empty()) author = joined(names, ", ");
         } else if (const std::optional<std::string> text = from.iptc.text(key, IptcXmpKeys::creator)) {
             if (!text->empty()) author = text;
         }
         // Storing the author here is what suppresses the later Artist row.
         if (author) report.author = author;
         return author;
     },
     1},
    {"IPTC", "Copyright", "Iptc.Application2.Copyright",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         const std::optional<std::string> copyright = from.iptc.text(key, IptcXmpKeys::rights);
         if (!copyright || copyright->empty()) return std::nullopt;
         report.copyright = copyright;
         return copyright;
     },
     1},
    {"IPTC", "Keywords", "Iptc.Application2.Keywords",
     [](const ReportSources& from, const char* key, Report& report) -> std::optional<std::string> {
         const std::optional<std::vector<std::string>> keywords = from.iptc.list(key, IptcXmpKeys::subject);
         if (!keywords || keywords->empty()) return std::nullopt;
         // The summary keeps the keywords as separate items; only the displayed text is joined.
         report.keywords = *keywords;
         return joined(*keywords, ", ");
     },
     0},
    // Whole stars, 0 to 5.
    {"IPTC", "Rating", IptcXmpKeys::rating,
     [](const ReportSources& from, const char*, Report& report) -> std::optional<std::string> {
         const std::optional<double> rating = from.iptc.rating();
         if (!rating) return std::nullopt;
         // The inner clamp brings any finite number into a range the integer cast can hold; the
         // cast drops the fraction, and the outer clamp limits the stars. So 4.7 gives 4, -1 gives
         // 0 and 1e30 gives 5.
         report.rating = std::clamp<std::int64_t>(std::int64_t(std::clamp(*rating, -1e9, 1e9)), 0, 5);
         return std::to_string(*report.rating) + " \u2605";
     },
     0},
    {"TIFF", "Artist", "Exif.Image.Artist", standInFor<&Report::author>, 1},
    {"TIFF", "Copyright", "Exif.Image.Copyright", standInFor<&Report::copyright>, 1},
};

}  // namespace

namespace MetadataReading {

// Only a tag stored with the ASCII type counts as text; a number or an undefined block under the
// same key gives none. An empty string is a valid result, and callers decide what it means.
std::optional<std::string> exifText(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->typeId() != Exiv2::asciiString) return std::nullopt;
    return KestPlainText::decodeStoredText(it->value().toString());
}

std::optional<double> numberAt(const Exiv2::Value& value, long index) {
    // Checked once here for every type below, since the `at` calls on the value vectors would
    // throw on an index out of range.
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
            // The stored pair is divided in double precision, where `toFloat` would go through a
            // float. A zero denominator needs no test of its own: the quotient becomes infinite or
            // not a number and is refused at the end.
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
        // Text, undefined data and other types are not converted, even when their bytes could be
        // read as digits.
        default:
            return std::nullopt;
    }
    // The one gate for every type, so callers can rely on a finite number whenever they get one.
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<double> exifNumber(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    // Exactly one component is required, so a tag that unexpectedly holds several values is
    // treated as unreadable rather than cut to its first.
    if (it == exif.end() || it->count() != 1) return std::nullopt;
    return numberAt(it->value(), 0);
}

std::optional<std::int64_t> wholeNumber(std::optional<double> number) {
    // None passes through, so calls can be chained on `exifNumber`. 50.0 gives 50 and 50.5 gives
    // none; the size limit stays below 2^63, which keeps the cast defined.
    if (!number || std::trunc(*number) != *number || std::fabs(*number) >= 9.2e18) return std::nullopt;
    return std::int64_t(*number);
}

std::optional<int> orientationOf(const Exiv2::ExifData& exif) {
    const std::optional<std::int64_t> value = wholeNumber(exifNumber(exif, "Exif.Image.Orientation"));
    // Values outside 1 to 8 count as not stated, which lets `readRawProperties` take the decoder's
    // orientation when it opens one.
    if (!value || *value < 1 || *value > 8) return std::nullopt;
    return int(*value);
}

// Needs no file access: everything comes from the properties passed in. Formatters run in table
// order on one shared report, so moving a row can change the result as well as the display.
Report report(const ImageRawProperties& properties) {
    Report report;
    const ReportSources sources{properties.exifData, IptcView{properties.iptcData, properties.xmpData}, properties};
    for (const ReportRow& row : kReportRows) {
        std::optional<std::string> text = row.format(sources, row.key, report);
        // A formatter may have filled summary fields before returning none; those stay, while the
        // entry and its sensitivity are skipped.
        if (!text) continue;
        report.entries.push_back(Report::Entry{row.group, row.label, std::move(*text)});
        report.sensitiveTagCount += row.sensitivity;
    }
    return report;
}

// Returns whether exiv2 recognised the format, not whether it found any metadata. Exceptions from
// exiv2 are caught and noted, so damaged metadata leaves the blocks empty or partly filled instead
// of ending the read.
bool readBlocks(const std::string& path, ImageContainer container, ImageRawProperties& properties,
                const Pixels& pixels) {
    bool known = false;
    try {
        // A FileIo of its own: exiv2 would take a path that looks like a URL for one.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path));
        // Ownership of the io object passes to the image here. An unrecognised format throws,
        // which the outer handler catches with `known` still false.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
        if (image.get()) {
            known = true;
            // A handler of its own, so that a failure partway through still reaches the copies
            // below and keeps whatever was decoded before it.
            try {
                image->readMetadata();
            } catch (const std::exception& error) {
                ExivStart::note("partly unreadable metadata in " + path + ": " + error.what());
            }
            // Copied out because the image, which owns these blocks, is destroyed at the end of
            // this scope.
            properties.exifData = image->exifData();
            properties.iptcData = image->iptcData();
            properties.xmpData = image->xmpData();
        }
    } catch (const std::exception& error) {
        ExivStart::note("no metadata from " + path + ": " + error.what());
    }
    // The second reader is asked only when exiv2 found neither Exif nor XMP; if either was read,
    // exiv2's result stands as it is.
    if ((container == ImageContainer::heic || container == ImageContainer::avif) && properties.exifData.empty() &&
        properties.xmpData.empty())
        pixels.readHeifBlocks(path, properties);
    return known;
}

std::optional<ImageRawProperties> readRawProperties(const std::string& path, const Pixels& pixels) {
    // An empty head leaves nothing to sniff, so the call ends before exiv2 or a decoder is tried.
    const std::string head = ImageContainerSniffing::readHead(path);
    if (head.empty()) return std::nullopt;
    const ImageContainer container = ImageContainerSniffing::sniff(head, path);

    ImageRawProperties properties;
    const bool exivKnowsIt = readBlocks(path, container, properties, pixels);
    // Must follow `readBlocks`, which fills the Exif block it reads from. The file's own tag takes
    // precedence over the decoder's orientation further down.
    properties.orientation = orientationOf(properties.exifData);
    // The bit depth from the header where it states one plainly, so that reading metadata
    // starts no decoder; otherwise the decoder chain says whether this is an image at all.
    properties.depth = ImageContainerSniffing::headerBitDepth(container, head, path);
    // For a TIFF the tag already read can supply the depth. It holds one value per channel and the
    // first is taken, so 16, 16, 16 gives 16; a value outside 1 to 64 is ignored and the decoders
    // are asked instead.
    if (!properties.depth && container == ImageContainer::tiff && exivKnowsIt) {
        const auto bits = properties.exifData.findKey(Exiv2::ExifKey("Exif.Image.BitsPerSample"));
        if (bits != properties.exifData.end()) {
            const std::optional<std::int64_t> depth = wholeNumber(numberAt(bits->value(), 0));
            if (depth && *depth >= 1 && *depth <= 64) properties.depth = int(*depth);
        }
    }
    if (!properties.depth) {
        const std::optional<PixelFacts> facts = pixels.open(path);
        // With no depth from header or tag and no decoder that opens the file, it is not treated
        // as an image, and any metadata already read is discarded with it.
        if (!facts) return std::nullopt;
        properties.depth = facts->bitsPerComponent;
        // Only fills a gap. When the depth was found without a decoder this step is never reached,
        // and a missing orientation stays missing.
        if (!properties.orientation) properties.orientation = facts->orientation;
    }
    return properties;
}

}  // namespace MetadataReading
