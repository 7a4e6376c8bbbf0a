/*
 * Pins the fixed facts behind an export: the formats with their names and quality support, the
 * colour profiles with their colour spaces, and the options record that combines them. Format and
 * profile checks walk allCases, so declaration order is part of what is tested. Availability is
 * tried first with made-up predicates, which give the same result on any machine, and then with
 * the real encoder, whose list may vary.
 */
#include "LensmereCore/Models/ExportColorProfile.h"
#include "LensmereCore/Models/ImageExportFormat.h"
#include "LensmereCore/Models/ImageExportOptions.h"
#include "LensmereCore/Services/Formats/ImageFileEncoder.h"

#include <gtest/gtest.h>

TEST(ImageExportFormat, PerCaseFactsInDeclarationOrder) {
    // Rows follow the enum's declaration order, because the loop pairs row i with case i. A new
    // format needs a row at the same position.
    const struct {
        const char* raw;
        const char* display;
        const char* extension;
        const char* uti;
        bool quality;
    } expected[] = {
        {"jpeg", "JPEG (.jpg)", "jpg", "public.jpeg", true},
        {"png", "PNG (.png)", "png", "public.png", false},
        {"heic", "HEIC (.heic)", "heic", "public.heic", true},
        {"avif", "AVIF (.avif)", "avif", "public.avif", true},
        {"webp", "WebP (.webp)", "webp", "org.webmproject.webp", true},
        {"jxl", "JPEG XL (.jxl)", "jxl", "public.jpeg-xl", true},
        {"tiff", "TIFF (.tiff)", "tiff", "public.tiff", false},
        {"gif", "GIF (.gif)", "gif", "com.compuserve.gif", false},
        {"pdf", "PDF (.pdf)", "pdf", "com.adobe.pdf", false},
    };
    const auto formats = allCases<ImageExportFormat>();
    // A fatal assertion is needed here: with unequal sizes the loop could index past the end of
    // the table.
    ASSERT_EQ(formats.size(), std::size(expected));
    for (std::size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(expected[i].raw);
        EXPECT_EQ(rawValue(formats[i]), QLatin1String(expected[i].raw));
        EXPECT_EQ(id(formats[i]), QLatin1String(expected[i].raw));
        EXPECT_EQ(displayName(formats[i]), QLatin1String(expected[i].display));
        EXPECT_EQ(fileExtension(formats[i]), QLatin1String(expected[i].extension));
        EXPECT_EQ(utTypeIdentifier(formats[i]), QLatin1String(expected[i].uti));
        EXPECT_EQ(supportsQuality(formats[i]), expected[i].quality);
    }
    // "jpg" is the file extension and "jpeg" the raw value; only the raw value is accepted for
    // lookup.
    EXPECT_EQ(fromRawValue<ImageExportFormat>(u"jpg"), std::nullopt);
    EXPECT_EQ(fromRawValue<ImageExportFormat>(u"jpeg"), ImageExportFormat::jpeg);
}

TEST(ImageExportFormat, AvailableFormatsKeepOrderAndAlwaysEndWithPdf) {
    // The predicate answers for one format at a time. Refusing three of the nine leaves six, still
    // in declaration order.
    const auto noModernCodecs = availableFormats([](ImageExportFormat format) {
        return format != ImageExportFormat::avif && format != ImageExportFormat::webp &&
               format != ImageExportFormat::jxl;
    });
    EXPECT_EQ(noModernCodecs, (std::vector<ImageExportFormat>{ImageExportFormat::jpeg, ImageExportFormat::png,
                                                              ImageExportFormat::heic, ImageExportFormat::tiff,
                                                              ImageExportFormat::gif, ImageExportFormat::pdf}));
    // PDF appears once even when the predicate accepts it too: nine formats, not ten.
    const auto all = availableFormats([](ImageExportFormat) { return true; });
    EXPECT_EQ(all.size(), 9u);
    // PDF doesn't depend on the predicate, so the list is never empty even if every format is
    // refused.
    EXPECT_EQ(availableFormats([](ImageExportFormat) { return false; }),
              std::vector<ImageExportFormat>{ImageExportFormat::pdf});

    // This machine's encoder: at least the formats libvips always writes, in declaration order.
    const auto here = ImageFileEncoder::availableFormats();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here.back(), ImageExportFormat::pdf);
    // Enumerators compare by their numeric value, so sorted here means declaration order.
    EXPECT_TRUE(std::is_sorted(here.begin(), here.end()));
    // Only these three are required, so the test also passes where the encoder lacks other
    // formats.
    for (ImageExportFormat format : {ImageExportFormat::jpeg, ImageExportFormat::png, ImageExportFormat::tiff}) {
        EXPECT_NE(std::find(here.begin(), here.end(), format), here.end()) << rawValue(format).toStdString();
    }
    EXPECT_EQ(ImageFileEncoder::availableFormats(), here);
}

TEST(ExportColorProfile, NamesAndColourSpaces) {
    QStringList raw;
    QStringList names;
    for (ExportColorProfile profile : allCases<ExportColorProfile>()) {
        raw << rawValue(profile);
        names << displayName(profile);
    }
    EXPECT_EQ(raw, QStringList({"preserve", "sRGB", "displayP3", "adobeRGB"}));
    EXPECT_EQ(names,
              QStringList({"Preserve Original", "sRGB IEC61966-2.1", "Display P3 (Wide Gamut)", "Adobe RGB (1998)"}));
    // Preserve names no target space, so callers must handle the empty optional before using the
    // result.
    EXPECT_EQ(cgColorSpace(ExportColorProfile::preserve), std::nullopt);
    EXPECT_EQ(cgColorSpace(ExportColorProfile::sRGB), QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(cgColorSpace(ExportColorProfile::displayP3), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(cgColorSpace(ExportColorProfile::adobeRGB), QColorSpace(QColorSpace::AdobeRgb));
    // The space must also yield ICC profile bytes, which not every valid QColorSpace is bound to
    // do.
    EXPECT_FALSE(cgColorSpace(ExportColorProfile::adobeRGB)->iccProfile().isEmpty());
}

TEST(ImageExportOptions, EqualityComparesEveryFieldIncludingAbsentOptionals) {
    // The last two constructor arguments, DPI and maximum file size, are left out here and must
    // then be absent, not zero.
    const ImageExportOptions editor(ImageExportFormat::jpeg, 0.88, false, 1920, 1080, true, false,
                                    ExportColorProfile::preserve);
    EXPECT_FALSE(editor.targetDPI.has_value());
    EXPECT_FALSE(editor.targetMaxFileSizeKB.has_value());
    ImageExportOptions other = editor;
    EXPECT_EQ(editor, other);
    other.targetDPI = 300;
    EXPECT_NE(editor, other);
    // Starting again from editor leaves one changed field at a time, so each inequality is due to
    // that field alone.
    other = editor;
    other.lockAspectRatio = false;
    EXPECT_NE(editor, other);
    other = editor;
    // A limit of 0 is a present value and must differ from having no limit.
    other.targetMaxFileSizeKB = 0;
    EXPECT_NE(editor, other);
    // Nothing is clamped on construction.
    const ImageExportOptions wild(ImageExportFormat::png, 7, true, -1, 0, false, true, ExportColorProfile::sRGB, 1, 2);
    // Quality 7 and width -1 come back as given, so code reading these fields can't assume a
    // range.
    EXPECT_EQ(wild.quality, 7);
    EXPECT_EQ(wild.targetWidth, -1);
    EXPECT_EQ(wild.targetDPI, 1);
    EXPECT_EQ(wild.targetMaxFileSizeKB, 2);
}
