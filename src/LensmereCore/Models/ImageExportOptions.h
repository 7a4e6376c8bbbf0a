#pragma once
// One export request: format, quality, optional resize, metadata and colour handling, resolution
// and file-size budget. It lives in memory only (the editor while the program runs, or one command)
// and has no coded form. The constructor clamps nothing; the export service applies the limits
// below where it uses the values. Value type; safe from any thread.
#include "LensmereCore/Models/ExportColorProfile.h"
#include "LensmereCore/Models/ImageExportFormat.h"

#include <QtGlobal>
#include <optional>

// The quality written into a lossy file is limited to this range.
inline constexpr double kExportMinimumQuality = 0.08;
inline constexpr double kExportMaximumQuality = 1;
// A resolution is recorded only inside this range (dots per inch).
inline constexpr qint64 kExportMinimumDPI = 36;
inline constexpr qint64 kExportMaximumDPI = 2400;
// A file-size budget below this many KB is ignored; a KB is 1,024 bytes.
inline constexpr qint64 kExportMinimumBudgetKB = 8;
inline constexpr qint64 kExportBytesPerKB = 1024;

struct ImageExportOptions {
    ImageExportFormat format;
    double quality;  // nominally 0…1
    bool resizeEnabled;
    qint64 targetWidth;    // read only when resizeEnabled
    qint64 targetHeight;   // read only when resizeEnabled
    bool lockAspectRatio;  // an editing-surface setting; the export service does not read it
    bool stripMetadata;
    ExportColorProfile colorProfile;
    std::optional<qint64> targetDPI;            // recorded only within 36…2400
    std::optional<qint64> targetMaxFileSizeKB;  // honoured only when ≥ 8 and the format is lossy

    ImageExportOptions(ImageExportFormat formatValue, double qualityValue, bool resizeEnabledValue,
                       qint64 targetWidthValue, qint64 targetHeightValue, bool lockAspectRatioValue,
                       bool stripMetadataValue, ExportColorProfile colorProfileValue,
                       std::optional<qint64> targetDPIValue = std::nullopt,
                       std::optional<qint64> targetMaxFileSizeKBValue = std::nullopt)
        : format(formatValue),
          quality(qualityValue),
          resizeEnabled(resizeEnabledValue),
          targetWidth(targetWidthValue),
          targetHeight(targetHeightValue),
          lockAspectRatio(lockAspectRatioValue),
          stripMetadata(stripMetadataValue),
          colorProfile(colorProfileValue),
          targetDPI(targetDPIValue),
          targetMaxFileSizeKB(targetMaxFileSizeKBValue) {}

    friend bool operator==(const ImageExportOptions&, const ImageExportOptions&) = default;
};
