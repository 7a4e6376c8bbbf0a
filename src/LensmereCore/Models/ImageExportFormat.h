#pragma once
// The output formats of an export, in the order the format pickers list them. Raw values equal the
// case names ("jpeg", not "jpg"). The per-case facts are fixed texts; which formats this machine
// can write is the encoder's answer (ImageFileEncoder::availableFormats), selected here.
// Threading: everything is safe from any thread.
#include "KestImageCore/Encode/KestImageEncodeFormat.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QString>
#include <functional>
#include <vector>

// The encoder's own enumeration: what the pickers list is what the encoder writes, case for case.
using ImageExportFormat = KestImageEncodeFormat;

template <>
struct KestRawValues<ImageExportFormat> {
    static constexpr std::array<std::pair<ImageExportFormat, std::string_view>, 9> table{{
        {ImageExportFormat::jpeg, "jpeg"},
        {ImageExportFormat::png, "png"},
        {ImageExportFormat::heic, "heic"},
        {ImageExportFormat::avif, "avif"},
        {ImageExportFormat::webp, "webp"},
        {ImageExportFormat::jxl, "jxl"},
        {ImageExportFormat::tiff, "tiff"},
        {ImageExportFormat::gif, "gif"},
        {ImageExportFormat::pdf, "pdf"},
    }};
};
KEST_CHECK_RAW_VALUES(ImageExportFormat);

// "JPEG (.jpg)", "PNG (.png)", … — the same English text in every interface language.
QString displayName(ImageExportFormat format);
// Without the dot: "jpg" for jpeg, "tiff" for tiff.
QString fileExtension(ImageExportFormat format);
// The uniform type identifier of the format ("public.jpeg", "public.avif", "org.webmproject.webp", …).
QString utTypeIdentifier(ImageExportFormat format);
// True for the five lossy formats (jpeg, heic, avif, webp, jxl): only they take a quality value and a
// file-size budget.
bool supportsQuality(ImageExportFormat format);

// The formats, in declaration order, for which `encoderCanWrite` answers yes (it is asked for every
// format but pdf), plus `pdf` always.
std::vector<ImageExportFormat> availableFormats(const std::function<bool(ImageExportFormat)>& encoderCanWrite);
