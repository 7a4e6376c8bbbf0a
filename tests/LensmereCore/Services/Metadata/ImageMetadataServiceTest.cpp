/*
 * Exercises ImageMetadataService in four stages: building a report from raw properties, reading
 * files, writing edited fields and stripping metadata. The report tests assemble Exif, IPTC and
 * XMP in memory and need no file, while the others create images in a temporary folder, run the
 * service on them and read the result back through the service, TestMetadata or the raw bytes. Two
 * promises recur in the writing and stripping tests: a refused or failed operation leaves the file
 * byte for byte as it was, and no hidden temporary file stays beside it. The locale and time zone
 * tests change process-wide settings and put them back.
 */
#include "KestKit/Utilities/KestAtomicFile.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "support/FileSizeLimit.h"

#include "KestImageCore/Decode/KestImageSource.h"
#include "LensmereCore/Services/Export/ImageExportService.h"
#include "LensmereCore/Services/Formats/ExivRuntime.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "support/TestImages.h"
#include "support/TestMetadata.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>
#include <csignal>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Raw properties made in memory: exiv2's text forms per key, in the key's standard type.
ImageRawProperties makeProperties(const Pairs& exif, const Pairs& iptc = {}, const Pairs& xmp = {},
                                  std::optional<int> depth = 8) {
    // Comes before the first exiv2 object is made, because a report test may be the first user of
    // exiv2 in the process.
    ExivRuntime::ensureStarted();
    ImageRawProperties properties;
    properties.depth = depth;
    // Indexing by key creates the datum when it is missing, so a key listed twice would keep its
    // last value.
    for (const auto& [key, value] : exif)
        properties.exifData[key].setValue(value);
    // IPTC data are added, not assigned by key, because by-lines and keywords may repeat.
    // Assignment would leave just the last of several authors.
    for (const auto& [key, value] : iptc) {
        Exiv2::Iptcdatum datum{Exiv2::IptcKey(key)};
        datum.setValue(value);
        properties.iptcData.add(datum);
    }
    // Language alternatives such as a title use exiv2's text form, for example "lang=x-default
    // Harbour", which is parsed into a language and its text.
    for (const auto& [key, value] : xmp)
        properties.xmpData[key].setValue(value);
    return properties;
}

// An Exif datum of a type of our choosing (a wrong one, for the type checks).
void addTyped(ImageRawProperties& properties, const char* key, Exiv2::TypeId type, const char* value) {
    // The value is created with the given type before the text is parsed, so the key's standard
    // type plays no part. exiv2 stores its own copy in add(), and the local pointer still frees
    // this one.
    Exiv2::Value::AutoPtr typed = Exiv2::Value::create(type);
    typed->read(value);
    properties.exifData.add(Exiv2::ExifKey(key), typed.get());
}

// Flattens the rows into pairs of id and text in report order, so one comparison covers content,
// order and the absence of extra rows.
std::vector<std::pair<QString, QString>> entriesOf(const ExifMetadataReport& report) {
    std::vector<std::pair<QString, QString>> entries;
    for (const ExifMetadataReport::Entry& entry : report.entries)
        entries.emplace_back(entry.id(), entry.value());
    return entries;
}

// Returns the first row with this id. No value means that there is no such row, which the tests
// keep apart from a row with an empty text.
std::optional<QString> valueOf(const ExifMetadataReport& report, const QString& id) {
    for (const ExifMetadataReport::Entry& entry : report.entries)
        if (entry.id() == id) return entry.value();
    return std::nullopt;
}

// The service's temporary files have names starting with a dot, so an empty list means that none
// was left behind. QDir omits such names unless QDir::Hidden is given.
QStringList hiddenFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QRegularExpression("^\\."));
}

