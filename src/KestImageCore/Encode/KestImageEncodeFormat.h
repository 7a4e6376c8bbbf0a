#pragma once
// The file formats the one encoder writes, in the order the export pickers list them. The library's
// export format is this enumeration under its own name (ImageExportFormat), so a case is added once.
// Threading: constant data.

enum class KestImageEncodeFormat { jpeg, png, heic, avif, webp, jxl, tiff, gif, pdf };
