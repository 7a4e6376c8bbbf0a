#pragma once
// Writes a contact sheet to disk: one PDF when the path ends in ".pdf" (any letter case), else one
// PNG file per page ("sheet.png", "sheet-2.png" …). Every file goes through the kit's atomic writer
// (KestAtomicFile): only a regular file or a new name is written, never a FIFO or device node, and
// every byte is checked (a full disk is an error, never a short PDF). The pages are put in place
// together at the end, so a failure part-way leaves every existing file as it was, and a killed run
// leaves nothing a later run in that folder does not sweep. No output file may be one of the
// sheet's images.
//
// Threading: call from one thread; pages are encoded on the kit's background pool (at most three
// in flight) while the next page is drawn. Needs a QGuiApplication, as ContactSheetBuilder.
// Failure: throws `CreativeOutputsError` for the drawing, KestError "Could not write “…”: <reason>"
// (the system's reason) for the files and for an output that is an input; nothing is left behind.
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