// A camera-like JPEG with every kind of metadata the services read.
QString writeCameraPhoto(const QString& path, std::optional<int> orientation = {}) {
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a QString.
    EXPECT_TRUE(TestImages::writeJpeg(path, TestImages::makeGradient(96, 64), 90, orientation));
    EXPECT_TRUE(TestMetadata::tag(path, {{"Exif.Image.Make", "Kestcam"},
                                         {"Exif.Image.Model", "K-24 Pro"},
                                         {"Exif.Image.Software", "Firmware 1.2"},
                                         {"Exif.Photo.LensModel", "Kest 35mm"},
                                         {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
                                         {"Exif.Photo.DateTimeDigitized", "2024:05:01 10:00:00"},
                                         {"Exif.Image.DateTime", "2024:05:01 10:00:00"},
                                         {"Exif.Image.ImageDescription", "Old description"},
                                         {"Exif.Photo.ExposureTime", "1/250"},
                                         {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                         {"Exif.GPSInfo.GPSLatitude", "41/1 1/1 0/1"},
                                         {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                         {"Exif.GPSInfo.GPSLongitude", "29/1 0/1 0/1"},
                                         {"Iptc.Application2.Headline", "Harbour"},
                                         {"Iptc.Application2.Byline", "Ada"},
                                         {"Iptc.Application2.Keywords", "sea"},
                                         {"Xmp.xmp.Rating", "3"}}));
    return path;
}

// Writes beyond this many bytes fail (EFBIG) while it is in scope: a full disk, without root.
}  // namespace

// MARK: - The report's rows

TEST(ImageMetadataServiceReport, OnlyTheBitDepthWithoutAnyDictionary) {
    // The default depth of 8 is the one property set, so the bit depth must be the one row.
    const ExifMetadataReport report = ImageMetadataService::report(makeProperties({}));
    EXPECT_EQ(entriesOf(report), (std::vector<std::pair<QString, QString>>{{"Image.Bit Depth", "8-bit"}}));
    EXPECT_EQ(report.sensitiveTagCount, 0);
    EXPECT_FALSE(report.cameraMake.has_value());
    EXPECT_FALSE(report.captureDate.has_value());
}

TEST(ImageMetadataServiceReport, EveryRowInItsOrderWithItsTexts) {
    // The values are picked so that each text shows a rule. A focal length of 355/10 rounds up to
    // 36 mm, the first of two ISO values counts, and -2/3 becomes -0.7 EV. Flash 25 is odd, and
    // the lowest bit means that the flash fired. The latitude is 48 + 51/60 + 30.24/3600 =
    // 48.8584, made negative by the reference "s", whose lower case must not matter.
    const ImageRawProperties properties = makeProperties({{"Exif.Image.Make", "  Kestcam \n"},
                                                          {"Exif.Image.Model", "K-24"},
                                                          {"Exif.Photo.LensModel", "Kest 35mm"},
                                                          {"Exif.Image.Software", " fw 1 "},
                                                          {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
                                                          {"Exif.Photo.FocalLength", "355/10"},
                                                          {"Exif.Photo.FocalLengthIn35mmFilm", "52"},
                                                          {"Exif.Photo.FNumber", "28/10"},
                                                          {"Exif.Photo.ExposureTime", "1/250"},
                                                          {"Exif.Photo.ISOSpeedRatings", "400 800"},
                                                          {"Exif.Photo.ExposureBiasValue", "-2/3"},
                                                          {"Exif.Photo.WhiteBalance", "1"},
                                                          {"Exif.Photo.Flash", "25"},
                                                          {"Exif.GPSInfo.GPSLatitudeRef", "s"},
                                                          {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 3024/100"},
                                                          {"Exif.GPSInfo.GPSLongitudeRef", "W"},
                                                          {"Exif.GPSInfo.GPSLongitude", "2/1 17/1 4020/100"},
                                                          {"Exif.GPSInfo.GPSAltitude", "355/10"},
                                                          {"Exif.Image.Artist", "Not shown"},
                                                          {"Exif.Image.Copyright", "TIFF (c)"}},
                                                         {{"Iptc.Application2.ObjectName", " Object "},
                                                          {"Iptc.Application2.Caption", " A caption "},
                                                          {"Iptc.Application2.Byline", " Ada "},
                                                          {"Iptc.Application2.Byline", "  "},
                                                          {"Iptc.Application2.Byline", "Grace"},
                                                          {"Iptc.Application2.Copyright", "IPTC (c)"},
                                                          {"Iptc.Application2.Keywords", "sea"},
                                                          {"Iptc.Application2.Keywords", " sky "}},
                                                         {{"Xmp.xmp.Rating", "4"}}, 12);
    const ExifMetadataReport report = ImageMetadataService::report(properties);
    const std::vector<std::pair<QString, QString>> expected{
        {"Camera.Make", "Kestcam"},
        {"Camera.Model", "K-24"},
        {"Camera.Lens", "Kest 35mm"},
        {"Camera.Software", " fw 1 "},
        {"EXIF.Captured", "2024:05:01 10:00:00"},
        {"EXIF.Focal Length", "36 mm"},
        {"EXIF.35mm Equiv", "52 mm"},
        {"EXIF.Aperture", "f/2.8"},
        {"EXIF.Shutter", "1/250 s"},
        {"EXIF.ISO", "ISO 400"},
        {"EXIF.Exposure Bias", "-0.7 EV"},
        {"EXIF.White Balance", "Manual"},
        {"EXIF.Flash", "Fired"},
        {"Image.Bit Depth", "12-bit"},
        {"GPS.Coordinates", "-48.85840, -2.29450"},
        {"GPS.Altitude", "35.5 m"},
        {"IPTC.Title", "Object"},
        {"IPTC.Caption", "A caption"},
        {"IPTC.Author", "Ada, Grace"},
        {"IPTC.Copyright", "IPTC (c)"},
        {"IPTC.Keywords", "sea,  sky "},
        {"IPTC.Rating", "4 \u2605"},
    };
    EXPECT_EQ(entriesOf(report), expected);
    // Make, model, lens, software, date, two coordinates, altitude, author, copyright.
    EXPECT_EQ(report.sensitiveTagCount, 10);
    EXPECT_EQ(report.cameraMake, QString("Kestcam"));
    EXPECT_EQ(report.focalLength, QString("36 mm"));
    EXPECT_EQ(report.iso, QString("ISO 400"));
    EXPECT_EQ(report.keywords, (QStringList{"sea", " sky "}));
    EXPECT_EQ(report.rating, 4);
    EXPECT_EQ(report.author, QString("Ada, Grace"));
    EXPECT_EQ(report.title, QString("Object"));
    // Checked with ASSERT because the next lines dereference the optional coordinates.
    ASSERT_TRUE(report.hasGPS());
    EXPECT_NEAR(*report.latitude, -48.8584, 1e-9);
    EXPECT_NEAR(*report.longitude, -2.2945, 1e-9);
}

// Below one second the text is 1 over the rounded reciprocal: 4/1000 gives 250, and 2/3 gives 1.5,
// which rounds to 2 and shows as "1/2 s". From one second up it is the time with one decimal. A
// zero numerator or denominator gives no text.
TEST(ImageMetadataServiceReport, ShutterTexts) {
    struct Row {
        const char* exposure;
        std::optional<QString> shown;
    };
    for (const Row& row : std::vector<Row>{{"4/1000", "1/250 s"},
                                           {"1/2", "1/2 s"},
                                           {"2/1", "2.0 s"},
                                           {"0/1", std::nullopt},
                                           {"1/0", std::nullopt},
                                           {"1/3", "1/3 s"},
                                           {"2/3", "1/2 s"}}) {
        SCOPED_TRACE(row.exposure);
        const ExifMetadataReport report =
            ImageMetadataService::report(makeProperties({{"Exif.Photo.ExposureTime", row.exposure}}));
        // The row and the summary field must agree, including when both are absent.
        EXPECT_EQ(valueOf(report, "EXIF.Shutter"), row.shown);
        EXPECT_EQ(report.shutterSpeed, row.shown);
    }
    // So short that the rounded reciprocal passes the 64-bit range: still a text, nothing stops.
    ImageRawProperties tiny = makeProperties({});
    // Stored as a double, since the 32-bit parts of an Exif rational cannot express a time this
    // short. The reciprocal is near 1e30, while a signed 64-bit integer ends near 9.2e18, and
    // converting such a double to an integer is undefined in C++.
    addTyped(tiny, "Exif.Photo.ExposureTime", Exiv2::tiffDouble, "1e-30");
    const std::optional<QString> tinyText = valueOf(ImageMetadataService::report(tiny), "EXIF.Shutter");
    ASSERT_TRUE(tinyText.has_value());
    EXPECT_TRUE(QRegularExpression("^1/\\d{30} s$").match(*tinyText).hasMatch()) << tinyText->toStdString();
}

// A lone longitude is still parsed into its field, but without a latitude it is no location: there
// is no coordinates row, and nothing is added to the sensitive count.
TEST(ImageMetadataServiceReport, LocationNeedsBothCoordinates) {
    const ExifMetadataReport report =
        ImageMetadataService::report(makeProperties({{"Exif.GPSInfo.GPSLongitude", "2/1 17/1 4020/100"}}));
    EXPECT_FALSE(report.latitude.has_value());
    ASSERT_TRUE(report.longitude.has_value());
    EXPECT_NEAR(*report.longitude, 2.2945, 1e-9);  // no reference counts as east
    EXPECT_FALSE(report.hasGPS());
    EXPECT_FALSE(valueOf(report, "GPS.Coordinates").has_value());
    EXPECT_EQ(report.sensitiveTagCount, 0);
}

TEST(ImageMetadataServiceReport, RatingsAreClampedAndZeroIsShown) {
    // Ratings are held between 0 and 5, so 7 becomes 5 and -1 becomes 0. The text "3.0" must be
    // read as the number 3. A stored 0 still gives a row, unlike a missing rating.
    for (const auto& [stored, stars] :
         std::vector<std::pair<const char*, qint64>>{{"7", 5}, {"0", 0}, {"-1", 0}, {"3.0", 3}}) {
        SCOPED_TRACE(stored);
        const ExifMetadataReport report =
            ImageMetadataService::report(makeProperties({}, {}, {{"Xmp.xmp.Rating", stored}}));
        EXPECT_EQ(report.rating, stars);
        EXPECT_EQ(valueOf(report, "IPTC.Rating"), QString::number(stars) + " \u2605");
    }
}

TEST(ImageMetadataServiceReport, BlankTextsAndStandIns) {
    // A make of blanks: an empty summary text and no entry.
    ExifMetadataReport report = ImageMetadataService::report(makeProperties({{"Exif.Image.Make", "   "}}));
    EXPECT_EQ(report.cameraMake, QString(""));
    EXPECT_FALSE(valueOf(report, "Camera.Make").has_value());

    // A by-line of three blank items gives no author; the TIFF artist is consulted.
    report = ImageMetadataService::report(makeProperties(
        {{"Exif.Image.Artist", "Tiff Artist"}},
        {{"Iptc.Application2.Byline", " "}, {"Iptc.Application2.Byline", "  "}, {"Iptc.Application2.Byline", "\t"}}));
    // The fallback depends on whether a usable author remains after trimming, not on whether
    // by-lines exist. The row also changes its group, from IPTC to TIFF.
    EXPECT_EQ(report.author, QString("Tiff Artist"));
    EXPECT_EQ(valueOf(report, "TIFF.Artist"), QString("Tiff Artist"));
    EXPECT_FALSE(valueOf(report, "IPTC.Author").has_value());

    // Both copyrights: only the IPTC one, counted once.
    report = ImageMetadataService::report(
        makeProperties({{"Exif.Image.Copyright", "TIFF (c)"}}, {{"Iptc.Application2.Copyright", "IPTC (c)"}}));
    EXPECT_EQ(entriesOf(report),
              (std::vector<std::pair<QString, QString>>{{"Image.Bit Depth", "8-bit"}, {"IPTC.Copyright", "IPTC (c)"}}));
    EXPECT_EQ(report.sensitiveTagCount, 1);

    // A blank headline gives no title, and the object name is then not consulted.
    report = ImageMetadataService::report(
        makeProperties({}, {{"Iptc.Application2.Headline", "  "}, {"Iptc.Application2.ObjectName", "Object"}}));
    // Here the presence of the headline decides, not its content, the reverse of the by-line rule
    // above.
    EXPECT_FALSE(report.title.has_value());

    // An empty Exif capture date is kept as the date and hides the TIFF one.
    report = ImageMetadataService::report(
        makeProperties({{"Exif.Photo.DateTimeOriginal", ""}, {"Exif.Image.DateTime", "2020:01:01 00:00:00"}}));
    // The summary holds an empty string instead of no value, yet no row appears, because rows need
    // visible text.
    EXPECT_EQ(report.captureDate, QString(""));
    EXPECT_FALSE(valueOf(report, "EXIF.Captured").has_value());
}

// Make, model, lens, software, date, latitude, longitude and altitude make eight. The two
// coordinates count separately although they share one row.
TEST(ImageMetadataServiceReport, CameraPhotoWithoutIptcCountsEight) {
    const ExifMetadataReport report =
        ImageMetadataService::report(makeProperties({{"Exif.Image.Make", "Kestcam"},
                                                     {"Exif.Image.Model", "K-24"},
                                                     {"Exif.Photo.LensModel", "Kest 35mm"},
                                                     {"Exif.Image.Software", "fw"},
                                                     {"Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00"},
                                                     {"Exif.GPSInfo.GPSLatitude", "41/1 0/1 0/1"},
                                                     {"Exif.GPSInfo.GPSLongitude", "29/1 0/1 0/1"},
                                                     {"Exif.GPSInfo.GPSAltitude", "12/1"}}));
    EXPECT_EQ(report.sensitiveTagCount, 8);
}

TEST(ImageMetadataServiceReport, ValuesOfTheWrongKindAddNothing) {
    // A file can store any type under any key, so each value here has a type or shape that its
    // field cannot use. The expected outcome is a missing row, not an error or a converted value.
    ImageRawProperties properties = makeProperties({});
    addTyped(properties, "Exif.Image.Make", Exiv2::unsignedShort, "5");                          // not text
    addTyped(properties, "Exif.Photo.FocalLength", Exiv2::unsignedRational, "35/1 50/1");        // a list
    addTyped(properties, "Exif.Photo.FNumber", Exiv2::unsignedRational, "0/0");                  // no number
    addTyped(properties, "Exif.Photo.FocalLengthIn35mmFilm", Exiv2::unsignedRational, "105/2");  // no integer
    addTyped(properties, "Exif.Photo.DateTimeOriginal", Exiv2::undefined, "1 2 3");
    // A zero denominator in the degrees makes the whole latitude unusable. The valid longitude
    // below is still parsed, but it gives no row on its own.
    addTyped(properties, "Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational, "41/0 0/1 0/1");
    addTyped(properties, "Exif.GPSInfo.GPSLongitude", Exiv2::unsignedRational, "29/1 0/1 0/1");
    const ExifMetadataReport report = ImageMetadataService::report(properties);
    EXPECT_EQ(entriesOf(report), (std::vector<std::pair<QString, QString>>{{"Image.Bit Depth", "8-bit"}}));
    EXPECT_FALSE(report.cameraMake.has_value());
    EXPECT_FALSE(report.captureDate.has_value());
    EXPECT_FALSE(report.latitude.has_value());
    EXPECT_TRUE(report.longitude.has_value());
}

TEST(ImageMetadataServiceReport, IptcFieldsCarriedAsXmpAreRead) {
    // HEIC, AVIF, WebP and JPEG XL carry the IPTC fields as XMP.
    const ExifMetadataReport report =
        ImageMetadataService::report(makeProperties({}, {},
                                                    {{"Xmp.dc.title", "lang=x-default Harbour"},
                                                     {"Xmp.dc.description", "lang=x-default Evening"},
                                                     {"Xmp.dc.creator", "Ada"},
                                                     {"Xmp.dc.rights", "lang=x-default (c) Ada"},
                                                     {"Xmp.dc.subject", "sea"},
                                                     {"Xmp.xmp.Rating", "2"}}));
    EXPECT_EQ(report.title, QString("Harbour"));
    EXPECT_EQ(report.caption, QString("Evening"));
    EXPECT_EQ(report.author, QString("Ada"));
    EXPECT_EQ(report.copyright, QString("(c) Ada"));
    EXPECT_EQ(report.keywords, QStringList{"sea"});
    EXPECT_EQ(report.rating, 2);
}

TEST(ImageMetadataServiceReport, NumbersIgnoreTheLocale) {
    const QByteArray previous = qgetenv("LC_ALL");
    // German writes a decimal comma, so formatting through the C locale would give "f/2,8", and
    // parsing "28.5" through it would stop at the point. The setting applies to the whole process.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const ExifMetadataReport report =
        ImageMetadataService::report(makeProperties({{"Exif.Photo.FNumber", "28/10"},
                                                     {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 3024/100"},
                                                     {"Exif.GPSInfo.GPSLongitude", "2/1 17/1 4020/100"},
                                                     {"Exif.Photo.ExposureBiasValue", "1/3"}}));
    // The locale is put back before the checks, so neither they nor later tests run under the
    // German one.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(report.aperture, QString("f/2.8"));
    EXPECT_EQ(valueOf(report, "GPS.Coordinates"), QString("48.85840, 2.29450"));
    // A positive bias carries an explicit plus sign, and 1/3 is cut to one decimal.
    EXPECT_EQ(valueOf(report, "EXIF.Exposure Bias"), QString("+0.3 EV"));
}

// MARK: - Reading files

TEST(ImageMetadataServiceRead, InspectsFilesAndNonImages) {
    QTemporaryDir dir;
    const QString photo = writeCameraPhoto(dir.filePath("photo.jpg"));
    const ExifMetadataReport report = ImageMetadataService().inspect(photo);
    EXPECT_EQ(report.cameraMake, QString("Kestcam"));
    EXPECT_EQ(report.shutterSpeed, QString("1/250 s"));
    // The stored latitude is 41 degrees and 1 minute, that is 41 + 1/60 = 41.01667 with five
    // decimals.
    EXPECT_EQ(valueOf(report, "GPS.Coordinates"), QString("41.01667, 29.00000"));
    EXPECT_EQ(report.title, QString("Harbour"));
    EXPECT_EQ(report.rating, 3);
    EXPECT_EQ(valueOf(report, "Image.Bit Depth"), QString("8-bit"));

    const QString deep = dir.filePath("deep.png");
    // A PNG states its depth in the header, so a file without other metadata still gives one row.
    ASSERT_TRUE(TestImages::writePng16(deep, TestImages::makeGradient(8, 8)));
    EXPECT_EQ(entriesOf(ImageMetadataService().inspect(deep)),
              (std::vector<std::pair<QString, QString>>{{"Image.Bit Depth", "16-bit"}}));

    const QString text = dir.filePath("notes.jpg");
    ASSERT_TRUE(TestImages::writeBytes(text, "not an image at all"));
    // Text under an image name, a missing file and a folder all give the same empty report,
    // without an exception and without even a bit depth row.
    EXPECT_EQ(ImageMetadataService().inspect(text), ExifMetadataReport::empty);
    EXPECT_EQ(ImageMetadataService().inspect(dir.filePath("missing.jpg")), ExifMetadataReport::empty);
    // At this lower level a file that cannot be read is told apart by the absence of a value.
    EXPECT_FALSE(ImageMetadataService().readRawProperties(dir.filePath("missing.jpg")).has_value());
    EXPECT_EQ(ImageMetadataService().inspect(dir.path()), ExifMetadataReport::empty);

    // Formats whose header states no depth go to the decoder chain.
    const QString heic = dir.filePath("photo.heic");
    ASSERT_TRUE(TestImages::writeImage(heic, TestImages::makeGradient(32, 32)));
    EXPECT_EQ(valueOf(ImageMetadataService().inspect(heic), "Image.Bit Depth"), QString("8-bit"));
}

// Reads one file 64 times in parallel, each with a service object of its own, so state shared
// behind those objects would show up as a crash or a differing report.
TEST(ImageMetadataServiceRead, ManyThreadsAtOnce) {
    QTemporaryDir dir;
    const QString photo = writeCameraPhoto(dir.filePath("photo.jpg"));
    // The reference comes from a single thread, before the parallel reads start.
    const ExifMetadataReport expected = ImageMetadataService().inspect(photo);
    std::vector<int> runs(64);
    // The counter is atomic because the lambda runs on several threads at once. blockingMap
    // returns after the last run, so the references to locals stay valid and the final load sees
    // the full count.
    std::atomic<int> mismatches{0};
    QtConcurrent::blockingMap(runs, [&](int&) {
        if (ImageMetadataService().inspect(photo) != expected) ++mismatches;
    });
    EXPECT_EQ(mismatches.load(), 0);
}

// Files whose metadata blocks are broken: read without a crash, reporting what can be read; a
// strip either succeeds or fails with its error and leaves the file as it was.
TEST(ImageMetadataServiceRead, CorruptMetadataBlocks) {
    QTemporaryDir dir;
    const QString base = dir.filePath("base.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(base, TestImages::makeGradient(32, 24)));
    const QByteArray jpeg = TestImages::readBytes(base);
    // The segments built below are spliced in after these two bytes, so the base file has to begin
    // with the start-of-image marker.
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));

    // Builds one APP1 segment. The big-endian length counts its own two bytes but not the marker,
    // so a payload of 32 bytes is stored with the length 34.
    const auto app1 = [](const QByteArray& payload) {
        const int length = int(payload.size()) + 2;
        return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
    };
    // Puts the segment directly behind the start marker, ahead of everything the encoder wrote.
    const auto withSegment = [&](const QByteArray& segment) { return jpeg.left(2) + segment + jpeg.mid(2); };
    // A TIFF header whose IFD0 points at itself and claims many entries.
    QByteArray selfReferencing("Exif\0\0II*\0\x08\0\0\0", 14);
    // The sizes are passed explicitly because the data contain zero bytes, and a QByteArray made
    // from a bare literal would end at the first of them.
    selfReferencing += QByteArray("\x01\0\x0F\x01\x02\0\x08\0\0\0\x08\0\0\0", 14) + QByteArray("\x08\0\0\0", 4);
    // The entry count is 0xFFFF, while just 64 bytes follow, far too few for that many 12-byte
    // entries.
    QByteArray hugeCount("Exif\0\0II*\0\x08\0\0\0\xFF\xFF", 16);
    hugeCount += QByteArray(64, '\x01');
    // The offset of the first directory lies far beyond the end of the file, so following it
    // unchecked would read outside the data.
    QByteArray outOfFile("Exif\0\0II*\0\xF0\xFF\xFF\x7F", 14);
    // The packet breaks off inside an opening tag, so no XML parser can complete it.
    QByteArray truncatedXmp("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta><rdf:RDF><rdf:Desc", 57);

    // A PNG with an iTXt chunk of several megabytes of XMP that is no XML.
    const QString pngBase = dir.filePath("base.png");
    ASSERT_TRUE(TestImages::writeImage(pngBase, TestImages::makeGradient(16, 16)));
    const QByteArray png = TestImages::readBytes(pngBase);
    // Six megabytes of "<" make the chunk large and invalid from its first character.
    QByteArray itxtData = QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + QByteArray(6 * 1024 * 1024, '<');
    QByteArray itxt;
    const quint32 length = quint32(itxtData.size());
    // A PNG length is four bytes, highest first. The conversion to char keeps the low eight bits
    // of each shifted value.
    itxt += char(length >> 24);
    itxt += char(length >> 16);
    itxt += char(length >> 8);
    itxt += char(length);
    itxt += "iTXt" + itxtData + QByteArray(4, '\0');  // a wrong CRC, too
    // The first 33 bytes are the 8-byte signature and the 25-byte IHDR chunk, which must stay
    // first, so the new chunk goes in right after them.
    const QByteArray hugePng = png.left(33) + itxt + png.mid(33);

    struct Row {
        const char* name;
        QByteArray bytes;
        std::optional<bool> hasBitDepth;  // none: either way, as long as nothing breaks
        qint64 sensitive = 0;
    };
    // In truncated-exif.jpg the segment announces 32 payload bytes but is cut after 8. A parser
    // that believes the length takes the next 24 bytes from the image's own segments, so the
    // outcome for the depth is left open.
    const std::vector<Row> rows{
        // Its one entry, a make, points back into its own directory: a make of odd bytes.
        {"self-referencing.jpg", withSegment(app1(selfReferencing)), true, 1},
        {"huge-count.jpg", withSegment(app1(hugeCount)), true},
        {"out-of-file.jpg", withSegment(app1(outOfFile)), true},
        {"truncated-exif.jpg", withSegment(app1(selfReferencing).left(12)), std::nullopt},
        {"truncated-xmp.jpg", withSegment(app1(truncatedXmp)), true},
        {"header-only.jpg", jpeg.left(20), false},
        {"huge-itxt.png", hugePng, true},
        {"truncated.png", png.left(60), std::nullopt},
        {"garbage.webp", QByteArray("RIFF\x10\0\0\0WEBPVP8X", 16) + QByteArray(40, '\xFF'), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(row.name);
        ASSERT_TRUE(TestImages::writeBytes(path, row.bytes));
        const ExifMetadataReport report = ImageMetadataService().inspect(path);
        // Rows without an expectation still run through everything else, so a crash, a wrong
        // sensitive count or a leftover file is caught for them too.
        if (row.hasBitDepth) {
            EXPECT_EQ(valueOf(report, "Image.Bit Depth").has_value(), *row.hasBitDepth);
        }
        EXPECT_EQ(report.sensitiveTagCount, row.sensitive);
        // Either outcome is accepted, but an exception of another type would escape and fail the
        // test.
        try {
            ImageMetadataService().stripMetadataInPlace(path);
            // What a strip leaves must still be an image of the same pixels where there were any.
            if (row.hasBitDepth.value_or(false) && QByteArray(row.name).endsWith(".jpg")) {
                // Equal scan data mean that the compressed pixels were copied, not decoded and
                // encoded again.
                EXPECT_EQ(TestMetadata::jpegScanData(path), TestMetadata::jpegScanData(base));
            }
        } catch (const LensmereMetadataError& error) {
            // The error code is printed on a mismatch, to tell which step refused the file.
            EXPECT_EQ(TestImages::readBytes(path), row.bytes) << error.code();
        }
        EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
    }
}

// MARK: - Writing

TEST(ImageMetadataServiceWrite, BlankFieldsRemoveAndTheDescriptionStays) {
    QTemporaryDir dir;
    const QString photo = writeCameraPhoto(dir.filePath("photo.jpg"));
    // Together with the camera photo's own tags, this makes each key checked below present before
    // the write, so its absence afterwards is the write's doing.
    ASSERT_TRUE(TestMetadata::tag(photo, {{"Exif.Image.Artist", "Ada"},
                                          {"Exif.Image.Copyright", "(c)"},
                                          {"Iptc.Application2.ObjectName", "Obj"},
                                          {"Iptc.Application2.Caption", "Cap"},
                                          {"Iptc.Application2.Copyright", "(c)"},
                                          {"Xmp.dc.title", "lang=x-default Old"}}));
    // A default-constructed edit has all its fields blank, and a blank field means removal, not
    // "leave as it is".
    ImageMetadataService().writeMetadata(EditableImageMetadata{}, photo);
    for (const char* key : {"Iptc.Application2.Headline", "Iptc.Application2.ObjectName", "Iptc.Application2.Caption",
                            "Iptc.Application2.Byline", "Iptc.Application2.Copyright", "Iptc.Application2.Keywords",
                            "Xmp.xmp.Rating", "Xmp.dc.title", "Exif.Image.Artist", "Exif.Image.Copyright"}) {
        EXPECT_FALSE(TestMetadata::read(photo, key).has_value()) << key;
    }
    // The Exif description survives even though the caption was blank and the IPTC caption went.
    // Camera tags and the location are outside the editable fields and stay as well.
    EXPECT_EQ(TestMetadata::read(photo, "Exif.Image.ImageDescription"), QString("Old description"));
    EXPECT_EQ(TestMetadata::read(photo, "Exif.Image.Make"), QString("Kestcam"));
    const ExifMetadataReport report = ImageMetadataService().inspect(photo);
    EXPECT_FALSE(report.title.has_value());
    EXPECT_FALSE(report.author.has_value());
    EXPECT_FALSE(report.rating.has_value());
    EXPECT_TRUE(report.hasGPS());
}

TEST(ImageMetadataServiceWrite, FieldsAreWrittenTrimmedAndReadBack) {
    QTemporaryDir dir;
    const QString photo = writeCameraPhoto(dir.filePath("photo.jpg"));
    // Taken before the write so that the compressed pixel data can be compared byte for byte.
    const QByteArray scan = TestMetadata::jpegScanData(photo);
    // Covers the clean-up of each field: outer blanks are trimmed, the blank keyword is dropped
    // and a rating of 9 is limited to 5.
    ImageMetadataService().writeMetadata(EditableImageMetadata{.title = "  Harbour at dusk \n",
                                                               .caption = " Boats ",
                                                               .author = " Ada Lovelace ",
                                                               .copyright = " © 2024 Ada ",
                                                               .keywords = {"  ", "  sea ", "boat"},
                                                               .rating = 9,
                                                               .dateShiftSeconds = 0},
                                         photo);
    EXPECT_EQ(TestMetadata::jpegScanData(photo), scan);  // the pixels were not re-encoded
    // One title is stored under both IPTC names. Since the headline is read first, updating the
    // object name alone would leave the old title showing.
    EXPECT_EQ(TestMetadata::read(photo, "Iptc.Application2.Headline"), QString("Harbour at dusk"));
    EXPECT_EQ(TestMetadata::read(photo, "Iptc.Application2.ObjectName"), QString("Harbour at dusk"));
    // A caption with text does replace the Exif description, in contrast to a blank one.
    EXPECT_EQ(TestMetadata::read(photo, "Exif.Image.ImageDescription"), QString("Boats"));
    EXPECT_EQ(TestMetadata::read(photo, "Exif.Image.Artist"), QString("Ada Lovelace"));
    EXPECT_EQ(TestMetadata::read(photo, "Exif.Image.Copyright"), QString("© 2024 Ada"));
    EXPECT_EQ(TestMetadata::read(photo, "Xmp.xmp.Rating"), QString("5"));
    const ExifMetadataReport report = ImageMetadataService().inspect(photo);
    // The snapshot returns what was stored, so it can be edited and written again. Its date shift
    // is 0 because a shift is an action on the dates, not a stored value, and writing the snapshot
    // must not move them again.
    EXPECT_EQ(report.editableSnapshot(), (EditableImageMetadata{.title = "Harbour at dusk",
                                                                .caption = "Boats",
                                                                .author = "Ada Lovelace",
                                                                .copyright = "© 2024 Ada",
                                                                .keywords = {"sea", "boat"},
                                                                .rating = 5,
                                                                .dateShiftSeconds = 0}));

    ImageMetadataService().writeMetadata(report.editableSnapshot(), photo);  // idempotent
    EXPECT_EQ(ImageMetadataService().inspect(photo), report);
    EditableImageMetadata unrated = report.editableSnapshot();
    // A rating of 0 removes the property instead of storing a zero.
    unrated.rating = 0;
    ImageMetadataService().writeMetadata(unrated, photo);
    EXPECT_FALSE(TestMetadata::read(photo, "Xmp.xmp.Rating").has_value());
}

TEST(ImageMetadataServiceWrite, DateShiftsAreWallClockArithmetic) {
    QTemporaryDir dir;
    const QString photo = writeCameraPhoto(dir.filePath("photo.jpg"));
    // Reads the three dates from the file at each call. A missing one shows as "-", so it cannot
    // be mistaken for a date.
    const auto dates = [&photo] {
        return QStringList{TestMetadata::read(photo, "Exif.Photo.DateTimeOriginal").value_or("-"),
                           TestMetadata::read(photo, "Exif.Photo.DateTimeDigitized").value_or("-"),
                           TestMetadata::read(photo, "Exif.Image.DateTime").value_or("-")};
    };
    // Starting from the file's own snapshot keeps the other fields filled, since blank ones would
    // be removed by each write.
    EditableImageMetadata edit = ImageMetadataService().inspect(photo).editableSnapshot();
    // Shifts of less than a second change nothing in either direction. Rounding instead of cutting
    // off would turn -0.9 into a step of one second back.
    for (double small : {0.5, -0.9}) {
        edit.dateShiftSeconds = small;
        ImageMetadataService().writeMetadata(edit, photo);
        EXPECT_EQ(dates(), QStringList(3, "2024:05:01 10:00:00"));
    }
    edit.dateShiftSeconds = 3600;
    ImageMetadataService().writeMetadata(edit, photo);
    // The shift applies to what the file holds now, so the shifts in this test add up from write
    // to write.
    EXPECT_EQ(dates(), QStringList(3, "2024:05:01 11:00:00"));

    // Across a daylight-saving change of the local zone the clock moves by exactly the shift.
    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Changing the variable is not enough on its own: tzset makes the C library read TZ again.
    tzset();
    // Just the original date is set here, while the other two still say 1 May. That all three read
    // 31 March afterwards shows that the shifted original date is written to each of them.
    ASSERT_TRUE(TestMetadata::tag(photo, {{"Exif.Photo.DateTimeOriginal", "2024:03:31 01:30:00"}}));
    edit.dateShiftSeconds = 3600;
    ImageMetadataService().writeMetadata(edit, photo);
    // In Berlin the clocks jumped from 02:00 to 03:00 that night, so 02:30 did not exist there.
    // Arithmetic through local time would give 03:30.
    EXPECT_EQ(dates(), QStringList(3, "2024:03:31 02:30:00"));
    // Going back 366 days from 31 March 2024 crosses 29 February and lands on the same day of
    // 2023.
    edit.dateShiftSeconds = -86400.0 * 366;
    ImageMetadataService().writeMetadata(edit, photo);
    EXPECT_EQ(dates(), QStringList(3, "2023:03:31 02:30:00"));
    // An unset variable reads as empty, so it is removed again instead of being set to an empty
    // value.
    if (previousZone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", previousZone);
    tzset();

    // A shift past year 9999 cannot be written; the file stays as it was.
    const QByteArray before = TestImages::readBytes(photo);
    // 1e13 seconds are about 317,000 years, and an Exif date has just four digits for the year.
    edit.dateShiftSeconds = 1e13;
    try {
        ImageMetadataService().writeMetadata(edit, photo);
        // Reached when the call returns normally, so a missing exception fails the test instead of
        // passing unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const LensmereMetadataError& error) {
        EXPECT_EQ(error.code(), 12);
    }
    EXPECT_EQ(TestImages::readBytes(photo), before);

    // A file without any date gets none invented.
    const QString undated = dir.filePath("undated.jpg");
    ASSERT_TRUE(TestImages::writeJpeg(undated, TestImages::makeGradient(16, 16)));
    // The shift finds nothing to move, which is no error: the title in the same edit is still
    // written.
    ImageMetadataService().writeMetadata(EditableImageMetadata{.title = "T", .dateShiftSeconds = 3600}, undated);
    EXPECT_FALSE(TestMetadata::read(undated, "Exif.Photo.DateTimeOriginal").has_value());
    EXPECT_FALSE(TestMetadata::read(undated, "Exif.Image.DateTime").has_value());
    EXPECT_EQ(TestMetadata::read(undated, "Iptc.Application2.Headline"), QString("T"));
}

TEST(ImageMetadataServiceWrite, EveryWritableFormatKeepsItsPixelsOrFrames) {
    QTemporaryDir dir;
    // Under 64 pixels on a side, so HEIF stores a derived image whose items exiv2's reader cannot
    // follow: the metadata is then read through libheif.
    const QImage gradient = TestImages::makeGradient(40, 30);
    // The edit mixes fields of several kinds, so a format has to carry a title, an author, a
    // keyword list and a rating through one write.
    const EditableImageMetadata edit{.title = "Title", .author = "Ada", .keywords = {"k"}, .rating = 2};
    for (const char* name : {"a.png", "a.tif", "a.webp", "a.heic", "a.avif", "a.jxl"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        ASSERT_TRUE(TestImages::writeImage(path, gradient));
        ImageMetadataService().writeMetadata(edit, path);
        const ExifMetadataReport report = ImageMetadataService().inspect(path);
        EXPECT_EQ(report.title, QString("Title"));
        EXPECT_EQ(report.author, QString("Ada"));
        EXPECT_EQ(report.keywords, QStringList{"k"});
        EXPECT_EQ(report.rating, 2);
        // Decoding the file again shows that it is still a readable image of the same size after
        // its metadata changed.
        const QImage decoded = FolderBrowserService().loadOrientedImage(path, std::nullopt);
        EXPECT_EQ(decoded.size(), gradient.size());
        EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
    }

    // Multi-frame files: frames kept where the metadata is rewritten in place.
    const QList<QImage> frames{gradient, TestImages::makeSolid(40, 30, Qt::red)};
    for (const char* name : {"anim.webp", "pages.tif"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        ASSERT_TRUE(TestImages::writeFrames(path, frames));
        ImageMetadataService().writeMetadata(edit, path);
        ASSERT_TRUE(KestImageSource::open(path).has_value());
        // A rewrite through a single decoded image would leave one frame, so a count of 2 shows
        // that the file's structure was kept.
        EXPECT_EQ(KestImageSource::open(path)->imageCount(), 2);
        EXPECT_EQ(ImageMetadataService().inspect(path).title, QString("Title"));
    }
}

TEST(ImageMetadataServiceWrite, ReencodedFormatsKeepTheirLocation) {
    QTemporaryDir dir;
    // A HEIC with a camera's metadata, made by exporting a camera photo.
    const QString jpeg = writeCameraPhoto(dir.filePath("source.jpg"));
    const QString located = dir.filePath("located.heic");
    // The raw properties of the JPEG are handed to the export, which is how the camera tags and
    // the location get into the HEIC.
    ImageExportService().exportImage(
        FolderBrowserService().loadOrientedImage(jpeg, std::nullopt),
        ImageExportOptions(ImageExportFormat::heic, 0.9, false, 1, 1, true, false, ExportColorProfile::preserve),
        located, ImageMetadataService().readRawProperties(jpeg));
    // Confirms the starting point, for without a location in the file the later check could not
    // show that the write kept it.
    ASSERT_TRUE(ImageMetadataService().inspect(located).hasGPS());
    ImageMetadataService().writeMetadata(EditableImageMetadata{.title = "Located"}, located);
    ExifMetadataReport locatedReport = ImageMetadataService().inspect(located);
    EXPECT_EQ(locatedReport.title, QString("Located"));
    EXPECT_TRUE(locatedReport.hasGPS());
    EXPECT_EQ(locatedReport.cameraMake, QString("Kestcam"));
    EXPECT_FALSE(locatedReport.author.has_value());  // the edit removed it

    // A HEIC whose Exif says orientation 6: HEIF shows its pixels by its own transform, never by
    // the Exif tag, so the decoder's upright image is what the rewrite must keep.
    const QString heic = dir.filePath("photo.heic");
    // Each quarter has a colour of its own, so a turned or mirrored picture differs at a probed
    // point.
    ASSERT_TRUE(
        TestImages::writeImage(heic, TestImages::makeQuadrants(96, 64, Qt::red, Qt::green, Qt::blue, Qt::white), 6));
    const QImage before = FolderBrowserService().loadOrientedImage(heic, std::nullopt);
    ImageMetadataService().writeMetadata(EditableImageMetadata{.title = "Re-encoded"}, heic);
    EXPECT_EQ(ImageMetadataService().inspect(heic).title, QString("Re-encoded"));
    const QImage after = FolderBrowserService().loadOrientedImage(heic, std::nullopt);
    ASSERT_EQ(after.size(), before.size());
    // The tolerance of 40 allows for the loss of encoding again, yet is far smaller than the
    // distance between the quadrant colours.
    EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(after, 10, 10), TestImages::pixelAt(before, 10, 10), 40));
    // The tag may be missing or 1. A 6 left beside pixels that are already upright would make a
    // viewer that obeys the tag turn them again.
    EXPECT_EQ(TestMetadata::read(heic, "Exif.Image.Orientation").value_or("1"), QString("1"));
    EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
}

TEST(ImageMetadataServiceWrite, RefusalsLeaveNoTemporaryFile) {
    QTemporaryDir dir;
    struct Row {
        const char* name;
        int code;
    };
    const QString bmp = dir.filePath("plain.bmp");
    ASSERT_TRUE(TestImages::writeWithQt(bmp, TestImages::makeGradient(8, 8), "bmp"));
    const QString gif = dir.filePath("anim.gif");
    ASSERT_TRUE(TestImages::writeFrames(gif, {TestImages::makeGradient(8, 8), TestImages::makeSolid(8, 8, Qt::red)}));
    const QString text = dir.filePath("text.jpg");
    ASSERT_TRUE(TestImages::writeBytes(text, "hello"));
    const QString dng = dir.filePath("raw.dng");
    ASSERT_TRUE(TestImages::writeDng(dng, TestImages::makeGradient(16, 16), std::nullopt));
    // The codes separate two causes: 10 for a file that cannot be read as an image, 11 for a
    // readable one whose format cannot take the edit. The animated GIF belongs to the second
    // group.
    for (const Row& row : std::vector<Row>{
             {"plain.bmp", 11}, {"anim.gif", 11}, {"text.jpg", 10}, {"raw.dng", 11}, {"missing.jpg", 10}}) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(row.name);
        const QByteArray before = TestImages::readBytes(path);
        try {
            ImageMetadataService().writeMetadata(EditableImageMetadata{.title = "x"}, path);
            ADD_FAILURE() << "no error";
        } catch (const LensmereMetadataError& error) {
            EXPECT_EQ(error.code(), row.code);
            EXPECT_EQ(LensmereMetadataError::domain(), "LensmereMetadata");
            // The text must be the one listed for the code, so the two cannot drift apart.
            EXPECT_EQ(error.description(), LensmereMetadataError::descriptionFor(error.code()));
        }
        EXPECT_EQ(TestImages::readBytes(path), before);
        EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
    }
}

TEST(ImageMetadataServiceWrite, LinksAreFollowedAndModesKept) {
    QTemporaryDir dir;
    // The file and its link live in different folders, so it can be seen in which of them a
    // temporary file was left.
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const QString real = writeCameraPhoto(dir.filePath("real/photo.jpg"));
    // Mode 0640 differs from the usual 0644 of a new file and 0600 of a temporary one, so a
    // replacement that did not copy the mode would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = dir.filePath("link.jpg");
    ASSERT_TRUE(QFile::link(real, link));

    ImageMetadataService().writeMetadata(EditableImageMetadata{.title = "Through the link"}, link);
    // Renaming a finished file onto the link's path would replace the link with a regular file and
    // leave the real photo unedited.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ImageMetadataService().inspect(real).title, QString("Through the link"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &status), 0);
    // The mask keeps the permission bits together with set-user-ID, set-group-ID and sticky, and
    // drops the file type.
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // A strip replaces the file as well, so it has to pass the same checks for link and mode as
    // the write.
    ImageMetadataService().stripMetadataInPlace(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ImageMetadataService().inspect(real).sensitiveTagCount, 0);
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_TRUE(hiddenFiles(dir.filePath("real")).isEmpty());
    EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
}

TEST(ImageMetadataServiceWrite, FullDiskLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString photo = writeCameraPhoto(dir.filePath("photo.jpg"));
    const QByteArray before = TestImages::readBytes(photo);
    {
        // The limit lasts for the inner block, so the checks after it run without it. The photo is
        // larger than 1024 bytes, which makes the write fail part of the way through.
        const FileSizeLimit limit(1024);
        try {
            ImageMetadataService().writeMetadata(EditableImageMetadata{.title = "x"}, photo);
            ADD_FAILURE() << "no error";
        } catch (const LensmereMetadataError& error) {
            // The same code as for a date that cannot be stored: the file was readable and its
            // format suitable, but the result could not be produced.
            EXPECT_EQ(error.code(), 12);
        }
        // A strip names the file and keeps the system's reason.
        try {
            ImageMetadataService().stripMetadataInPlace(photo);
            ADD_FAILURE() << "no error";
        } catch (const KestAtomicFileError& error) {
            // Unlike the write, a strip lets the atomic file's own error through, so callers have
            // to handle this type besides LensmereMetadataError. The last words are the system's
            // text for EFBIG.
            EXPECT_EQ(error.description(), "Could not write “" + photo + "”: File too large");
        }
    }
    EXPECT_EQ(TestImages::readBytes(photo), before);
    EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
}

// MARK: - Stripping

TEST(ImageMetadataServiceStrip, JpegLosesItsMetadataButNotItsPixelsOrProfile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("portrait.jpg");
    // The picture is twice as wide as high, so applying orientation 6, a quarter turn, swaps the
    // sides and shows in the size.
    const QImage quadrants = TestImages::makeQuadrants(40, 20, Qt::red, Qt::green, Qt::blue, Qt::white);
    ASSERT_TRUE(TestImages::writeWithProfile(path, quadrants, TestImages::makeLinearSRGBProfile()));
    ASSERT_TRUE(TestMetadata::tag(path, {{"Exif.Image.Orientation", "6"},
                                         {"Exif.Image.Make", "Kestcam"},
                                         {"Exif.GPSInfo.GPSLatitude", "41/1 0/1 0/1"},
                                         {"Exif.GPSInfo.GPSLongitude", "29/1 0/1 0/1"},
                                         {"Iptc.Application2.Byline", "Ada"},
                                         {"Xmp.dc.creator", "Ada"}}));
    // Without sensitive tags beforehand, a count of 0 after the strip would prove nothing.
    ASSERT_GT(ImageMetadataService().inspect(path).sensitiveTagCount, 0);
    const QImage uprightBefore = FolderBrowserService().loadOrientedImage(path, std::nullopt);
    const QByteArray scan = TestMetadata::jpegScanData(path);
    const QByteArray profile = TestMetadata::iccProfile(path);
    // An empty profile here would let the later comparison succeed with nothing preserved.
    ASSERT_FALSE(profile.isEmpty());

    // What exiv2 alone would leave: a second Exif segment, a comment, a preview after the image.
    QByteArray bytes = TestImages::readBytes(path);
    const QByteArray secondExif = QByteArray(
        "Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x0F\0\x02\0\0\0\x04"
        "Kam\0\0\0\0\0",
        32);
    // Same layout as the APP1 builder above, but with a free marker, since a comment uses 0xFE.
    const auto segment = [](char marker, const QByteArray& payload) {
        const int length = int(payload.size()) + 2;
        return QByteArray(1, '\xFF') + marker + char(length >> 8) + char(length & 0xFF) + payload;
    };
    const qsizetype scanStart = bytes.indexOf(scan);
    // indexOf returns -1 when nothing is found, and inserting at such a position would spoil the
    // file.
    ASSERT_GT(scanStart, 0);
    // Both segments go directly in front of the scan, the last place where the header can still
    // hold metadata.
    bytes.insert(scanStart, segment('\xE1', secondExif) + segment('\xFE', "a comment"));
    // The literal is split after \x10 because the E of "Exif" is a hexadecimal digit and would
    // otherwise become part of the escape. The size of 20 keeps the zero bytes inside.
    bytes.append(
        QByteArray("\xFF\xD8\xFF\xE1\0\x10"
                   "Exif\0\0secret\xFF\xD9",
                   20));
    ASSERT_TRUE(TestImages::writeBytes(path, bytes));

    ImageMetadataService().stripMetadataInPlace(path);
    EXPECT_EQ(ImageMetadataService().inspect(path).sensitiveTagCount, 0);
    // The orientation is the one tag that has to survive: the stored pixels stay unturned, so
    // without it the picture would appear on its side.
    EXPECT_EQ(TestMetadata::keys(path), QList<QString>{"Exif.Image.Orientation"});
    const QByteArray stripped = TestImages::readBytes(path);
    // The three texts stand for the three additions: the make in the second Exif segment, the
    // comment and the data after the image. Searching the raw bytes finds remains that a metadata
    // reader would skip.
    EXPECT_FALSE(stripped.contains("Kam"));
    EXPECT_FALSE(stripped.contains("a comment"));
    EXPECT_FALSE(stripped.contains("secret"));
    EXPECT_TRUE(stripped.endsWith("\xFF\xD9"));
    EXPECT_EQ(TestMetadata::read(path, "Exif.Image.Orientation"), QString("6"));
    EXPECT_EQ(TestMetadata::jpegScanData(path), scan);
    EXPECT_EQ(TestMetadata::iccProfile(path), profile);
    const QImage uprightAfter = FolderBrowserService().loadOrientedImage(path, std::nullopt);
    // The stored 40 × 20 pixels turned by a quarter give 20 × 40.
    EXPECT_EQ(uprightAfter.size(), QSize(20, 40));
    // Exact equality can be asked for because the scan and the profile are unchanged, so decoding
    // starts from the same data.
    EXPECT_EQ(uprightAfter, uprightBefore);
    EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
}

TEST(ImageMetadataServiceStrip, OtherFormats) {
    QTemporaryDir dir;
    const QImage gradient = TestImages::makeGradient(96, 64);
    const QList<QImage> frames{gradient, TestImages::makeSolid(96, 64, Qt::red)};
    struct Row {
        const char* name;
        int frames;
    };
    // The second value is the frame count that the file is created with and must still have after
    // the strip.
    for (const Row& row : std::vector<Row>{{"a.png", 1},
                                           {"a.tif", 1},
                                           {"a.webp", 1},
                                           {"a.heic", 1},
                                           {"a.avif", 1},
                                           {"a.jxl", 1},
                                           {"a.gif", 1},
                                           {"anim.webp", 2},
                                           {"pages.tif", 2}}) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(row.name);
        ASSERT_TRUE(row.frames > 1 ? TestImages::writeFrames(path, frames) : TestImages::writeImage(path, gradient));
        // The GIF gets no metadata first, but the strip must still accept it. A GIF with several
        // frames is refused, as the test of refusals shows.
        if (QByteArray(row.name) != "a.gif") {
            ImageMetadataService().writeMetadata(
                EditableImageMetadata{.title = "Title", .author = "Ada", .copyright = "(c)"}, path);
            ASSERT_GT(ImageMetadataService().inspect(path).sensitiveTagCount, 0);
        }
        ImageMetadataService().stripMetadataInPlace(path);
        const ExifMetadataReport report = ImageMetadataService().inspect(path);
        EXPECT_EQ(report.sensitiveTagCount, 0);
        EXPECT_FALSE(report.title.has_value());
        const std::optional<KestImageSource> source = KestImageSource::open(path);
        ASSERT_TRUE(source.has_value());
        // Stripping must not reduce an animation or a document of several pages to its first
        // picture.
        EXPECT_EQ(source->imageCount(), row.frames);
        EXPECT_EQ(FolderBrowserService().loadOrientedImage(path, std::nullopt).size(), gradient.size());
        EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
    }
}

TEST(ImageMetadataServiceStrip, PngLosesItsTextChunks) {
    QTemporaryDir dir;
    const QString path = dir.filePath("texts.png");
    ASSERT_TRUE(TestImages::writeImage(path, TestImages::makeGradient(16, 16)));
    // Builds a complete PNG chunk: the length of the data alone, the type and data, then a
    // checksum over both. A correct checksum matters because decoders may reject or skip a chunk
    // whose CRC does not match.
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray typed = QByteArray(type, 4) + data;
        const quint32 length = quint32(data.size());
        // CRC-32 of type and data, as PNG wants it.
        quint32 crc = 0xFFFFFFFFu;
        for (char byte : typed) {
            // Works bit by bit without a table, lowest bit first, with the reflected form of the
            // polynomial. The register starts with all bits set and is inverted at the end.
            crc ^= uchar(byte);
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        crc ^= 0xFFFFFFFFu;
        // The first byte comes from a shift by 24 and the last from a shift by 0, so a length of
        // 10 becomes 0, 0, 0, 10.
        const auto bigEndian = [](quint32 value) {
            QByteArray four(4, '\0');
            for (int i = 0; i < 4; ++i)
                four[i] = char(value >> (24 - 8 * i));
            return four;
        };
        return bigEndian(length) + typed + bigEndian(crc);
    };
    QByteArray bytes = TestImages::readBytes(path);
    // Offset 33 is again the end of the IHDR chunk. The explicit sizes keep the zero bytes that
    // separate keyword and text.
    bytes.insert(33, chunk("tEXt", QByteArray("Author\0Ada", 10)) +
                         chunk("iTXt", QByteArray("Location\0\0\0\0\0Harbour", 21)) +
                         chunk("tIME", QByteArray("\x07\xE8\x05\x01\x0A\0\0", 7)));
    ASSERT_TRUE(TestImages::writeBytes(path, bytes));
    // Decoded after the chunks were added, so the comparison isolates the effect of the strip.
    const QImage before = FolderBrowserService().loadOrientedImage(path, std::nullopt);
    ImageMetadataService().stripMetadataInPlace(path);
    const QByteArray stripped = TestImages::readBytes(path);
    EXPECT_FALSE(stripped.contains("Author"));
    EXPECT_FALSE(stripped.contains("Harbour"));
    EXPECT_FALSE(stripped.contains("tIME"));
    // PNG is lossless, so the pixels must match exactly, whether they were copied or encoded
    // again.
    EXPECT_EQ(FolderBrowserService().loadOrientedImage(path, std::nullopt), before);
}

TEST(ImageMetadataServiceStrip, ReencodedFilesKeepTheirUprightPixels) {
    QTemporaryDir dir;
    const QString path = dir.filePath("turned.heic");
    ASSERT_TRUE(
        TestImages::writeImage(path, TestImages::makeQuadrants(96, 64, Qt::red, Qt::green, Qt::blue, Qt::white), 6));
    const QImage before = FolderBrowserService().loadOrientedImage(path, std::nullopt);
    ImageMetadataService().stripMetadataInPlace(path);
    // Unlike the stripped JPEG, this file keeps no orientation tag, since its pixels are stored
    // the way they are shown.
    EXPECT_TRUE(TestMetadata::keys(path).isEmpty());
    const QImage after = FolderBrowserService().loadOrientedImage(path, std::nullopt);
    ASSERT_EQ(after.size(), before.size());
    // One point near each corner, so each quadrant colour is checked and a turn or a mirroring
    // cannot pass. The tolerance allows for lossy encoding.
    for (const QPoint point : {QPoint(10, 10), QPoint(85, 10), QPoint(10, 55), QPoint(85, 55)})
        EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(after, point.x(), point.y()),
                                            TestImages::pixelAt(before, point.x(), point.y()), 40));
}

TEST(ImageMetadataServiceStrip, RefusalsTouchNothing) {
    QTemporaryDir dir;
    const QString gif = dir.filePath("anim.gif");
    ASSERT_TRUE(TestImages::writeFrames(gif, {TestImages::makeGradient(8, 8), TestImages::makeSolid(8, 8, Qt::red)}));
    const QString text = dir.filePath("text.jpg");
    ASSERT_TRUE(TestImages::writeBytes(text, "hello, not a picture"));
    const QString dng = dir.filePath("raw.dng");
    ASSERT_TRUE(TestImages::writeDng(dng, TestImages::makeGradient(16, 16), std::nullopt));
    const QString bmp = dir.filePath("plain.bmp");
    ASSERT_TRUE(TestImages::writeWithQt(bmp, TestImages::makeGradient(8, 8), "bmp"));
    struct Row {
        const char* name;
        int code;
    };
    // A strip has codes of its own: 1 for a file that cannot be read as an image, 2 for a format
    // it does not handle and 4 for the animated GIF. They differ from the 10 and 11 that a write
    // gives for the same files.
    for (const Row& row :
         std::vector<Row>{{"anim.gif", 4}, {"text.jpg", 1}, {"raw.dng", 2}, {"plain.bmp", 2}, {"missing.jpg", 1}}) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(row.name);
        const QByteArray before = TestImages::readBytes(path);
        try {
            ImageMetadataService().stripMetadataInPlace(path);
            ADD_FAILURE() << "no error";
        } catch (const LensmereMetadataError& error) {
            EXPECT_EQ(error.code(), row.code);
        }
        // A refusal has to come before the original is touched.
        EXPECT_EQ(TestImages::readBytes(path), before);
        EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
    }
    EXPECT_EQ(LensmereMetadataError(LensmereMetadataError::couldNotReadImage).description(), "Could not read image.");
    EXPECT_EQ(LensmereMetadataError(LensmereMetadataError::formatCannotBeReEncoded).description(),
              "Format cannot be re-encoded.");
    EXPECT_EQ(LensmereMetadataError(LensmereMetadataError::failedToFinalizeCleanedImage).description(),
              "Failed to finalize cleaned image.");
}

TEST(ImageMetadataServiceStrip, AKilledStripLeavesNothingTheNextRunDoesNotRemove) {
    QTemporaryDir dir;
    const QString photo = writeCameraPhoto(dir.filePath("photo.jpg"));
    // What an earlier program, killed half-way through a strip, left beside the photo.
    const QString abandoned = dir.filePath(".lensmere_clean_5f0c1d2e-0a4b-4c51-9d0e-6b7f1a2c3d4e.jpg");
    ASSERT_TRUE(TestImages::writeBytes(abandoned, QByteArray(8192, 'x')));
    // The pair holds the access time and the modification time, both an hour in the past, so the
    // file looks abandoned and not like one that a strip is still writing.
    const timespec longAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(abandoned).constData(), longAgo, 0), 0);

    ImageMetadataService().stripMetadataInPlace(photo);
    EXPECT_EQ(ImageMetadataService().inspect(photo).sensitiveTagCount, 0);
    // Covers both the old leftover and the temporary file of the strip that just ran.
    EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
}

TEST(ImageMetadataServiceRead, AFifoNamedLikeAnImageIsNoImageAndNeverBlocks) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.jpg");
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain
    // open on this path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_FALSE(ImageMetadataService().readRawProperties(fifo).has_value());
    EXPECT_EQ(ImageMetadataService().inspect(fifo).entries.size(), 0);
    // The strip refuses the FIFO with an ordinary metadata error, also without waiting.
    EXPECT_THROW(ImageMetadataService().stripMetadataInPlace(fifo), LensmereMetadataError);
    struct stat status {};
    // lstat reports on the path itself, and the type check shows that the FIFO was not replaced by
    // a regular file.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}
