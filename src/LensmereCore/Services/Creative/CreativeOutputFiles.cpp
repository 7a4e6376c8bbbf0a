/*
 * Names the files of a multi-page output and checks them against the inputs, so that no output
 * path is also a source image. The checks compare paths and what those resolve to on disk, never
 * file contents.
 */
#include "LensmereCore/Services/Creative/CreativeOutputFiles.h"

#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QFileInfo>

namespace CreativeOutputFiles {

bool sameFile(const QString& a, const QString& b) {
    if (FolderBrowserService::standardizedPath(a) == FolderBrowserService::standardizedPath(b)) return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    // The canonical path is empty for a file that does not exist; without the emptiness test, two
    // different missing files would count as the same.
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

void refuseInputs(const QStringList& outputs, const QStringList& inputs) {
    for (const QString& output : outputs) {
        for (const QString& input : inputs) {
            if (sameFile(output, input))
                throw KestError(QStringLiteral("The output “%1” is one of the input images.").arg(output));
        }
    }
}

// The first page keeps the path as given, even for a count of 0; "out/sheet.png" with 3 adds
// "out/sheet-2.png" and "out/sheet-3.png".
QStringList pageFilePaths(const QString& path, int pageCount) {
    QStringList paths{path};
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    for (int page = 2; page <= pageCount; ++page)
        paths.append(stem + QStringLiteral("-%1").arg(page) +
                     (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    return paths;
}

ImageExportOptions pngAsDrawn() {
    return ImageExportOptions(ImageExportFormat::png, 0.88, false, 1920, 1080, true, false,
                              ExportColorProfile::preserve);
}

}  // namespace CreativeOutputFiles
