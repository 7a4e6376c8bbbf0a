#pragma once
// Writes a contact sheet to disk: one PDF when the path ends in ".pdf" (any letter case), else one
// PNG file per page ("sheet.png", "sheet-2.png" …). Nothing is half-written: the PDF goes through a
// temporary file that replaces the path only once complete, and page files are written under hidden
// temporary names and put in place together at the end, so a failure part-way leaves every existing
// file as it was. No output file may be one of the sheet's images.
//
// Threading: call from one thread; pages are encoded on a small pool of the call's own (at most
// three in flight) while the next page is drawn. Needs a QGuiApplication, as ContactSheetBuilder.
// Failure: throws `CreativeOutputsError` for the drawing, KestError "Could not write “…”: <reason>"
// for the files and for an output that is an input; nothing is left behind.
#include "LensmereCore/Models/ContactSheetOptions.h"

#include <QString>
#include <QStringList>

namespace ContactSheetWriter {

struct Written {
    int pageCount = 0;
    QStringList files;  // in page order; one for a PDF
};

// The files a sheet of `imageCount` images at `path` is written to.
QStringList outputFiles(const QString& path, qsizetype imageCount, const ContactSheetOptions& options);

Written write(const QStringList& images, const ContactSheetOptions& options, const QString& path);

}  // namespace ContactSheetWriter
